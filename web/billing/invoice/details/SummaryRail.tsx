// The invoice editor's summary rail: online the cloud's preview is the bill, offline the estimate
// worked on this computer stands in (marked as estimated); below it the warnings that do not
// block, and the slab-move warning that does until the clerk acknowledges it.
import { markText, plural, translate, translateWith } from '../../../i18n/translate';
import { formatMoney } from '../../../shell/format';
import { slabMoveNotes, subtotalBeforeDiscounts, type PricedBill } from '../../arithmetic';
import { previewTaxRows, supplyNote } from '../../editor/status';
import { SumCard, SumRow } from '../../editor/layout';
import type { PreviewReply } from '../../invoiceDraft';
import { isOwnerAdminOrAccountant } from '../../settings';
import { isFilled, rowQty, type InvoiceForm } from '../form';
import { slabKeyOf } from '../checks';
import { usedMarginOf, isUsableMargin } from '../../margin';
import { RULE_OVERRIDES } from '../../warnings';
import { billCharges, isLandService } from './estimate';

export interface SummaryRailProps {
  form: InvoiceForm;
  online: boolean;
  taxInvoice: boolean;
  preview: PreviewReply | null;
  pricing: boolean;
  previewError: string | null;
  estimate: PricedBill | null;
  role: string | null;
  onSlabAck: (key: string) => void;
}

const signed = (p: number): string => (p < 0 ? `− ${formatMoney(-p)}` : formatMoney(p));

// The untaxed part of the bill, named by what it is: its "Less:" row and its "Add:" row.
const UNTAXED_ROWS = {
  VEHICLE: [markText('Less: purchase price of used vehicle (not taxed)'), markText('Add: purchase price of used vehicle (not taxed)')],
  GOODS: [markText('Less: purchase price of used item (not taxed)'), markText('Add: purchase price of used item (not taxed)')],
  LAND: [markText('Less: land value (one-third, not taxed)'), markText('Add: land value (one-third, not taxed)')],
} as const;

/** What the untaxed part of the bill is, and the margin rule the rail names when a used line's entry does not say its credit was not claimed. */
export function untaxedKind(form: InvoiceForm, taxInvoice: boolean): { kind: keyof typeof UNTAXED_ROWS | null; ruleText: string | null } {
  const filled = form.rows.filter(isFilled);
  const margins = filled.map((r) => (r.product ? usedMarginOf(r.tradeFields) : null)).filter((m) => m !== null);
  const vehicle = margins.some((m) => m.kind === 'VEHICLE');
  const usable = margins.filter(isUsableMargin);
  const kind = usable.length ? (usable.some((m) => m.kind === 'VEHICLE') ? 'VEHICLE' : 'GOODS')
    : filled.some((r) => isLandService(r, taxInvoice)) ? 'LAND' : null;
  const rule = margins.some((m) => !m.itcNotClaimed) ? RULE_OVERRIDES[vehicle ? 'USED_VEHICLE_MARGIN_ITC' : 'USED_GOODS_MARGIN_ITC'].breaks : null;
  return { kind, ruleText: rule ? translate(rule) : null };
}

