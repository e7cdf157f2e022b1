// The card of the discount on the whole bill and the additional charges (freight, packing, and
// for a vehicle dealer the RTO and insurance paid on the customer's behalf).
import './details.css';
import { translate, translateWith } from '../../../i18n/translate';
import { formatMoney, percentText } from '../../../shell/format';
import type { PricedBill } from '../../arithmetic';
import type { PreviewLine } from '../../invoiceDraft';
import type { ChargePreset } from '../../../trades/listTypes';
import { byLang } from '../../../trades/langTriple';
import { getLang } from '../../../i18n/translate';
import type { ChargeRow, InvoiceForm } from '../form';
import {
  blankCharge, CHARGE_NAMES, chargeAmountBad, chargeGstDefault, chargeRateChoices, completeCharges, MAX_CHARGES, pickChargeName, presetCharge,
  PURE_AGENT_NOTE, pureAgentProblem, setPureAgent,
} from './charges';
import { billDiscountOf } from './estimate';

export interface ChargesCardProps {
  form: InvoiceForm;
  onForm: (patch: Partial<InvoiceForm>) => void;
  /** The rates of the priced lines: the cloud's online, else the estimate's. */
  lineRates: readonly (number | null)[];
  taxInvoice: boolean;
  online: boolean;
  estimate: PricedBill | null;
  /** The cloud's priced charges, the n-th for the n-th complete charge. */
  chargeLines: readonly PreviewLine[] | null;
  presets: readonly ChargePreset[];
  tradeDefaultBps: number;
  sections: readonly string[] | null;
}

const OWN = '__own';

