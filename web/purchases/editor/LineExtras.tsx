// The extra row under a purchase line: discounts, free goods, MRP and the distributor's prices,
// the pharmacy's landed cost and last terms, the automobile margin, the trade's line fields, and
// the tyre's DOT box in the batch row. Shown only while the cloud takes trade fields.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogueTrades';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay, percentText, rupeesText, toPaise } from '../../shell/format';
import { packMargin as mrpMargin, monthsBetween } from '../../items/editor/stockRules';
import { TradeFieldsSlot } from '../../billing/editor/TradeFieldsSlot';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { freeQtyMillis, lineDiscounts, stockIntakeText } from '../model/estimate';
import { afterCashDiscount, dotBatchNo, dotMadeOn, freeFromScheme, isOldTyre, landedUnitCost, yearsMonths } from '../model/distributor';
import { hasValues } from '../../billing/settings';
import type { PurchaseLineForm } from '../model/lineForm';

type Change = (patch: Partial<PurchaseLineForm>) => void;

const blank = (t: string | undefined) => !t || t.trim() === '';

/** The row opens by itself for these trades, a row the scan flags for its discount, or a line already holding an extra. */
export function extrasOpenByThemselves(line: PurchaseLineForm, trade: string | null): boolean {
  if (trade === 'pharmacy' || trade === 'automobile' || line.check?.includes('discount')) return true;
  const typed = [line.discountPct, line.discountRs, line.free, line.mrp, line.ptr, line.pts, line.scheme].some((t) => !blank(t));
  return typed || Object.values(line.tradeFields ?? {}).some((v) => v !== false && v !== null && v !== undefined && v !== '');
}