export function SummaryRail({ form, online, taxInvoice, preview, pricing, previewError, estimate, role, onSlabAck }: SummaryRailProps) {
  const filled = form.rows.filter(isFilled);
  const t = preview?.totals ?? null;
  // Offline the estimate's totals stand in, once a customer is chosen.
  const est = !online && form.customer ? estimate?.bill ?? null : null;
  const pureSum = billCharges(form, taxInvoice).filter((c) => c.pureAgent).reduce((s, c) => s + c.amountPaise, 0);
  const pure = preview ? preview.pureAgentPaise : pureSum;
  // The value before the discounts, so that the rows below it add up to the total.
  const subtotal = t ? t.subtotalPaise : est && estimate ? subtotalBeforeDiscounts(estimate) : null;
  const discount = t ? t.discountPaise : est?.discountPaise ?? 0;
  const liquorRows = filled.map((r, i) => (r.product?.isLiquor === true ? i : -1)).filter((i) => i >= 0);
  const liquor = liquorRows.reduce((s, i) => s + (preview?.rowLines[i]?.taxableAmountPaise ?? estimate?.items[i]?.taxablePaise ?? 0), 0);
  const untaxed = untaxedKind(form, taxInvoice);
  const untaxedPaise = t ? preview!.landDeductionPaise : est ? est.landPaise - pureSum : 0;
  const untaxedRows = untaxed.kind && untaxedPaise > 0 ? UNTAXED_ROWS[untaxed.kind] : null;

  let note: string;
  if (t) note = supplyNote(t);
  else if (est) note = translate('Offline estimate');
  else if (form.customer && filled.length && previewError) note = translateWith('This bill cannot be totalled yet: {0}', previewError);
  else if (!form.customer && filled.length) note = translate('Pick the customer to see the amounts — the GST engine prices a bill for the customer it is made out to.');
  else if (form.customer && !filled.length) note = translate('Add an item to see the total.');
  else note = translate('Choose a customer and add an item to see the total.');

  // Warnings: mixed GST, below cost, slab moves.
  const rates = filled.map((_, i) => (online ? preview?.rowLines[i]?.gstRateBps : estimate?.rates[i]));
  const known = rates.filter((r): r is number => typeof r === 'number');
  const taxed = known.filter((r) => r > 0).length;
  const zero = known.length - taxed;
  const belowCost = isOwnerAdminOrAccountant(role) && estimate ? filled.filter((r, i) => {
    const cost = r.product?.purchasePricePaise;
    const q = rowQty(r);
    return typeof cost === 'number' && cost > 0 && q !== null && estimate.items[i] && estimate.items[i].taxablePaise * 1000 < cost * q;
  }).length : 0;
  const slabKey = slabKeyOf(estimate);
  const slabNotes = estimate && slabKey ? slabMoveNotes(estimate.slabMoves, filled.map((r) => String(r.product?.name ?? r.service?.name ?? ''))) : [];
  const engine = preview?.engineRateCount ?? 0;

  return (
    <>
      <SumCard title={translate('Invoice Summary')} right={pricing && !est ? <span className="inv-pricing" role="status">{translate('pricing…')}</span> : null}>
        <SumRow label={translate('Subtotal')} value={subtotal === null ? undefined : formatMoney(subtotal)} />
        {liquorRows.length > 0 && (t || est) && <SumRow label={translate('Liquor (no GST)')} value={formatMoney(liquor)} />}
        {untaxed.ruleText && <div className="notice inv-sum-note">{untaxed.ruleText}</div>}
        {discount > 0 && <SumRow label={translate('Discount')} value={`− ${formatMoney(discount)}`} />}
        {untaxedRows && <SumRow label={translate(untaxedRows[0])} value={`− ${formatMoney(untaxedPaise)}`} />}
        {taxInvoice && (est
          ? <SumRow label={translate('GST (estimated)')} value={formatMoney(est.taxPaise)} />
          : previewTaxRows(t).map(([label, value]) => <SumRow key={label} label={label} value={t ? value : undefined} />))}
        {est && est.cessPaise > 0 && <SumRow label={translate('Cess (estimated)')} value={formatMoney(est.cessPaise)} />}
        {untaxedRows && <SumRow label={translate(untaxedRows[1])} value={formatMoney(untaxedPaise)} />}
        {pure > 0 && <SumRow label={translate('Paid to RTO / insurer on your behalf')} value={formatMoney(pure)} />}
        {est ? <SumRow label={translate('Round off (estimated)')} value={signed(est.roundOffPaise)} />
          : t && <SumRow label={translate('Round off')} value={signed(t.roundOffPaise)} />}
        {est ? est.tcsPaise > 0 && <SumRow label={translate('TCS (income tax)')} value={formatMoney(est.tcsPaise)} />
          : t && t.tcsPaise > 0 && <SumRow label={translate('TCS (income tax)')} value={formatMoney(t.tcsPaise)} />}
        <hr className="inv-sum-rule" />
        <div className="inv-total" data-testid="doc-total">
          <span>{est && !t ? translate('Total Payable (estimated)') : translate('Total Payable')}</span>
          <span className="num">{t ? formatMoney(t.totalPaise) : est ? formatMoney(est.totalPaise) : '₹ —'}</span>
        </div>
        <div className="inv-supply">{note}</div>
        {engine > 0 && (
          <div className="notice">{engine === 1
            ? translateWith('{0} item carries a GST rate the law does not allow for its HSN. This bill uses the statutory rate — correct the item under Inventory.', engine)
            : translateWith('{0} items carry a GST rate the law does not allow for their HSN. This bill uses the statutory rate — correct the item under Inventory.', engine)}</div>
        )}
        <div className="inv-fine">{!online
          ? translate('Worked out on this computer, so not final yet. The GST engine prices the bill exactly when the internet is back.')
          : !taxInvoice ? translate('You check the bill before it is issued.') : translate('GST is worked out by the GST engine. You check the bill before it is issued.')}</div>
      </SumCard>
      {taxInvoice && taxed > 0 && zero > 0 && (
        <div className="notice">{translateWith('This bill mixes lines with GST ({0}) and lines without GST ({1}). Check each line before you issue it.', taxed, zero)}</div>
      )}
      {belowCost > 0 && (
        <div className="notice">{plural('{0} item on this bill sells below cost. Check the price or discount before you save.',
          '{0} items on this bill sell below cost. Check the price or discount before you save.', belowCost)}</div>
      )}
      {slabNotes.length > 0 && (
        <div className="notice" role="alert">
          {slabNotes.map((n) => <div key={n}>{n}</div>)}
          <label className="row" style={{ gap: 6, marginTop: 6 }}>
            <input type="checkbox" checked={form.slabAck === slabKey} onChange={(e) => onSlabAck(e.target.checked ? slabKey : '')} />
            {translate('I checked this. Keep the rate worked on the value after the discount.')}
          </label>
        </div>
      )}
    </>
  );
}
