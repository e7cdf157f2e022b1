// The trade sections of the job form: measurements with the customer's saved sets, the tailoring
// fields, the event, the print job and the paper and ink used. Each shows its own problem.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { ItemPicker } from '../../billing/editor/pickers';
import { currencySymbol, istDay } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { failureText } from '../tickets/ticketRules';
import { deleteMeasurementSet, getMeasurementSets, saveMeasurementSet } from './api';
import {
  EVENT_SLOTS, GARMENT_PRESETS, MAX_MEASUREMENTS, MEASUREMENT_PROBLEMS, measurementsFromRows, PROOF_STATES, RATE_BASES,
  type EventForm, type MaterialRow, type MeasureRow, type PrintForm, type TailoringForm,
} from './formRules';
import { Field } from './parts';

const Problem = ({ text }: { text: string | null }) => (text ? <div className="job-problem" role="alert">{translate(text)}</div> : null);

export function MeasurementsSection({ rows, set, contactId, itemName }: {
  rows: MeasureRow[]; set: (r: MeasureRow[]) => void; contactId: string | null; itemName: string;
}) {
  const online = useOnline();
  const [tick, setTick] = useState(0);
  const sets = useLoad(async () => (online && contactId ? getMeasurementSets(contactId) : []), [online, contactId, tick]);
  const [garment, setGarment] = useState('');
  const [error, setError] = useState<string | null>(null);
  const checked = measurementsFromRows(rows);
  const saveSet = async () => {
    setError(null);
    const name = (garment.trim() || itemName.trim()).slice(0, 40);
    if (!contactId) return setError(translate('Pick the customer first'));
    if (!name) return setError(translate('Say which garment these measurements are for'));
    if (checked.problem) return setError(translate(MEASUREMENT_PROBLEMS[checked.problem]));
    if (!checked.value) return setError(translate('Add at least one measurement'));
    try { await saveMeasurementSet(contactId, name, checked.value); setGarment(''); setTick((t) => t + 1); } catch (e) { setError(failureText(e)); }
  };
  return (
    <div className="job-section" data-measurements>
      <h3>{translate('Measurements')}</h3>
      <div className="job-actions" style={{ marginBottom: 8 }}>
        {GARMENT_PRESETS.map((g) => (
          <button key={g.garment} type="button" className="btn" onClick={() => set(g.names.map((n) => ({ name: translate(n), value: '' })))}>{translate(g.garment)}</button>
        ))}
      </div>
      {!online ? <div className="muted">{translate('Saved measurements need the internet.')}</div> : (sets.data ?? []).length > 0 && (
        <div className="job-actions" style={{ marginBottom: 8 }}>
          <span className="muted">{translate('Saved for this customer')}:</span>
          {(sets.data ?? []).map((s) => (
            <span key={s.id} className="row" style={{ gap: 2 }}>
              <button type="button" className="btn link" onClick={() => set(Object.entries(s.values).map(([name, value]) => ({ name, value })))}>{s.name}</button>
              <button type="button" className="btn link" aria-label={translate('Remove this saved set?')} onClick={() => {
                if (!window.confirm(translate('Remove this saved set?')) || !contactId) return;
                void deleteMeasurementSet(contactId, s.id).then(() => setTick((t) => t + 1), (e) => setError(failureText(e)));
              }}>×</button>
            </span>
          ))}
        </div>
      )}
      {rows.map((r, i) => (
        <div key={i} className="job-actions" style={{ marginBottom: 4 }}>
          <input aria-label={translate('Measurement')} placeholder={translate('Measurement')} maxLength={40} value={r.name}
            onChange={(e) => set(rows.map((x, k) => (k === i ? { ...x, name: e.target.value } : x)))} />
          <input aria-label={translateWith('{0} value', r.name || translate('Measurement'))} placeholder={translate('e.g. 40')} maxLength={40} value={r.value} style={{ width: 100 }}
            onChange={(e) => set(rows.map((x, k) => (k === i ? { ...x, value: e.target.value } : x)))} />
          <button type="button" className="btn link" onClick={() => set(rows.filter((_, k) => k !== i))}>×</button>
        </div>
      ))}
      <div className="job-actions" style={{ marginTop: 6 }}>
        <button type="button" className="btn" disabled={rows.length >= MAX_MEASUREMENTS} onClick={() => set([...rows, { name: '', value: '' }])}>{translate('+ Add a measurement')}</button>
        <input aria-label={translate('Garment name')} maxLength={40} placeholder={itemName || translate('Garment name')} value={garment} onChange={(e) => setGarment(e.target.value)} />
        <button type="button" className="btn" disabled={!online} onClick={() => void saveSet()}>{translate('Save to this customer')}</button>
      </div>
      <Problem text={checked.problem ? MEASUREMENT_PROBLEMS[checked.problem] : null} />
      {error && <div className="job-problem">{error}</div>}
    </div>
  );
}

