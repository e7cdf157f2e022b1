// The one open action of the e-invoice desk: cancel an IRN, raise an e-way bill, change its vehicle,
// extend it or cancel it. Each form's button stays off until the form may be sent.
import { useEffect, useRef, useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { GST_STATES } from '../../billing/settings';
import {
  cancelBody, einvoiceApi, extendBody, raiseBody, vehicleBody, EWAY_VALUE_LIMIT_PAISE, EWB_CANCEL_REASONS, EWB_EXTEND_REASONS,
  IRN_CANCEL_REASONS, VEHICLE_CHANGE_REASONS, type EInvoiceRow, type TransportMode,
} from './einvoiceRules';

export type PanelAsk = { kind: 'cancelIrn' | 'raise' | 'vehicle' | 'extend' | 'cancelEway'; row: EInvoiceRow };

type Props = { ask: PanelAsk; sample: boolean; busy: boolean; error: string | null; onSend: (fn: () => Promise<unknown>) => void; onClose: () => void };

const DOC_LABELS: Record<Exclude<TransportMode, 'ROAD'>, string> = { RAIL: markText('RR number'), AIR: markText('Airway bill number'),
  SHIP: markText('Bill of lading number') };
const MODES: ReadonlyArray<readonly [TransportMode, string]> = [['ROAD', markText('Road')], ['RAIL', markText('Rail')], ['AIR', markText('Air')],
  ['SHIP', markText('Ship')]];

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return <label style={{ display: 'grid', gap: 3, fontSize: 12.5 }}><span>{label}</span>{children}</label>;
}

function Reasons({ table, value, onChange }: { table: ReadonlyArray<readonly [number, string]>; value: number; onChange: (n: number) => void }) {
  return (
    <Field label={translate('Reason')}>
      <select value={value} onChange={(e) => onChange(Number(e.target.value))}>
        {table.map(([code, label]) => <option key={code} value={code}>{translate(label)}</option>)}
      </select>
    </Field>
  );
}

const Remark = ({ value, onChange, label = markText('Remark') }: { value: string; onChange: (t: string) => void; label?: string }) => (
  <Field label={translate(label)}><input value={value} maxLength={200} onChange={(e) => onChange(e.target.value)} /></Field>
);