export function SmallAmountField({ label, value, onChange, bad, ask, placeholder, max, width = 84 }: {
  label: string; value: string | undefined; onChange: (v: string) => void; bad?: boolean; ask?: boolean; placeholder?: string; max?: number; width?: number;
}) {
  return (
    <label className="pb-small">
      <span>{label}</span>
      <input aria-label={label} inputMode={max ? undefined : 'decimal'} value={value ?? ''} placeholder={placeholder} maxLength={max}
        className={bad ? 'bad' : ask ? 'pb-ask' : undefined} style={{ width }} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function LandedCostNote({ line, cashDiscountBps, freeQtyOn }: { line: PurchaseLineForm; cashDiscountBps: number; freeQtyOn: boolean }) {
  const cost = toPaise(line.unitCost);
  const disc = lineDiscounts(line);
  if (cost === null || !disc) return null;
  const landed = landedUnitCost({ quantity: line.quantity, free: freeQtyOn ? freeQtyMillis(line.free) : 0, unitCostPaise: cost, discountBps: disc.bps, discountPaise: disc.paise });
  if (landed === null) return null;
  const text = translateWith('Landed cost {0} a unit', formatMoney(landed));
  return <span className="muted" data-testid="landed-cost">{cashDiscountBps > 0
    ? `${text} · ${translateWith('{0} after the cash discount', formatMoney(afterCashDiscount(landed, cashDiscountBps)))}` : text}</span>;
}

interface Terms { fromDate?: string | null; schemeText?: string | null; discountBps?: number | null; ptrPaise?: number | null; ptsPaise?: number | null;
  mrpPaise?: number | null; cashDiscountBps?: number | null }

function termsText(t: Terms): string {
  const parts: string[] = [];
  if (t.schemeText) parts.push(translateWith('Scheme {0}', t.schemeText));
  if (t.discountBps) parts.push(translateWith('Discount {0}%', percentText(t.discountBps).replace('%', '')));
  if (t.ptrPaise) parts.push(translateWith('PTR {0}', formatMoney(t.ptrPaise)));
  if (t.ptsPaise) parts.push(translateWith('PTS {0}', formatMoney(t.ptsPaise)));
  if (t.cashDiscountBps) parts.push(translateWith('Cash discount {0}%', percentText(t.cashDiscountBps).replace('%', '')));
  return parts.length ? parts.join(' · ') : translate('no terms');
}

function DistributorTermsLink({ contactId, productId, line, freeQtyOn, change }: {
  contactId: string; productId: string; line: PurchaseLineForm; freeQtyOn: boolean; change: Change;
}) {
  const [state, setState] = useState<{ busy: boolean; terms?: Terms | null; failed?: boolean } | null>(null);
  const read = async () => {
    setState({ busy: true });
    try {
      const r = await tradeCalls.listPharmacyDistributorTerms<{ terms?: Terms | null }>({ contactId, productId });
      setState({ busy: false, terms: r?.terms ?? null });
    } catch { setState({ busy: false, failed: true }); }
  };
  const use = (t: Terms) => {
    const patch: Partial<PurchaseLineForm> = {};
    if (t.schemeText) patch.scheme = t.schemeText;
    if (t.discountBps) patch.discountPct = percentText(t.discountBps).replace('%', '');
    if (t.ptrPaise) patch.ptr = rupeesText(t.ptrPaise);
    if (t.ptsPaise) patch.pts = rupeesText(t.ptsPaise);
    if (t.mrpPaise && blank(line.mrp)) patch.mrp = rupeesText(t.mrpPaise);
    if (freeQtyOn && t.schemeText && blank(line.free)) {
      const free = freeFromScheme(line.quantity, t.schemeText);
      if (free) patch.free = free;
    }
    change(patch);
  };
  if (!state) return <button type="button" className="btn link" onClick={() => void read()}>{translate('Last terms from this distributor')}</button>;
  if (state.busy) return <span className="muted">{translate('Reading…')}</span>;
  if (state.failed) return <span className="g-warn">{translate('Could not read it. This needs the internet.')}</span>;
  if (!state.terms) return <span className="muted">{translate('No earlier bill of this item from this distributor.')}</span>;
  const t = state.terms;
  return (
    <span className="row" style={{ gap: 6, alignItems: 'center' }} data-testid="distributor-terms">
      <span>{translateWith('Last time ({0}): {1}', (t.fromDate ?? '').slice(0, 10), termsText(t))}</span>
      <button type="button" className="btn" onClick={() => use(t)}>{translate('Use these')}</button>
    </span>
  );
}

function PtrMarginNote({ line }: { line: PurchaseLineForm }) {
  const mrp = toPaise(line.mrp ?? '');
  const ptr = toPaise(line.ptr ?? '');
  if (mrp === null || ptr === null || blank(line.mrp) || blank(line.ptr)) return null;
  if (ptr > mrp) return <span className="g-danger" role="alert">{translate('PTR is more than the MRP. Check both.')}</span>;
  const m = mrpMargin(mrp, ptr);
  if (!m) return null;
  return <span className="muted" data-testid="ptr-margin">{translateWith('Margin {0} ({1}% of MRP)', formatMoney(m.marginPaise), (m.marginBps / 100).toFixed(2))}</span>;
}

export function LineExtrasRow({ line, change, trade, freeQtyOn, lineFields, contactId, cashDiscountBps, baseUnit, idPrefix }: {
  line: PurchaseLineForm; change: Change; trade: string | null; freeQtyOn: boolean; lineFields: readonly TradeFieldDef[];
  contactId: string; cashDiscountBps: number; baseUnit: string; idPrefix: string;
}) {
  const discBad = lineDiscounts(line) === null;
  const discAsk = line.check?.includes('discount');
  const freeBad = !blank(line.free) && freeQtyMillis(line.free) === null;
  const moneyBad = (t: string | undefined) => !blank(t) && toPaise(t ?? '') === null;
  const intake = freeQtyOn && !blank(line.free) ? stockIntakeText(line.quantity, line.free, line.buyUnit?.factor ?? '1') : null;
  const scheme = (v: string) => {
    const patch: Partial<PurchaseLineForm> = { scheme: v };
    if (freeQtyOn && blank(line.free)) {
      const free = freeFromScheme(line.quantity, v);
      if (free) patch.free = free;
    }
    change(patch);
  };
  return (
    <div className="g-detail pb-extras" data-testid="line-extras">
      <SmallAmountField label={translate('Disc %')} value={line.discountPct} bad={discBad} ask={discAsk} width={64} onChange={(v) => change({ discountPct: v })} />
      <SmallAmountField label={translate('Disc ₹')} value={line.discountRs} bad={discBad} ask={discAsk} onChange={(v) => change({ discountRs: v })} />
      {freeQtyOn && <SmallAmountField label={translate('Free qty')} value={line.free} bad={freeBad && !blank(line.quantity)} width={64} onChange={(v) => change({ free: v })} />}
      <SmallAmountField label={translate('MRP ₹')} value={line.mrp} bad={moneyBad(line.mrp)} onChange={(v) => change({ mrp: v })} />
      {(trade === 'automobile' || trade === 'pharmacy') && (
        <SmallAmountField label={translate('PTR ₹')} value={line.ptr} bad={moneyBad(line.ptr)} onChange={(v) => change({ ptr: v })} />
      )}
      {trade === 'automobile' && <PtrMarginNote line={line} />}
      {trade === 'pharmacy' && (
        <>
          <SmallAmountField label={translate('PTS ₹')} value={line.pts} bad={moneyBad(line.pts)} onChange={(v) => change({ pts: v })} />
          <SmallAmountField label={translate('Scheme')} value={line.scheme} placeholder="10+1" max={24} width={72} onChange={scheme} />
          <LandedCostNote line={line} cashDiscountBps={cashDiscountBps} freeQtyOn={freeQtyOn} />
          {contactId && line.productId && <DistributorTermsLink contactId={contactId} productId={line.productId} line={line} freeQtyOn={freeQtyOn} change={change} />}
        </>
      )}
      {intake !== null && <span className="muted" data-testid="free-intake">{translateWith('Stock takes in {0} with the free goods — no value on them.', `${intake} ${baseUnit}`)}</span>}
      {lineFields.length > 0 && (
        <div style={{ flex: '1 1 100%' }}>
          <TradeFieldsSlot idPrefix={idPrefix} fields={lineFields} values={line.tradeFields}
            onChange={(v) => change({ tradeFields: hasValues(v) ? v : undefined })} />
        </div>
      )}
    </div>
  );
}

/** "1 years 2 months old", "8 months old", red past three years. */
export function tyreAgeText(months: number): { text: string; old: boolean } {
  const ym = yearsMonths(months);
  const base = ym.years >= 1 ? translateWith('{0} years {1} months old', ym.years, ym.months) : translateWith('{0} months old', months);
  return isOldTyre(months) ? { text: translateWith('{0} - an old tyre', base), old: true } : { text: base, old: false };
}

export function TyreDotBox({ line, change }: { line: PurchaseLineForm; change: Change }) {
  const [code, setCode] = useState('');
  const type = (v: string) => {
    setCode(v);
    const made = dotMadeOn(v);
    if (!made) return;
    const patch: Partial<PurchaseLineForm> = { batchMfgDate: made };
    if (blank(line.batchNo)) patch.batchNo = dotBatchNo(v);
    change(patch);
  };
  const months = line.batchMfgDate ? monthsBetween(line.batchMfgDate, istDay()) : null;
  const age = months !== null ? tyreAgeText(months) : null;
  return (
    <>
      <label className="pb-small">
        <span>{translate('DOT (week and year)')}</span>
        <input aria-label={translate('DOT code of the tyre, week and year')} placeholder="2824" maxLength={8} style={{ width: 80 }} value={code}
          onChange={(e) => type(e.target.value)} />
      </label>
      {age && <span className={age.old ? 'g-danger' : 'muted'} data-testid="tyre-age">{age.text}</span>}
    </>
  );
}