export function TailoringFields({ form, set, problem }: { form: TailoringForm; set: (f: TailoringForm) => void; problem: string | null }) {
  return (
    <div className="job-section">
      <div className="tk-grid">
        <Field label={translate('Trial on')}><input type="date" value={form.trialDate} onChange={(e) => set({ ...form, trialDate: e.target.value })} /></Field>
        <Field label={translate('Pieces for the karigar')}><input maxLength={5} placeholder={translate('e.g. 2')} value={form.pieces} onChange={(e) => set({ ...form, pieces: e.target.value })} /></Field>
        <Field label={translateWith('Karigar rate per piece ({0})', currencySymbol())}>
          <input inputMode="decimal" placeholder={translate('e.g. 250')} value={form.rate} onChange={(e) => set({ ...form, rate: e.target.value })} /></Field>
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('The pay is pieces times the rate, worked out online. It is not on the customer\'s bill.')}</div>
      <Problem text={problem} />
    </div>
  );
}

export function EventFields({ form, set, problem, booked }: { form: EventForm; set: (f: EventForm) => void; problem: string | null; booked: string | null }) {
  const cur = currencySymbol();
  return (
    <div className="job-section" data-event>
      <h3>{translate('Event')}</h3>
      <div className="tk-grid">
        <Field label={translate(form.deposit.trim() ? 'Hall or venue' : 'Venue')}>
          <input maxLength={200} placeholder={translate('e.g. Shubh Banquet Hall')} value={form.venue} onChange={(e) => set({ ...form, venue: e.target.value })} /></Field>
        <Field label={translate('Slot')}><select value={form.slot} onChange={(e) => set({ ...form, slot: e.target.value })}>
          <option value="">{translate('Not noted')}</option>{EVENT_SLOTS.map((s) => <option key={s.value} value={s.value}>{translate(s.label)}</option>)}</select></Field>
        <Field label={translate('Guests')}><input maxLength={7} placeholder={translate('e.g. 400')} value={form.guests} onChange={(e) => set({ ...form, guests: e.target.value })} /></Field>
        <Field label={translate('Rate')}><select value={form.basis} onChange={(e) => set({ ...form, basis: e.target.value })}>
          <option value="">{translate('Not given')}</option>{RATE_BASES.map((s) => <option key={s.value} value={s.value}>{translate(s.label)}</option>)}</select></Field>
        {form.basis && <Field label={translateWith('Rate ({0})', cur)}><input inputMode="decimal" placeholder={translate('e.g. 850')} value={form.rate} onChange={(e) => set({ ...form, rate: e.target.value })} /></Field>}
        {form.basis === 'DAY' && <Field label={translate('Days')}><input maxLength={2} placeholder="1" value={form.days} onChange={(e) => set({ ...form, days: e.target.value })} /></Field>}
        <Field label={translate('Balance due by')}><input type="date" value={form.balanceDueOn} onChange={(e) => set({ ...form, balanceDueOn: e.target.value })} /></Field>
        <Field label={translateWith('Security deposit asked ({0})', cur)}>
          <input inputMode="decimal" placeholder={translate('A hall: refundable, not part of the bill')} value={form.deposit} onChange={(e) => set({ ...form, deposit: e.target.value })} /></Field>
      </div>
      {form.basis && <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('The package value is worked out when you save and told as the estimate.')}</div>}
      <h3 style={{ marginTop: 10 }}>{translate('Advance in instalments')}</h3>
      {form.instalments.map((r, i) => (
        <div key={i} className="job-actions" style={{ marginBottom: 4 }}>
          <input type="date" aria-label={translate('Instalment day')} value={r.dueOn} onChange={(e) => set({ ...form, instalments: form.instalments.map((x, k) => (k === i ? { ...x, dueOn: e.target.value } : x)) })} />
          <input aria-label={translateWith('Amount ({0})', cur)} placeholder={translateWith('Amount ({0})', cur)} value={r.amount} style={{ width: 120 }}
            onChange={(e) => set({ ...form, instalments: form.instalments.map((x, k) => (k === i ? { ...x, amount: e.target.value } : x)) })} />
          <input aria-label={translate('Note')} placeholder={translate('Note')} maxLength={100} value={r.note}
            onChange={(e) => set({ ...form, instalments: form.instalments.map((x, k) => (k === i ? { ...x, note: e.target.value } : x)) })} />
          <button type="button" className="btn link" onClick={() => set({ ...form, instalments: form.instalments.filter((_, k) => k !== i) })}>{translate('Remove')}</button>
        </div>
      ))}
      <button type="button" className="btn" disabled={form.instalments.length >= 12} onClick={() => set({ ...form, instalments: [...form.instalments, { dueOn: '', amount: '', note: '' }] })}>{translate('+ Add an instalment')}</button>
      <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('Each advance you take is recorded on the job; the page lays it against these days.')}</div>
      <h3 style={{ marginTop: 10 }}>{translate('Vendor payments')}</h3>
      {form.vendors.map((r, i) => (
        <div key={i} className="job-actions" style={{ marginBottom: 4 }}>
          <input aria-label={translate('Vendor (caterer, decorator, sound…)')} placeholder={translate('Vendor (caterer, decorator, sound…)')} maxLength={80} value={r.vendor}
            onChange={(e) => set({ ...form, vendors: form.vendors.map((x, k) => (k === i ? { ...x, vendor: e.target.value } : x)) })} />
          <input aria-label={translate('For what')} placeholder={translate('For what')} maxLength={100} value={r.what}
            onChange={(e) => set({ ...form, vendors: form.vendors.map((x, k) => (k === i ? { ...x, what: e.target.value } : x)) })} />
          <input aria-label={translateWith('Charges ({0})', cur)} placeholder={translateWith('Charges ({0})', cur)} value={r.amount} style={{ width: 110 }}
            onChange={(e) => set({ ...form, vendors: form.vendors.map((x, k) => (k === i ? { ...x, amount: e.target.value } : x)) })} />
          <input aria-label={translateWith('Paid ({0})', cur)} placeholder={translateWith('Paid ({0})', cur)} value={r.paid} style={{ width: 110 }}
            onChange={(e) => set({ ...form, vendors: form.vendors.map((x, k) => (k === i ? { ...x, paid: e.target.value } : x)) })} />
          <button type="button" className="btn link" onClick={() => set({ ...form, vendors: form.vendors.filter((_, k) => k !== i) })}>{translate('Remove')}</button>
        </div>
      ))}
      <button type="button" className="btn" disabled={form.vendors.length >= 20} onClick={() => set({ ...form, vendors: [...form.vendors, { vendor: '', what: '', amount: '', paid: '' }] })}>{translate('+ Add a vendor')}</button>
      {booked && (
        <div className="notice" role="alert" style={{ marginTop: 8 }}>
          <div>{booked}</div>
          <label className="row" style={{ gap: 6, marginTop: 6 }}><input type="checkbox" checked={form.allowDoubleBooking}
            onChange={(e) => set({ ...form, allowDoubleBooking: e.target.checked })} />{translate('Book it anyway')}</label>
        </div>
      )}
      <Problem text={problem} />
    </div>
  );
}

