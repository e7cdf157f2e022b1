// The booking form, new or on a booking: the customer, the times and how the rent is counted, what
// goes out (warned when more is wanted than is free on those times), the charges, the advance in
// instalments and the ID proof. A refusal that asks to book anyway turns the save button.
import { useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { DocPartyPicker } from '../../billing/editor/DocPartyPicker';
import { fyLabelOf } from '../../billing/day';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { newIdempotencyKey } from '../../cloud/ids';
import { currencySymbol, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { ID_PROOF_KINDS, toThousandths, type IdProofKind } from '../rules/stays';
import { availability, createRental, getRental, rentalServices, updateRental } from './api';
import { ChargeRows } from './ChargeRows';
import { failureText, Field } from './parts';
import {
  asksBookAnyway, BASES, blankLine, draftOf, draftSaveable, estimatePeriods, ID_WORDS, momentOfInput, newDraft, offeredServices, overItems,
  periodsText, rateWord, rentalBody, repeatedLines, timesProblem, type LineDraft, type Rental, type RentalDraft, type RentBasis, type StockRow,
} from './rentalRules';

type Start = Parameters<typeof newDraft>[1];

export function RentalForm({ id, start, open, go }: { id: string | null; start?: unknown; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const booking = useLoad(() => (id ? getRental(id) : Promise.resolve(null)), [id]);
  if (id && !booking.data) {
    return <div className="tk-desk">{booking.error ? <div className="error" role="alert">{failureText(booking.cause)}</div> : <div className="muted">…</div>}</div>;
  }
  const r = booking.data;
  if (r && (r.invoiceId || r.status === 'RETURNED' || r.status === 'CANCELLED')) {
    return (
      <div className="tk-desk">
        <h2 style={{ margin: 0 }}>{translateWith('Edit booking {0}', r.number)}</h2>
        <div className="muted">{translate('This booking is billed, returned or cancelled — it cannot be changed.')}</div>
        <div><button type="button" className="btn" onClick={() => open({ id: r.id })}>{translate('Cancel')}</button></div>
      </div>
    );
  }
  return <FormBody booking={r} start={start as Start} open={open} go={go} />;
}

function FormBody({ booking, start, open, go }: { booking: Rental | null; start?: Start; open: (r: Partial<Route>) => void; go: (r: Route) => void }) {
  const [d, setD] = useState<RentalDraft>(() => (booking ? draftOf(booking) : newDraft(Date.now(), start)));
  const [showAll, setShowAll] = useState(false);
  const [anyway, setAnyway] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const key = useRef(newIdempotencyKey());
  const services = useLoad(() => rentalServices(), []);
  const [stock, setStock] = useState<StockRow[]>([]);
  const from = momentOfInput(d.outAt), to = momentOfInput(d.dueBackAt);
  const timesOk = !!from && !!to && Date.parse(to) > Date.parse(from);
  useEffect(() => {
    if (!timesOk || !from || !to) return undefined;
    let alive = true;
    availability(from, to, booking?.id ?? null).then((rows) => { if (alive) setStock(rows); }, () => { if (alive) setStock([]); });
    return () => { alive = false; };
  }, [from, to, timesOk, booking?.id]);

  const put = <K extends keyof RentalDraft>(k: K, v: RentalDraft[K]) => setD((x) => ({ ...x, [k]: v }));
  const putLine = (i: number, v: Partial<LineDraft>) => setD((x) => ({ ...x, lines: x.lines.map((l, j) => (j === i ? { ...l, ...v } : l)) }));
  const all = services.data ?? [];
  const offered = offeredServices(all, stock, (booking?.lines ?? []).map((l) => l.serviceItemId), showAll);
  const over = overItems(d.lines, stock);
  const repeated = repeatedLines(d.lines);
  const periods = estimatePeriods(d.rateBasis, d.outAt, d.dueBackAt, d.graceHours);
  const saveable = draftSaveable(d);
  const bookAnyway = anyway || over.size > 0;
  const problem = timesProblem(d);

  const save = async () => {
    if (!saveable || busy) return;
    setBusy(true);
    setError(null);
    try {
      const body = rentalBody(d, bookAnyway);
      const made = booking ? await updateRental(booking.id, body) : await createRental(body, key.current);
      if (!booking && (isQueuedPlaceholder(made) || !made?.id || made.id === 'queued')) open({});
      else open({ id: booking?.id ?? made?.id });
    } catch (e) {
      const message = failureText(e);
      if (asksBookAnyway(message)) setAnyway(true);
      setError(message === translate('That did not work') ? translate('Could not save the booking') : message);
    } finally {
      setBusy(false);
    }
  };

  const rateOf = (serviceItemId: string) => {
    const row = stock.find((s) => s.serviceItemId === serviceItemId);
    const svc = all.find((s) => s.id === serviceItemId);
    return row?.ratePaise ?? svc?.sellingPricePaise ?? null;
  };

  return (
    <form className="tk-desk" data-rental-form onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{booking ? translateWith('Edit booking {0}', booking.number) : translate('New rental booking')}</h2>
        <button type="button" className="btn" onClick={() => open(booking ? { id: booking.id } : {})}>{translate('Cancel')}</button>
      </div>
      <OfflineNotice what={translate('Rental bookings')} />
      <div className="muted" style={{ fontSize: 12.5 }}>
        {booking ? translateWith('Booking number {0}. A number format changed later starts from 1 April.', booking.number)
          : translateWith('Numbered in the financial year {0} (1 April to 31 March). A number format changed later starts from 1 April.', fyLabelOf())}
      </div>

      <div className="card tk-card">
        <div style={{ maxWidth: 520, marginBottom: 12 }}>
          <DocPartyPicker value={d.contactId ? { id: d.contactId, name: d.contactName } : null} inputId="rental-customer" label={translate('Customer')}
            onChange={(p) => setD((x) => ({ ...x, contactId: p?.id ?? null, contactName: p?.name ?? '' }))} />
        </div>
        <div className="tk-grid">
          <Field label={translate('Goes out')}>
            <input type="datetime-local" name="outAt" required value={d.outAt} onChange={(e) => put('outAt', e.target.value)} />
          </Field>
          <Field label={translate('Due back')}>
            <input type="datetime-local" name="dueBackAt" required value={d.dueBackAt} onChange={(e) => put('dueBackAt', e.target.value)} />
          </Field>
          <Field label={translate('Rent is counted')}>
            <select name="rateBasis" value={d.rateBasis} onChange={(e) => put('rateBasis', e.target.value as RentBasis)}>
              {BASES.map((b) => <option key={b.value} value={b.value}>{translate(b.word)}</option>)}
            </select>
          </Field>
          {d.rateBasis === 'DAY' && (
            <Field label={translate('Grace hours on the last day')}>
              <input name="graceHours" inputMode="numeric" maxLength={2} value={d.graceHours} onChange={(e) => put('graceHours', e.target.value.replace(/\D/g, ''))} />
            </Field>
          )}
        </div>
        {problem && <div className="error" role="alert" style={{ marginTop: 8 }}>{problem}</div>}
        {periods !== null && <div style={{ marginTop: 10, fontWeight: 600 }} data-billed-for>{translateWith('Billed for: {0}', periodsText(d.rateBasis, periods))}</div>}
        <div className="muted" style={{ fontSize: 12.5, marginTop: 4 }}>
          {translate('This count is an estimate from the booked times. The rent is counted from when the goods really go out (you set that time when you mark them out) to when they come back.')}
        </div>
        {d.rateBasis === 'DAY' && <div className="muted" style={{ fontSize: 12.5 }}>{translate('A few hours late within this is not a new day (0 = any part of a day counts).')}</div>}
        <div className="tk-grid" style={{ marginTop: 12 }}>
          <Field label={translate('Where it goes (venue / site)')} wide>
            <input name="siteAddress" maxLength={300} value={d.siteAddress} onChange={(e) => put('siteAddress', e.target.value)} />
          </Field>
          <Field label={translate('Vehicle no.')}>
            <input name="vehicleNo" maxLength={20} placeholder="GJ05AB1234" value={d.vehicleNo} onChange={(e) => put('vehicleNo', e.target.value.toUpperCase())} />
          </Field>
          <Field label={translate('Driver name')}><input name="driverName" maxLength={80} value={d.driverName} onChange={(e) => put('driverName', e.target.value)} /></Field>
          <Field label={translate('Driver phone')}><input name="driverPhone" maxLength={15} value={d.driverPhone} onChange={(e) => put('driverPhone', e.target.value)} /></Field>
        </div>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translate('Vehicle and driver are printed on the dispatch slip.')}</div>
      </div>

      <div className="card tk-card" data-lines>
        <div style={{ fontWeight: 600 }}>{translate('What goes out')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>
          {translate('Your rental items are services with a rate (per day, per hour or for the booking). They are rented, not sold: no stock leaves.')}
        </div>
        {services.data && offered.length === 0 && !showAll ? (
          <div className="muted" data-no-services>
            {translate('Add the things you rent out as services first (e.g. "Shamiyana 20x20 - per day", SAC 997319).')}{' '}
            <button type="button" className="btn link" onClick={() => go({ name: 'serviceItems' })}>{translate('Open Services')}</button>
            {all.length > 0 && <button type="button" className="btn link" onClick={() => setShowAll(true)}>{translate('Show every service')}</button>}
          </div>
        ) : d.lines.map((l, i) => {
          const rate = l.serviceItemId ? rateOf(l.serviceItemId) : null;
          const row = stock.find((s) => s.serviceItemId === l.serviceItemId);
          const isOver = !l.vendorName.trim() && over.has(l.serviceItemId);
          return (
            <div key={i} className="tk-grid" style={{ marginBottom: 12, paddingBottom: 10, borderBottom: '1px solid var(--border)' }} data-line={i}>
              <Field label={translate('Rental item')}>
                <select aria-label={translate('Rental item')} value={l.serviceItemId} onChange={(e) => putLine(i, { serviceItemId: e.target.value })}>
                  <option value="">{translate('Pick an item')}</option>
                  {offered.map((s) => <option key={s.id} value={s.id}>{s.name}</option>)}
                </select>
              </Field>
              <Field label={translate('Quantity')}>
                <input aria-label={translate('Quantity')} inputMode="decimal" value={l.quantity} onChange={(e) => putLine(i, { quantity: e.target.value })} />
              </Field>
              <Field label={translate('Details (colour, size…)')}>
                <input maxLength={300} value={l.description} onChange={(e) => putLine(i, { description: e.target.value })} />
              </Field>
              <div className="tk-field" style={{ fontSize: 12.5 }}>
                {l.serviceItemId && (rate !== null ? <span data-rate>{`${formatMoney(rate)} ${rateWord(d.rateBasis)}`}</span> : <span className="muted">{translate('No rate on this item')}</span>)}
                {row?.seasonLabel && <span className="muted">{translateWith('Season rate: {0}', row.seasonLabel)}</span>}
                {row && row.ownedQty != null && row.freeQty != null && (
                  <span style={isOver ? { color: 'var(--vq-danger)' } : undefined} data-free>{translateWith('Free on these dates: {0} of {1}', String(row.freeQty), String(row.ownedQty))}</span>
                )}
              </div>
              <Field label={translate('Hired from an outside vendor (name, optional)')}>
                <input maxLength={80} value={l.vendorName} onChange={(e) => putLine(i, { vendorName: e.target.value })} />
              </Field>
              {l.vendorName.trim() && (
                <Field label={translateWith('Vendor charges per unit ({0})', currencySymbol())}>
                  <input inputMode="decimal" value={l.vendorCost} onChange={(e) => putLine(i, { vendorCost: e.target.value })} />
                </Field>
              )}
              <div className="tk-field">
                <button type="button" className="btn link" disabled={d.lines.length === 1} onClick={() => put('lines', d.lines.filter((_, j) => j !== i))}>{translate('Remove')}</button>
              </div>
              {repeated.has(i) && <div className="error" style={{ gridColumn: '1 / -1' }}>{translate('This item is already on the booking - change its quantity')}</div>}
              {l.quantity.trim() && (toThousandths(l.quantity) ?? 0) <= 0 && <div className="error" style={{ gridColumn: '1 / -1' }}>{translate('Type a quantity above 0')}</div>}
            </div>
          );
        })}
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={() => put('lines', [...d.lines, blankLine()])}>{translate('+ Add item')}</button>
          {!showAll && <button type="button" className="btn link" onClick={() => setShowAll(true)}>{translate('Show every service')}</button>}
        </div>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 8 }}>
          {translate('An item hired from an outside vendor is billed to your customer like your own, but does not use your stock. Record the vendor\'s own bill in Purchases.')}
        </div>
        {over.size > 0 && <div className="notice" role="alert" style={{ marginTop: 10 }} data-overbooked>{translate('More is wanted than you have free on these dates. You can still book it, but check first.')}</div>}
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('Loading, transport and labour')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>{translate('Optional. Pick a service and type the amount; it goes on the bill with GST from the engine.')}</div>
        <ChargeRows rows={d.charges} services={all} onChange={(rows) => put('charges', rows)} />
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600 }}>{translate('Advance in instalments')}</div>
        <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>
          {translate('Optional. Say when each part of the advance is asked. The money is taken as a rent advance on the booking; the booking shows what is paid and what is overdue. GST on an advance for a service falls due when it is received: saving the advance makes its receipt voucher with the GST inside.')}
        </div>
        {d.plan.map((p, i) => (
          <div key={i} className="tk-grid" style={{ marginBottom: 8 }}>
            <Field label={translate('Due on')}>
              <input type="date" value={p.dueOn} onChange={(e) => put('plan', d.plan.map((x, j) => (j === i ? { ...x, dueOn: e.target.value } : x)))} />
            </Field>
            <Field label={translateWith('Amount ({0})', currencySymbol())}>
              <input inputMode="decimal" value={p.amount} onChange={(e) => put('plan', d.plan.map((x, j) => (j === i ? { ...x, amount: e.target.value } : x)))} />
            </Field>
            <div className="tk-field"><button type="button" className="btn link" onClick={() => put('plan', d.plan.filter((_, j) => j !== i))}>{translate('Remove')}</button></div>
          </div>
        ))}
        <button type="button" className="btn" onClick={() => put('plan', [...d.plan, { dueOn: '', amount: '' }])}>{translate('+ Add an instalment')}</button>
      </div>

      <div className="card tk-card">
        <div style={{ fontWeight: 600, marginBottom: 10 }}>{translate('Customer ID proof')}</div>
        <div className="tk-grid">
          <Field label={translate('ID proof type')}>
            <select value={d.idProofType} onChange={(e) => setD((x) => ({ ...x, idProofType: e.target.value as IdProofKind | '', idProofLast4: e.target.value ? x.idProofLast4 : '' }))}>
              <option value="">{translate('No ID proof taken')}</option>
              {ID_PROOF_KINDS.map((k) => <option key={k} value={k}>{translate(ID_WORDS[k])}</option>)}
            </select>
          </Field>
          {d.idProofType && (
            <Field label={translate('Last 4 characters of the ID')}>
              <input maxLength={4} value={d.idProofLast4} onChange={(e) => put('idProofLast4', e.target.value.toUpperCase())} />
            </Field>
          )}
          <Field label={translate('Notes')} wide>
            <textarea maxLength={1000} rows={2} value={d.notes} onChange={(e) => put('notes', e.target.value)} style={{ width: '100%', boxSizing: 'border-box' }} />
          </Field>
        </div>
        <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translate('Only the type and the last 4 characters are kept. Keep the ID copy itself in a drawer or in Documents.')}</div>
      </div>

      {/* Beside the button the clerk just pressed: a long form would leave it out of sight at the top. */}
      {error && <div className="error" role="alert">{error}</div>}
      <div className="row" style={{ gap: 12, alignItems: 'center', flexWrap: 'wrap' }}>
        <button type="submit" className="btn primary" disabled={!saveable || busy}>
          {busy ? translate('Saving…') : bookAnyway ? translate('Book anyway') : translate('Save booking')}</button>
        <span className="muted" style={{ fontSize: 12.5 }}>{translate('Nothing is billed when you save. Make the bill from the booking.')}</span>
      </div>
    </form>
  );
}