export function EinvActionPanel({ ask, sample, busy, error, onSend, onClose }: Props) {
  const box = useRef<HTMLElement>(null);
  // Opened from a row far down the table: bring the form into sight.
  useEffect(() => { box.current?.scrollIntoView?.({ block: 'nearest' }); }, [ask]);
  const { row } = ask;
  const e = row.ewayBill;
  const number = row.invoiceNumber ?? translate('— draft —');
  const [reason, setReason] = useState(1);
  const [remark, setRemark] = useState('');
  const [raise, setRaise] = useState({ distance: '', mode: 'ROAD' as TransportMode, vehicle: '', docNumber: '', docDate: '', transporterId: '', transporterName: '', anyway: false });
  const [vehicle, setVehicle] = useState('');
  const [place, setPlace] = useState('');
  const [moving, setMoving] = useState(true);
  const [state, setState] = useState('');
  const [pin, setPin] = useState('');
  const [km, setKm] = useState('');
  const road = (e?.transportMode ?? 'ROAD') === 'ROAD';

  let title: string;
  let send: (() => Promise<unknown>) | null = null;
  let yes: string;
  let form: React.ReactNode;
  switch (ask.kind) {
    case 'cancelIrn': {
      title = translateWith('Cancel the {0}IRN on {1}?', sample ? translate('sample ') : '', number);
      const b = cancelBody(reason, remark);
      if (b) send = () => einvoiceApi.cancelIrn(row.invoiceId, b);
      yes = markText('Cancel it');
      form = <><Reasons table={IRN_CANCEL_REASONS} value={reason} onChange={setReason} /><Remark value={remark} onChange={setRemark} /></>;
      break;
    }
    case 'cancelEway': {
      title = translateWith('Cancel e-way bill {0}?', e?.ewbNumber ?? '');
      const b = cancelBody(reason, remark);
      if (b && e) send = () => einvoiceApi.cancelEway(e.id, b);
      yes = markText('Cancel it');
      form = <><Reasons table={EWB_CANCEL_REASONS} value={reason} onChange={setReason} /><Remark value={remark} onChange={setRemark} /></>;
      break;
    }
    case 'vehicle': {
      title = translateWith('Change the vehicle on {0}', e?.ewbNumber ?? '');
      const b = vehicleBody({ reason, vehicle, place, remark });
      if (b && e) send = () => einvoiceApi.vehicle(e.id, b);
      yes = markText('Change vehicle');
      form = (
        <>
          <Reasons table={VEHICLE_CHANGE_REASONS} value={reason} onChange={setReason} />
          <Field label={translate('New vehicle number')}><input value={vehicle} placeholder="GJ01AB1234" onChange={(ev) => setVehicle(ev.target.value)} /></Field>
          <Field label={translate('Where the goods are now')}><input value={place} placeholder={translate('Ahmedabad')} onChange={(ev) => setPlace(ev.target.value)} /></Field>
          {reason === 3 && <Remark label={markText('What happened')} value={remark} onChange={setRemark} />}
        </>
      );
      break;
    }
    case 'extend': {
      title = translateWith('Extend e-way bill {0}', e?.ewbNumber ?? '');
      const b = extendBody({ moving, vehicle, place, state, pin, km, reason, remark }, road);
      if (b && e) send = () => einvoiceApi.extend(e.id, b);
      yes = markText('Extend');
      form = (
        <>
          <div className="muted" style={{ fontSize: 12, gridColumn: '1 / -1' }}>{translate('Allowed from 8 hours before to 8 hours after the bill runs out. The portal sets the new date.')}</div>
          <Field label={translate('The goods are')}>
            <select value={moving ? 'M' : 'T'} onChange={(ev) => setMoving(ev.target.value === 'M')}>
              <option value="M">{translate('Still moving')}</option><option value="T">{translate('Parked / in a godown')}</option>
            </select>
          </Field>
          {moving && road && <Field label={translate('Vehicle number')}><input value={vehicle} placeholder="GJ01AB1234" onChange={(ev) => setVehicle(ev.target.value)} /></Field>}
          <Field label={translate('Where the goods are now')}><input value={place} maxLength={50} placeholder={translate('Ahmedabad')} onChange={(ev) => setPlace(ev.target.value)} /></Field>
          <Field label={translate('State')}>
            <select value={state} onChange={(ev) => setState(ev.target.value)}>
              <option value="">{translate('Pick…')}</option>
              {GST_STATES.map(([code, name]) => <option key={code} value={code}>{`${name} (${code})`}</option>)}
            </select>
          </Field>
          <Field label={translate('PIN code')}><input value={pin} inputMode="numeric" maxLength={6} onChange={(ev) => setPin(ev.target.value.replace(/\D/g, ''))} /></Field>
          <Field label={translate('Km still to go')}><input value={km} inputMode="numeric" maxLength={4} onChange={(ev) => setKm(ev.target.value.replace(/\D/g, ''))} /></Field>
          <Reasons table={EWB_EXTEND_REASONS} value={reason} onChange={setReason} />
          <Remark value={remark} onChange={setRemark} />
        </>
      );
      break;
    }
    default: {
      title = translateWith('{0} for {1}', translate(sample ? 'Sample e-way bill' : 'E-way bill'), number);
      const b = raiseBody(raise, row.totalPaise);
      if (b) send = () => einvoiceApi.raise(row.invoiceId, b);
      yes = sample ? markText('Show the sample e-way bill') : markText('Raise e-way bill');
      const set = (patch: Partial<typeof raise>) => setRaise((r) => ({ ...r, ...patch }));
      form = (
        <>
          <Field label={translate('Distance (km)')}><input value={raise.distance} inputMode="numeric" maxLength={4} placeholder="120"
            onChange={(ev) => set({ distance: ev.target.value.replace(/\D/g, '') })} /></Field>
          <Field label={translate('Goes by')}>
            <select value={raise.mode} onChange={(ev) => set({ mode: ev.target.value as TransportMode })}>
              {MODES.map(([m, label]) => <option key={m} value={m}>{translate(label)}</option>)}
            </select>
          </Field>
          {raise.mode === 'ROAD' ? (
            <Field label={translate('Vehicle number')}>
              <input value={raise.vehicle} placeholder="GJ01AB1234" onChange={(ev) => set({ vehicle: ev.target.value })} />
              <span className="muted" style={{ fontSize: 11 }}>{translate('Not known yet? Leave it and give the transporter\'s ID below — they add the vehicle later.')}</span>
            </Field>
          ) : (
            <>
              <Field label={translate(DOC_LABELS[raise.mode])}><input value={raise.docNumber} maxLength={15} onChange={(ev) => set({ docNumber: ev.target.value })} /></Field>
              <Field label={translate('Its date')}><input type="date" value={raise.docDate} onChange={(ev) => set({ docDate: ev.target.value })} /></Field>
            </>
          )}
          <Field label={translate('Transporter ID (optional)')}><input value={raise.transporterId} maxLength={15} placeholder={translate('15-character GSTIN / TRANSIN')}
            onChange={(ev) => set({ transporterId: ev.target.value })} /></Field>
          <Field label={translate('Transporter name (optional)')}><input value={raise.transporterName} onChange={(ev) => set({ transporterName: ev.target.value })} /></Field>
          {row.totalPaise <= EWAY_VALUE_LIMIT_PAISE && (
            <label className="row" style={{ gap: 8, alignItems: 'flex-start', fontSize: 12.5, gridColumn: '1 / -1' }}>
              <input type="checkbox" role="switch" checked={raise.anyway} onChange={(ev) => set({ anyway: ev.target.checked })} />
              <span>{translateWith('This bill is {0} — an e-way bill is required only above ₹50,000. Raise one anyway (some goods need one whatever their value).', formatMoney(row.totalPaise))}</span>
            </label>
          )}
        </>
      );
    }
  }
  const explain = sample ? markText('Nothing is sent to the government — this is a sample, not registered with the IRP. It shows exactly what the real step asks for and what it gives back.')
    : ask.kind === 'cancelIrn' ? markText('Cancelling tells the IRP this invoice is void. It is allowed only within 24 hours of the IRN.')
      : ask.kind === 'cancelEway' ? markText('An e-way bill can be cancelled only within 24 hours, and only if the goods have not been checked on the way.')
        : markText('This is filed on the e-way bill portal.');
  return (
    <section ref={box} className="card" aria-label={title} style={{ padding: '14px 18px', marginBottom: 12, borderRadius: 14 }}>
      <b>{title}</b>
      <div className="muted" style={{ fontSize: 12.5, margin: '4px 0 10px' }}>{translate(explain)}</div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 10 }}>{form}</div>
      <div className="row" style={{ gap: 8, marginTop: 12 }}>
        <button type="button" className="btn" disabled={busy} onClick={onClose}>{translate('Not now')}</button>
        <button type="button" className="btn primary" disabled={busy || !send} onClick={() => send && onSend(send)}>{busy ? translate('Working…') : translate(yes)}</button>
      </div>
      {error && <div role="alert" style={{ color: 'var(--danger)', fontSize: 12.5, marginTop: 8 }}>{error}</div>}
    </section>
  );
}