export function PrintJobFields({ form, set, problem }: { form: PrintForm; set: (f: PrintForm) => void; problem: string | null }) {
  const box = (label: string, key: keyof Omit<PrintForm, 'proofs'>, max: number, placeholder: string) => (
    <Field label={label}><input maxLength={max} placeholder={placeholder} value={form[key]} onChange={(e) => set({ ...form, [key]: e.target.value })} /></Field>
  );
  return (
    <div className="job-section" data-print>
      <h3>{translate('Print job')}</h3>
      <div className="tk-grid">
        {box(translate('Size'), 'sizeText', 40, translate('e.g. A4 folded, 12 x 18 in'))}
        {box(translate('Paper'), 'paperKind', 40, translate('e.g. Art paper, maplitho'))}
        {box(translate('Paper weight (GSM)'), 'gsm', 4, translate('e.g. 130'))}
        {box(translate('Colours (front + back)'), 'colours', 12, '4+0')}
        {box(translate('Quantity (copies)'), 'qty', 9, translate('e.g. 5000'))}
        {box(translate('Plates'), 'plates', 4, translate('e.g. 8'))}
        {box(translateWith('Plates and setup charge ({0})', currencySymbol()), 'setup', 12, translate('e.g. 1200'))}
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('Told to the customer. Add it as a line when you make the bill.')}</div>
      <h3 style={{ marginTop: 10 }}>{translate('Proofs')}</h3>
      {form.proofs.map((p, i) => (
        <div key={i} className="job-actions" style={{ marginBottom: 4 }}>
          <span>{translateWith('Proof {0}', i + 1)}</span>
          <select aria-label={translateWith('Proof {0}', i + 1)} value={p.state} onChange={(e) => set({ ...form, proofs: form.proofs.map((x, k) => (k === i ? { ...x, state: e.target.value } : x)) })}>
            {PROOF_STATES.map((s) => <option key={s.value} value={s.value}>{translate(s.label)}</option>)}</select>
          <input type="date" value={p.on} onChange={(e) => set({ ...form, proofs: form.proofs.map((x, k) => (k === i ? { ...x, on: e.target.value } : x)) })} />
          <input maxLength={120} placeholder={translate('Note')} value={p.note} onChange={(e) => set({ ...form, proofs: form.proofs.map((x, k) => (k === i ? { ...x, note: e.target.value } : x)) })} />
          <button type="button" className="btn link" onClick={() => set({ ...form, proofs: form.proofs.filter((_, k) => k !== i) })}>{translate('Remove')}</button>
        </div>
      ))}
      <button type="button" className="btn" disabled={form.proofs.length >= 12} onClick={() => set({ ...form, proofs: [...form.proofs, { state: 'SENT', on: istDay(), note: '' }] })}>{translate('+ Add a proof')}</button>
      <Problem text={problem} />
    </div>
  );
}

