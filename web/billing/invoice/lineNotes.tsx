// The notes of a filled invoice line that are worked from its money: its MRP and what the customer
// saves against it, the cost and margin for the roles that see margins, and the GST rate doubt a
// clerk can send to the shop's CA.
import { useState, useSyncExternalStore } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { LineMoney, PricedBill } from '../arithmetic';
import { priceLine } from '../arithmetic';
import { aboveMrpExcess, belowMrpSaving, billMargin, costAtPrice, lineMargin } from '../helpers';
import { isOwnerAdminOrAccountant } from '../settings';
import { askCaPart, rateCorrectionNote } from '../../items/editor/formPlan';
import { unitWord } from '../../trades/fieldRules';
import { rowLineBase } from './byAmount';
import { isFilled, rowQty, unitFactorMillis, type InvoiceFormRow } from './form';

// ---- showing margins (kept per computer) ----

export const SHOW_MARGIN_KEY = 'vq.showMargin';
const listeners = new Set<() => void>();
const readShown = (): boolean => { try { return localStorage.getItem(SHOW_MARGIN_KEY) === '1'; } catch { return false; } };

export function setShowMargin(on: boolean): void {
  try { if (on) localStorage.setItem(SHOW_MARGIN_KEY, '1'); else localStorage.removeItem(SHOW_MARGIN_KEY); } catch { /* a lost preference is harmless */ }
  listeners.forEach((l) => l());
}

/** Margins show to the owner, an admin or the accountant, once switched on. */
export function useShowMargin(role: string | null | undefined): boolean {
  const on = useSyncExternalStore((l) => { listeners.add(l); return () => { listeners.delete(l); }; }, readShown, () => false);
  return on && isOwnerAdminOrAccountant(role);
}

// ---- a line's money ----

const marginText = (m: number | null): string => (m === null ? '—' : m < 0 ? `\u2212${formatMoney(-m)}` : formatMoney(m));

/** The line's money: the estimate's when it has one, else worked for the row alone. */
export function rowMoney(row: InvoiceFormRow, estimated: LineMoney | undefined, billDay: string, taxInvoice: boolean, inclusiveDefault: boolean): LineMoney | null {
  if (estimated) return estimated;
  const q = rowQty(row);
  const base = rowLineBase(row, billDay, taxInvoice, inclusiveDefault);
  return q !== null && base ? priceLine({ ...base, qtyMillis: q }) : null;
}

export function rowCost(row: InvoiceFormRow): number | null {
  const q = rowQty(row);
  return q === null ? null : costAtPrice(q, unitFactorMillis(row), row.product?.purchasePricePaise);
}

/** "MRP ₹50.00 per kg · ₹4.00 off MRP", from the sale unit's own MRP when it has one, else the item's. */
export function mrpNote(row: InvoiceFormRow, money: LineMoney | null, inclusive: boolean, batchMrpPaise?: number | null): string | null {
  const p = row.product;
  if (!p) return null;
  const own = row.unit ? p.unitRates?.find((r) => r.unit === row.unit)?.mrpPaise : undefined;
  const base = own ?? (typeof batchMrpPaise === 'number' && batchMrpPaise > 0 ? batchMrpPaise : p.mrpPaise);
  if (typeof base !== 'number' || !(base > 0)) return null;
  const factor = own ? 1000 : unitFactorMillis(row);
  const shown = own ?? Math.round((base * factor) / 1000);
  const word = unitWord(row.unit || p.unit);
  const parts = [word ? translateWith('MRP {0} per {1}', formatMoney(shown), translate(word)) : translateWith('MRP {0}', formatMoney(shown))];
  const q = rowQty(row);
  if (money && q !== null) {
    const saved = belowMrpSaving(money, q, factor, base, inclusive);
    const over = aboveMrpExcess(money, q, factor, base, inclusive);
    if (saved !== null) parts.push(translateWith('{0} off MRP', formatMoney(saved)));
    else if (over !== null) parts.push(translateWith('{0} over the MRP - check the price', formatMoney(over)));
  }
  return parts.join(' · ');
}

