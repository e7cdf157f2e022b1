// The garments exchange of an issued bill: goods come back on a credit note and new goods go out
// on a new bill, in one request; the dialog shows estimates and the cloud's exact figures after.
import { useEffect, useMemo, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { listProducts } from '../../cloud/endpoints/products';
import { filterItems, syncedOnly } from '../../cloud/filters/listFilters';
import { randomUuid } from '../../cloud/ids';
import { getLang, markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { useLocalFirstList } from '../../billing/editor/localFirst';
import { billingPrefs, refreshBillingPrefs, roundOffOn } from '../../billing/settings';
import { NO_GST_RATE } from '../../billing/gstRate';
import type { Product } from '../../items/product';
import { byLang } from '../langTriple';
import { tradeProfile } from '../tradeProfile';
import {
  EXCHANGE_OFFLINE_TEXT, PICK_BOTH_TEXT, REASON_MAX, comingBackPaise, exchangeRequest, exchangeSettlement, goingOutEstimate, goodsLines,
  isInterState, lineName, type ExchangeBill, type ExchangeResult, type OutItem, type OutLine,
} from './exchange';

const OTHER = '__other';
const SHOWN_ITEMS = 6;
export const OTHER_REASON = markText('Other — type your own');

export interface ExchangeBusiness { id?: unknown; industryType?: unknown; tradeSections?: unknown; sections?: unknown; stateCode?: unknown; priceIncludesTaxDefault?: unknown }

const sectionsOf = (b: ExchangeBusiness | null | undefined): string[] | null => {
  const s = Array.isArray(b?.tradeSections) ? b!.tradeSections : Array.isArray(b?.sections) ? b!.sections : null;
  return s ? (s as unknown[]).filter((x): x is string => typeof x === 'string') : null;
};

async function cloudItems(text: string): Promise<Product[]> {
  return ((await listProducts({ forSale: true, search: text || undefined })).items ?? []) as unknown as Product[];
}

const outItemOf = (p: Product & { serverId?: string | null }): OutItem => ({ ...(p as unknown as OutItem), id: String(p.serverId ?? p.id), name: p.name });

export function ExchangeModal({ invoice, business, onClose, onDone }: {
  invoice: ExchangeBill; business: ExchangeBusiness | null | undefined; onClose: () => void; onDone: (invoiceId: string) => void;
}) {
  const online = useOnline();
  const lines = goodsLines(invoice);
  const reasons = tradeProfile(typeof business?.industryType === 'string' ? business.industryType : null, sectionsOf(business)).returnReasons
    .map((t) => byLang(t, getLang()));
  const [typed, setTyped] = useState<Record<string, string>>({});
  const [reasonPick, setReasonPick] = useState('');
  const [ownReason, setOwnReason] = useState('');
  const [out, setOut] = useState<OutLine[]>([]);
  const [search, setSearch] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [done, setDone] = useState<ExchangeResult | null>(null);
  // One key for this dialog's exchange, so a retry after a lost reply lands once.
  const key = useRef(randomUuid());

  const local = useLocalRows('products') as Product[] | undefined;
  const found = useLocalFirstList<Product>(local, search, online && search.trim() !== '', cloudItems,
    (rows, t) => filterItems(online ? syncedOnly(rows) ?? [] : rows, t, { forSale: true }) ?? []);
  const shown = search.trim() ? (found.items ?? []).slice(0, SHOWN_ITEMS) : [];

  // The shop's own setting, read afresh: a kept copy may be missing or old, and it decides whether
  // an item's price has the GST in it.
  const [inclusive, setInclusive] = useState(() => billingPrefs().priceIncludesTaxDefault);
  useEffect(() => {
    if (!online) return;
    let live = true;
    void refreshBillingPrefs().then((p) => { if (live) setInclusive(p.priceIncludesTaxDefault); });
    return () => { live = false; };
  }, [online]);

  const reason = reasonPick === OTHER ? ownReason.trim() : reasonPick;
  const back = comingBackPaise(lines, typed);
  const estimate = useMemo(() => goingOutEstimate(out, {
    interState: isInterState(invoice, typeof business?.stateCode === 'string' ? business.stateCode : null),
    priceIncludesTax: typeof business?.priceIncludesTaxDefault === 'boolean' ? business.priceIncludesTaxDefault : inclusive,
    roundOn: roundOffOn(), day: istDay(),
  }), [out, invoice, business, inclusive]);
  const settle = exchangeSettlement(estimate.paise, back, invoice.balanceDuePaise ?? 0);
  const canSend = online && !busy && estimate.noRate.length === 0 && reason !== '';

  const add = (p: Product) => {
    const item = outItemOf(p);
    setOut((o) => (o.some((x) => x.item.id === item.id) ? o : [...o, { item, quantity: '1' }]));
    setSearch('');
  };
  const send = async () => {
    const body = exchangeRequest(invoice, typed, out, reason);
    if (!body) { setProblem(translate(PICK_BOTH_TEXT)); return; }
    setBusy(true);
    setProblem(null);
    try {
      setDone(await tradeCalls.createExchange<ExchangeResult>(body, { key: key.current }));
    } catch (e) {
      setProblem(e instanceof Error && e.message ? e.message : translate('Could not make the exchange. Try again.'));
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <Modal title={translate('Exchange done')} onClose={() => onDone(done.invoice.id)}>
        <div className="exchange-done" style={{ display: 'grid', gap: 6 }}>
          <Figure label={translate('Goods back (credit note)')} value={`${done.creditNote.creditNoteNumber} · ${formatMoney(done.returnedPaise)}`} />
          <Figure label={translate('New bill')} value={`${done.invoice.invoiceNumber} · ${formatMoney(done.newBillPaise)}`} />
          {done.movedPaidPaise > 0 && <Figure label={translate('Already paid, moved to the new bill')} value={formatMoney(done.movedPaidPaise)} />}
          {done.refundDuePaise > 0
            ? <Figure strong label={translate('Give back to the customer')} value={formatMoney(done.refundDuePaise)} />
            : <Figure strong label={translate('Customer pays now')} value={formatMoney(done.balanceDuePaise)} />}
        </div>
        <div className="row" style={{ justifyContent: 'flex-end', marginTop: 14 }}>
          <button type="button" className="btn primary" onClick={() => onDone(done.invoice.id)}>{translate('Done')}</button>
        </div>
      </Modal>
    );
  }

  return (
    <Modal title={translate('Exchange')} onClose={onClose} wide>
      <div className="exchange" style={{ display: 'grid', gap: 12 }}>
        {!online && <div className="muted" role="note">{translate(EXCHANGE_OFFLINE_TEXT)}</div>}
        <section aria-label={translate('Coming back')}>
          <div style={{ fontWeight: 600, marginBottom: 4 }}>{translate('Coming back')}</div>
          {lines.map((l) => (
            <div key={l.id} className="between" style={{ gap: 10, padding: '4px 0' }} data-testid="exchange-back">
              <span style={{ minWidth: 0 }}><span>{lineName(l)}</span><br />
                <span className="muted" style={{ fontSize: 12 }}>{translateWith('Sold {0} · {1}', l.quantity ?? '', formatMoney(l.lineTotalPaise ?? 0))}</span></span>
              <input aria-label={translateWith('{0} coming back', lineName(l))} inputMode="decimal" value={typed[l.id] ?? ''} placeholder="0"
                style={{ width: 80, textAlign: 'right' }} onChange={(e) => setTyped((t) => ({ ...t, [l.id]: e.target.value }))} />
            </div>
          ))}
        </section>
        <label className="field">{translate('Why is it coming back?')}
          <select value={reasonPick} onChange={(e) => setReasonPick(e.target.value)}>
            <option value="">—</option>
            {reasons.map((r) => <option key={r} value={r}>{r}</option>)}
            <option value={OTHER}>{translate(OTHER_REASON)}</option>
          </select>
        </label>
        {reasonPick === OTHER && (
          <input aria-label={translate('Type the reason')} placeholder={translate('Type the reason')} maxLength={REASON_MAX} value={ownReason}
            onChange={(e) => setOwnReason(e.target.value)} />
        )}
        <section aria-label={translate('Going out')}>
          <div style={{ fontWeight: 600, marginBottom: 4 }}>{translate('Going out')}</div>
          <input aria-label={translate('Search items')} placeholder={translate('Search items')} value={search} onChange={(e) => setSearch(e.target.value)}
            style={{ width: '100%' }} />
          {shown.length > 0 && (
            <div role="listbox" aria-label={translate('Search items')} style={{ display: 'grid', gap: 2, marginTop: 4 }}>
              {shown.map((p) => (
                <button key={String((p as { serverId?: string | null }).serverId ?? p.id)} type="button" role="option" aria-selected={false}
                  className="pick-row between" onClick={() => add(p)}>
                  <span>{p.name}</span><span className="muted">{formatMoney(p.sellingPricePaise ?? 0)}</span>
                </button>
              ))}
            </div>
          )}
          {out.map((l) => (
            <div key={l.item.id} className="between" style={{ gap: 10, padding: '4px 0' }} data-testid="exchange-out">
              <span style={{ minWidth: 0 }}>{l.item.name}</span>
              <span className="row" style={{ gap: 6 }}>
                <input aria-label={translateWith('{0} going out', l.item.name)} inputMode="decimal" value={l.quantity} style={{ width: 80, textAlign: 'right' }}
                  onChange={(e) => setOut((o) => o.map((x) => (x.item.id === l.item.id ? { ...x, quantity: e.target.value } : x)))} />
                <button type="button" className="btn link" aria-label={translateWith('Remove {0}', l.item.name)}
                  onClick={() => setOut((o) => o.filter((x) => x.item.id !== l.item.id))}>✕</button>
              </span>
            </div>
          ))}
        </section>
        <div className="exchange-estimate" style={{ display: 'grid', gap: 4, borderTop: '1px solid var(--border)', paddingTop: 10 }}>
          <Figure label={translate('Coming back (about)')} value={formatMoney(back)} />
          {estimate.noRate.length > 0
            ? <div className="g-danger" role="alert">{translate(NO_GST_RATE)}: {estimate.noRate.join(', ')}</div>
            : <Figure label={translate('Going out (estimate)')} value={formatMoney(estimate.paise)} />}
          {settle.moved > 0 && <Figure label={translate('Already paid, moved to the new bill')} value={formatMoney(settle.moved)} />}
          {settle.payNow === 0 && settle.giveBack === 0
            ? <b>{translate('Even exchange — nothing to pay')}</b>
            : settle.giveBack > 0
              ? <Figure strong label={translate('Give back (about)')} value={formatMoney(settle.giveBack)} />
              : <Figure strong label={translate('Customer pays (about)')} value={formatMoney(settle.payNow)} />}
          <span className="muted" style={{ fontSize: 12 }}>
            {translate('The exact figures come from the GST engine when you press Exchange. Money already paid on the old bill counts.')}</span>
        </div>
        {problem && <div className="g-danger" role="alert">{problem}</div>}
        <div className="row" style={{ justifyContent: 'flex-end', gap: 8 }}>
          <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
          <button type="button" className="btn primary" disabled={!canSend} onClick={() => void send()}>{translate('Exchange')}</button>
        </div>
      </div>
    </Modal>
  );
}

function Figure({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className="between" style={{ gap: 10 }}>
      <span className={strong ? undefined : 'muted'}>{label}</span>{strong ? <b>{value}</b> : <span>{value}</span>}
    </div>
  );
}