export function MaterialsSection({ rows, set, problem }: { rows: MaterialRow[]; set: (r: MaterialRow[]) => void; problem: string | null }) {
  return (
    <div className="job-section" data-materials>
      <h3>{translate('Paper and ink used')}</h3>
      <div className="muted" style={{ fontSize: 12, marginBottom: 6 }}>{translate('Taken out of your stock when you save. It is not billed — put what the customer pays for in Parts & labour.')}</div>
      {rows.map((r, i) => (
        <div key={i} className="job-actions" style={{ marginBottom: 4 }}>
          <span style={{ minWidth: 160 }}>{r.name}</span>
          <input aria-label={translateWith('{0} value', r.name)} inputMode="decimal" value={r.quantity} style={{ width: 100 }}
            onChange={(e) => set(rows.map((x, k) => (k === i ? { ...x, quantity: e.target.value } : x)))} />
          <button type="button" className="btn link" onClick={() => set(rows.filter((_, k) => k !== i))}>{translate('Remove')}</button>
        </div>
      ))}
      <div style={{ maxWidth: 360 }}>
        <ItemPicker id="job-material" placeholder={translate('Add paper or ink…')} onPick={(p) => set([...rows, { productId: p.id, name: p.name, quantity: '' }])} />
      </div>
      <Problem text={problem} />
    </div>
  );
}
