// The right column of the purchase bill: freight and round-off, the pharmacy's cash discount, what
// was paid now, and the save; and the foot's summary of the estimate.
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, percentText } from '../../shell/format';
import { payModeLabel } from '../../messaging/shareTexts';
import { SumCard, SumRow, FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { signedMoney } from '../../billing/helpers';
import { cashDiscountSaving } from '../model/distributor';
import { PURCHASE_PAYMENT_MODES, type PurchaseForm, type PurchasePaymentMode } from '../model/lineForm';
import { purchaseTaxHeads } from '../model/bill';
import type { BillWork } from '../model/work';

type Set = <K extends keyof PurchaseForm>(k: K, v: PurchaseForm[K]) => void;
export interface BankAccount { id: string; name: string; type?: string; isActive?: boolean }

const blank = (t: string) => t.trim() === '';

function Box({ id, label, value, onChange, placeholder, bad, inputMode = 'decimal' }: {
  id: string; label: string; value: string; onChange: (v: string) => void; placeholder?: string; bad?: boolean; inputMode?: 'decimal' | 'text';
}) {
  return (
    <div className="pb-box">
      <label htmlFor={id} style={FIELD_LABEL_STYLE}>{label}</label>
      <input id={id} inputMode={inputMode} value={value} placeholder={placeholder} className={bad ? 'bad' : undefined} aria-invalid={bad || undefined}
        onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

export function FreightCard({ form, set, work, slabsBps }: { form: PurchaseForm; set: Set; work: BillWork; slabsBps: readonly number[] }) {
  const rates = slabsBps.includes(work.freightRateBps) ? slabsBps : [...slabsBps, work.freightRateBps];
  return (
    <section className="card pb-card" aria-label={translate('Freight & round-off')}>
      <div className="pb-card-title">{translate('Freight & round-off')}</div>
      <Box id="pb-freight" label={translate('Freight (₹)')} value={form.freight} placeholder="0.00" bad={work.freight === null} onChange={(v) => set('freight', v)} />
      <div className="pb-box">
        <label htmlFor="pb-freight-gst" style={FIELD_LABEL_STYLE}>{translate('GST on freight')}</label>
        <select id="pb-freight-gst" value={work.freightRateBps} onChange={(e) => set('freightRateBps', Number(e.target.value))}>
          {rates.map((r) => <option key={r} value={r}>{percentText(r)}</option>)}
        </select>
      </div>
      <Box id="pb-roundoff" label={translate('Round-off (₹, as on the supplier bill)')} value={form.roundOff} placeholder="-0.20" bad={work.roundOffPaise === null}
        onChange={(v) => set('roundOff', v)} inputMode="text" />
      <div className={work.roundOffPaise === null ? 'g-danger pb-hint' : 'muted pb-hint'} role={work.roundOffPaise === null ? 'alert' : undefined}>
        {work.roundOffPaise === null ? translate('Round-off is under ₹1, with a minus sign if it was taken off.')
          : translate('Freight is taxed at the rate you pick. Leave both blank if the bill has neither.')}
      </div>
    </section>
  );
}

export function CashDiscountCard({ form, set, work }: { form: PurchaseForm; set: Set; work: BillWork }) {
  const taxable = work.lines.reduce((s, w) => s + (w.estimate?.taxablePaise ?? 0), 0);
  const bps = work.cashDiscountBps;
  return (
    <section className="card pb-card" aria-label={translate('Cash discount')}>
      <div className="pb-card-title">{translate('Cash discount')}</div>
      <Box id="pb-cashdisc" label={translate('Cash discount for paying in time (%)')} value={form.cashDiscount} placeholder="2" bad={bps === null}
        onChange={(v) => set('cashDiscount', v)} />
      <div className={bps === null ? 'g-danger pb-hint' : 'muted pb-hint'}>
        {bps === null ? translate('Type a percent from 0 to 20.')
          : !blank(form.cashDiscount) ? translateWith('Paying in time saves about {0}. The bill total, the GST and your input credit stay as the supplier printed them.', formatMoney(cashDiscountSaving(taxable, bps)))
            : translate('Leave blank if the distributor gives none. It is a note for you: it does not change the bill.')}
      </div>
    </section>
  );
}

export function PaidNowCard({ form, set, work, accounts }: { form: PurchaseForm; set: Set; work: BillWork; accounts: readonly BankAccount[] }) {
  const above = work.problems.includes('paidAbove');
  return (
    <section className="card pb-card" aria-label={translate('Paid now')}>
      <Box id="pb-paid" label={translate('Paid now (₹)')} value={form.paidNow} placeholder="0.00" bad={work.paidPaise === null || above} onChange={(v) => set('paidNow', v)} />
      <div className="muted pb-hint">{translate('Recorded as a payment on the bill date. Leave blank if nothing has been paid.')}</div>
      {work.paidPaise === null && <div className="g-danger pb-hint" role="alert">{translate('That is not an amount.')}</div>}
      {above && work.paidPaise !== null && (
        <div className="g-danger pb-hint" role="alert">{translateWith('Paid {0} is more than the bill total {1}. Lower it to save.', formatMoney(work.paidPaise), formatMoney(work.totalPaise))}</div>
      )}
      {!blank(form.paidNow) && (
        <>
          <div className="pb-box">
            <label htmlFor="pb-paymode" style={FIELD_LABEL_STYLE}>{translate('Paid by')}</label>
            <select id="pb-paymode" value={form.paymentMode} onChange={(e) => set('paymentMode', e.target.value as PurchasePaymentMode)}>
              {PURCHASE_PAYMENT_MODES.map((m) => <option key={m} value={m}>{payModeLabel(m)}</option>)}
            </select>
          </div>
          <div className="pb-box">
            <label htmlFor="pb-account" style={FIELD_LABEL_STYLE}>{translate('From account')}</label>
            <select id="pb-account" value={form.bankAccountId} onChange={(e) => set('bankAccountId', e.target.value)}>
              <option value="">{translate('Not attributed')}</option>
              {accounts.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
            </select>
          </div>
        </>
      )}
    </section>
  );
}

/** The estimate the paper is checked against, with the GST heads it falls under. */
export function BillSummary({ form, work, extras, supplier, shopState, printedTotalPaise }: {
  form: PurchaseForm; work: BillWork; extras: boolean; supplier: { gstin?: string | null; stateCode?: string | null }; shopState: string | null;
  printedTotalPaise?: number | null;
}) {
  const gst = work.lines.reduce((s, w) => s + (w.estimate?.gstPaise ?? 0), 0) + (extras && work.freight ? work.freight.gstPaise : 0);
  const heads = purchaseTaxHeads(gst, { gstin: form.vendorGstin || supplier.gstin, stateCode: supplier.stateCode }, shopState);
  const freight = extras && work.freight && work.freight.freightPaise > 0 ? work.freight : null;
  return (
    <SumCard title={translate('Bill Summary')}>
      <div className="inv-total" data-testid="pb-estimate"><span>{translate('About, in all (estimate)')}</span><span className="num">{formatMoney(work.totalPaise)}</span></div>
      {freight && <SumRow label={translate('Freight (with its GST)')} value={formatMoney(freight.freightPaise + (form.reverseCharge ? 0 : freight.gstPaise))} />}
      {extras && work.roundOffPaise ? <SumRow label={translate('Round-off')} value={signedMoney(work.roundOffPaise, formatMoney)} /> : null}
      {gst > 0 && (
        <SumRow label={form.reverseCharge ? translate('GST you pay under reverse charge') : heads.intraState ? translate('CGST + SGST (estimate)') : translate('IGST (estimate)')}
          value={heads.intraState ? `${formatMoney(heads.cgstPaise)} + ${formatMoney(heads.sgstPaise)}` : formatMoney(heads.igstPaise)} />
      )}
      {typeof printedTotalPaise === 'number' && <SumRow label={translate('Total printed on the bill')} value={formatMoney(printedTotalPaise)} />}
      <div className="inv-fine">{translateWith('About {0} in all — an estimate this form draws for you to check against the paper. Taxable value, CGST/SGST and the bill total are worked out by the GST engine when you save, and its figures are what your books keep.', formatMoney(work.totalPaise))}</div>
    </SumCard>
  );
}