export function ChargesCard({ form, onForm, lineRates, taxInvoice, online, estimate, chargeLines, presets, tradeDefaultBps, sections }: ChargesCardProps) {
  const charges = form.charges;
  const setCharges = (next: ChargeRow[]) => onForm({ charges: next });
  const change = (key: number, next: ChargeRow) => setCharges(charges.map((c) => (c.key === key ? next : c)));
  const complete = completeCharges(charges);
  const discBad = billDiscountOf(form) === null;
  const mixed = chargeGstDefault(lineRates).mixed;
  const pureShown = Boolean(sections?.includes('vehicles'));
  const given = estimate?.billDiscountPaise ?? 0;
  const shared = estimate ? estimate.items.reduce((s, l) => s + l.billDiscountPaise, 0) : 0;
  const discShown = estimate ? estimate.bill.discountPaise : 0;

  const pricedText = (c: ChargeRow): string => {
    const i = complete.indexOf(c);
    const pl = i >= 0 && online ? chargeLines?.[i] : undefined;
    const own = taxInvoice && !c.pureAgent ? c.rateBps : 0;
    if (pl) return pl.gstRateBps !== own ? translateWith('{0} at {1}', formatMoney(pl.lineTotalPaise), percentText(pl.gstRateBps)) : formatMoney(pl.lineTotalPaise);
    const est = i >= 0 && !online ? estimate?.charges[i] : undefined;
    return est ? translateWith('{0} (est.)', formatMoney(est.totalPaise)) : '—';
  };

  return (
    <section className="card inv-charges" aria-label={translate('Bill discount & charges')}>
      <div className="inv-lines-title">{translate('Bill discount & charges')}</div>
      <div className="field">
        <label htmlFor="inv-billdisc">{translate('Discount on the whole bill')}</label>
        <div className="row">
          <input id="inv-billdisc" inputMode="decimal" value={form.billDisc} className={discBad ? 'bad' : undefined}
            onChange={(e) => onForm({ billDisc: e.target.value })} style={{ flex: 1 }} />
          <button type="button" className="btn" aria-label={translateWith('Bill discount is in {0} — switch', translate(form.billDiscMode === '₹' ? 'rupees' : 'percent'))}
            onClick={() => onForm({ billDiscMode: form.billDiscMode === '₹' ? '%' : '₹' })}>{form.billDiscMode}</button>
        </div>
        {given > 0 && (
          <div className="inv-fine">{shared === given
            ? translateWith('{0} off before GST, shared across the items', formatMoney(given))
            : translateWith('{0} off the bill (GST included); the discount row shows the part before GST, {1}', formatMoney(given), formatMoney(discShown))}</div>
        )}
      </div>
      {charges.map((c) => {
        const listed = CHARGE_NAMES.find(([n]) => n === c.name);
        const problem = pureAgentProblem(c, sections);
        return (
          <div key={c.key} className="inv-charge" data-testid="charge-row">
            <div className="inv-charge-row">
              <select aria-label={translate('Charge')} value={listed ? listed[0] : OWN} onChange={(e) => change(c.key, pickChargeName(c, e.target.value === OWN ? null : e.target.value))}>
                {CHARGE_NAMES.map(([n]) => <option key={n} value={n}>{translate(n)}</option>)}
                <option value={OWN}>{translate('Your own name…')}</option>
              </select>
              {!listed && <input aria-label={translate('Charge name')} placeholder={translate('Charge name')} maxLength={60} value={c.name}
                onChange={(e) => change(c.key, { ...c, name: e.target.value })} />}
              <input aria-label={translate('Amount ₹')} placeholder={translate('Amount ₹')} inputMode="decimal" value={c.amount} className={chargeAmountBad(c) ? 'bad' : undefined}
                onChange={(e) => change(c.key, { ...c, amount: e.target.value })} />
              <select aria-label={translate('GST')} value={c.pureAgent ? 0 : c.rateBps} disabled={c.pureAgent}
                onChange={(e) => change(c.key, { ...c, rateBps: Number(e.target.value) })}>
                {chargeRateChoices(c.rateBps).map((r) => <option key={r} value={r}>{percentText(r)}</option>)}
              </select>
              <span className="num inv-charge-amt">{pricedText(c)}</span>
              <button type="button" className="btn link" onClick={() => setCharges(charges.filter((x) => x.key !== c.key))}>{translate('Remove')}</button>
            </div>
            {pureShown && (
              <label className="row" style={{ gap: 6 }}>
                <input type="checkbox" checked={c.pureAgent === true} onChange={(e) => change(c.key, setPureAgent(c, e.target.checked))} />
                {translate("Paid to the RTO / insurer on the customer's behalf (left out of the bill's value)")}
              </label>
            )}
            {c.pureAgent && (
              <>
                <div className="inv-charge-row">
                  <input aria-label={translate('Receipt no. (RTO receipt, or insurer policy and receipt no.)')} maxLength={40}
                    placeholder={translate('Receipt no. (RTO receipt, or insurer policy and receipt no.)')} value={c.receiptNo ?? ''}
                    onChange={(e) => change(c.key, { ...c, receiptNo: e.target.value })} />
                  <input aria-label={translate('Amount on the receipt ₹')} placeholder={translate('Amount on the receipt ₹')} inputMode="decimal"
                    value={c.receiptAmount ?? ''} onChange={(e) => change(c.key, { ...c, receiptAmount: e.target.value })} />
                </div>
                <div className={problem ? 'g-danger' : 'inv-fine'} role={problem ? 'alert' : undefined}>{translate(problem ?? PURE_AGENT_NOTE)}</div>
              </>
            )}
          </div>
        );
      })}
      {charges.length < MAX_CHARGES && (
        <div className="row" style={{ flexWrap: 'wrap', gap: 6 }}>
          <button type="button" className="btn link" onClick={() => setCharges([...charges, blankCharge(chargeGstDefault(lineRates).bps)])}>
            {translate('+ Add a charge (freight, packing, delivery)')}</button>
          {presets.map((p) => (
            <button key={p.label[0]} type="button" className="btn inv-chip" disabled={charges.some((c) => c.name === p.label[0])}
              onClick={() => setCharges([...charges, presetCharge(p, lineRates, tradeDefaultBps)])}>{`+ ${byLang(p.label, getLang())}`}</button>
          ))}
        </div>
      )}
      {charges.length > 0 && mixed && taxInvoice && <div className="inv-fine">{translate('The items on this bill are at different GST rates, so choose the GST for each charge yourself.')}</div>}
      <div className="inv-fine">{translate('Charges are billed with their own GST. The GST engine checks the rate when the bill is issued.')}</div>
    </section>
  );
}