export function MarginNote({ row, money }: { row: InvoiceFormRow; money: LineMoney | null }) {
  const cost = rowCost(row);
  if (cost === null || !money) return null;
  const margin = lineMargin(money.taxablePaise, cost);
  return (
    <>
      <span data-testid="line-margin">
        {translateWith('Cost {0}', formatMoney(cost))} · {translate('Margin')}{' '}
        <span className={margin !== null && margin < 0 ? 'g-danger' : undefined}>{marginText(margin)}</span>
      </span>
      {money.taxablePaise < cost && <span className="g-danger">{translate('Selling below cost')}</span>}
    </>
  );
}

/** The rail's switch and the margin of the whole bill before GST. */
export function MarginCard({ rows, estimate, role }: { rows: readonly InvoiceFormRow[]; estimate: PricedBill | null; role: string | null | undefined }) {
  const shown = useShowMargin(role);
  if (!isOwnerAdminOrAccountant(role)) return null;
  const filled = rows.filter(isFilled);
  const margin = estimate ? billMargin(filled.map((r, i) => ({ taxablePaise: estimate.items[i]?.taxablePaise ?? 0, costPaise: r.product ? rowCost(r) : null }))) : null;
  return (
    <div className="card inv-sum" data-testid="margin-card">
      <button type="button" className="btn link" onClick={() => setShowMargin(!shown)}>{shown ? translate('Hide margin') : translate('Show margin')}</button>
      {shown && (
        <div className="row" style={{ justifyContent: 'space-between' }}>
          <span>{translate('Margin on this bill (before GST)')}</span>
          <b className={margin !== null && margin < 0 ? 'g-danger' : undefined}>{marginText(margin)}</b>
        </div>
      )}
    </div>
  );
}

// ---- a doubt about the item's GST rate ----

export type AskCa = (row: InvoiceFormRow, change: Record<string, unknown>) => Promise<string | null>;

export function AskCaBox({ row, onAsk, asked, onAsked }: { row: InvoiceFormRow; onAsk: AskCa; asked: { rateBps: number | null } | null; onAsked: (rateBps: number | null) => void }) {
  const [open, setOpen] = useState(false);
  const [reason, setReason] = useState('');
  const [rate, setRate] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (asked) {
    return (
      <div className="notice" role="status" data-testid="ask-ca-sent">
        <span className="pill warning">{translate('Waiting for CA')}</span>{' '}
        {rateCorrectionNote(null, true, asked.rateBps)} {translate('This bill still uses the legal rate until your CA answers.')}
      </div>
    );
  }
  if (!open) return <button type="button" className="btn link" onClick={() => setOpen(true)}>{translate('This rate looks wrong — ask my CA')}</button>;
  const send = async () => {
    const pct = rate.trim() ? Number(rate.trim()) : null;
    const rateBps = pct !== null && Number.isFinite(pct) && pct >= 0 && pct <= 40 ? Math.round(pct * 100) : null;
    const part = askCaPart({ reason, rate: rateBps });
    if (!part) { setNote(translate('Tell your CA why in a few words.')); return; }
    setBusy(true);
    const failed = await onAsk(row, part);
    setBusy(false);
    if (failed) { setNote(failed); return; }
    onAsked(rateBps);
  };
  return (
    <div className="row" style={{ gap: 6, flexWrap: 'wrap', flex: '1 1 100%' }}>
      <textarea rows={2} maxLength={500} aria-label={translate('Why do you think it is different?')} placeholder={translate('Why do you think it is different?')}
        value={reason} onChange={(e) => setReason(e.target.value)} style={{ flex: '1 1 260px' }} />
      <label className="row" style={{ gap: 4 }}>{translate('GST %')}
        <input aria-label={translate('GST %')} inputMode="decimal" style={{ width: 60 }} value={rate} onChange={(e) => setRate(e.target.value)} /></label>
      <button type="button" className="btn" disabled={busy} onClick={() => void send()}>{busy ? translate('Saving…') : translate('Send to my CA')}</button>
      {note && <div className="g-danger" role="alert">{note}</div>}
    </div>
  );
}
