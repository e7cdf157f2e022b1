// "Book a parcel": the sender (a customer to bill later, or a walk-in), the receiver, the parcel with
// its zone, weight and cash on delivery, and the freight the rate chart gives (or one typed when the
// chart cannot price it).
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { TkField, TkIntakeHead, TkWide } from '../tickets/TkField';
import { failureText } from '../tickets/ticketRules';
import { bookConsignment, courierChart } from './api';
import { bookingBody, type BookingForm } from './courierRules';
import { useQuote } from './useQuote';

const blank = (): BookingForm => ({
  customer: null, walkIn: '', senderPhone: '', name: '', phone: '', pincode: '', address: '',
  zone: '', weight: '', pieces: '1', contents: '', partnerAwb: '', cod: '', freight: '',
});

const digits = (t: string) => t.replace(/\D/g, '');

export function CourierBooking({ open }: { open: (r: Partial<Route>) => void }) {
  const chart = useLoad(() => courierChart(), []);
  const zones = chart.data?.zones ?? [];
  const [form, setForm] = useState(blank);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const quote = useQuote(form.zone, form.weight, form.cod);
  const body = bookingBody(form, quote);
  const put = <K extends keyof BookingForm>(k: K, v: BookingForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const text = (k: keyof BookingForm, most: number, extra: { placeholder?: string; clean?: (t: string) => string; mode?: 'numeric' | 'decimal' } = {}) => (
    <input name={k} maxLength={most} value={String(form[k] ?? '')} placeholder={extra.placeholder} inputMode={extra.mode}
      onChange={(e) => put(k, (extra.clean ? extra.clean(e.target.value) : e.target.value) as never)} />
  );
  const firstZone = zones[0]?.name;
  useEffect(() => { if (firstZone) setForm((f) => (f.zone ? f : { ...f, zone: firstZone })); }, [firstZone]);

  const book = async () => {
    if (!body || busy) return;
    setBusy(true);
    setError(null);
    try {
      const made = await bookConsignment(body, key.current);
      if (isQueuedPlaceholder(made) || !made?.id) open({});
      else open({ id: made.id });
    } catch (e) {
      setError(failureText(e));
    } finally {
      setBusy(false);
    }
  };
  const money = currencySymbol();
  return (
    <form className="tk-desk" onSubmit={(e) => { e.preventDefault(); void book(); }}>
      <TkIntakeHead title={translate('Book a parcel')} back={translate('All parcels')} onBack={() => open({})} what={translate('Courier parcels')} error={error}
        note={chart.data && zones.length === 0 ? translate('Your rate chart is empty. Add a zone and its prices on the Rate chart page, or type the freight for each parcel.') : null} />
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Sender')}</div>
        <div className="tk-grid">
          <TkWide>
            <DocPartyPicker value={form.customer} onChange={(p) => put('customer', p)} label={translate('Sender (a customer, to bill later)')} inputId="courier-sender" />
          </TkWide>
          {!form.customer && <TkField label={translate("Or a walk-in sender's name")}>{text('walkIn', 120)}</TkField>}
          {!form.customer && <TkField label={translate('Sender phone')}>{text('senderPhone', 20, { mode: 'numeric' })}</TkField>}
        </div>
      </div>
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Receiver')}</div>
        <div className="tk-grid">
          <TkField label={translate('Name')}>{text('name', 120)}</TkField>
          <TkField label={translate('Phone')}>{text('phone', 20, { mode: 'numeric' })}</TkField>
          <TkField label={translate('Pincode')}>{text('pincode', 6, { clean: digits, mode: 'numeric' })}</TkField>
          <div style={{ gridColumn: 'span 2', minWidth: 0 }}><TkField label={translate('Address')}>{text('address', 300)}</TkField></div>
        </div>
      </div>
      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Parcel')}</div>
        <div className="tk-grid">
          <TkField label={translate('Zone')}>
            {zones.length > 0 ? (
              <select name="zone" value={form.zone} onChange={(e) => put('zone', e.target.value)}>
                {zones.map((z) => <option key={z.name} value={z.name}>{z.name}</option>)}
              </select>
            ) : text('zone', 40)}
          </TkField>
          <TkField label={translate('Weight (kg)')}>{text('weight', 9, { placeholder: '0.5', mode: 'decimal' })}</TkField>
          <TkField label={translate('Pieces')}>{text('pieces', 4, { clean: digits, mode: 'numeric' })}</TkField>
          <TkField label={translate('Contents')}>{text('contents', 120)}</TkField>
          <TkField label={translate('Company AWB (if any)')}>{text('partnerAwb', 40)}</TkField>
          <TkField label={translateWith('Cash to collect on delivery ({0})', money)}>{text('cod', 16, { placeholder: '0', mode: 'decimal' })}</TkField>
        </div>
        {quote && (
          <div style={{ marginTop: 12 }} data-quote>
            {quote.freightPaise !== null ? (
              <div style={{ fontWeight: 600 }}>
                {translateWith('Freight {0}', formatMoney(quote.freightPaise))}
                {quote.codFeePaise > 0 && ` · ${translateWith('COD fee {0}', formatMoney(quote.codFeePaise))}`}
              </div>
            ) : (
              <div className="tk-grid">
                <div className="muted" style={{ gridColumn: '1 / -1' }}>{quote.problem || translate('The rate chart cannot price this parcel.')}</div>
                <TkField label={translateWith('Freight for this parcel ({0})', money)}>{text('freight', 16, { mode: 'decimal' })}</TkField>
              </div>
            )}
          </div>
        )}
      </div>
      <div><button type="submit" className="btn primary" disabled={!body || busy}>{translate('Book the parcel')}</button></div>
    </form>
  );
}
