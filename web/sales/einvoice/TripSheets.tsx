// Consolidated e-way bills: several live e-way bills on one truck travel on one trip sheet, and a
// new vehicle gives the trip a new sheet while the old one is kept as replaced.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { GST_STATES } from '../../billing/settings';
import { useLoad } from '../../shell/state/useLoad';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { ahead, einvoiceApi, isSample, normaliseVehicle, TRIP_CHANGE_REASONS, type EInvoiceRow, type TripSheet } from './einvoiceRules';
import { failureText } from './failureText';

/** Rows whose e-way bill is active and not run out. */
export const liveEways = (rows: readonly EInvoiceRow[], now: number) =>
  rows.filter((r) => r.ewayBill?.status === 'ACTIVE' && ahead(r.ewayBill.validUntil, now));

export function tripSheetBody(ids: readonly string[], vehicle: string, place: string, state: string) {
  const v = normaliseVehicle(vehicle);
  return ids.length >= 2 && v.length >= 6 && place.trim().length >= 3 && state ? { ewayBillIds: [...ids], vehicleNumber: v, fromPlace: place.trim(), fromStateCode: state } : null;
}

export function tripChangeBody(sheet: TripSheet, f: { vehicle: string; place: string; state: string; reason: number; remark: string }) {
  const v = normaliseVehicle(f.vehicle);
  if (v.length < 6 || v === normaliseVehicle(sheet.vehicleNumber ?? '') || f.place.trim().length < 3 || !f.state || f.remark.trim().length < 3) return null;
  return { vehicleNumber: v, fromPlace: f.place.trim(), fromStateCode: f.state, reasonCode: f.reason, remark: f.remark.trim() };
}

const label = { display: 'grid', gap: 3, fontSize: 12.5 } as const;

function StatePick({ value, onChange }: { value: string; onChange: (s: string) => void }) {
  return (
    <label style={label}>{translate('State')}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{translate('Pick…')}</option>
        {GST_STATES.map(([code, name]) => <option key={code} value={code}>{`${name} (${code})`}</option>)}
      </select>
    </label>
  );
}

function Buttons({ busy, ready, yes, onClose, onYes }: { busy: boolean; ready: boolean; yes: string; onClose: () => void; onYes: () => void }) {
  return (
    <div className="row" style={{ gap: 8, gridColumn: '1 / -1' }}>
      <button type="button" className="btn" disabled={busy} onClick={onClose}>{translate('Not now')}</button>
      <button type="button" className="btn primary" disabled={busy || !ready} onClick={onYes}>{busy ? translate('Working…') : yes}</button>
    </div>
  );
}

export function TripSheetsCard({ round, rows, now, onSignedOut }: { round: number; rows: readonly EInvoiceRow[]; now: number; onSignedOut?: () => void }) {
  const [again, setAgain] = useState(0);
  const sheets = useLoad(() => einvoiceApi.tripSheets(), [round, again], onSignedOut);
  const [form, setForm] = useState<'make' | TripSheet | null>(null);
  const [ticked, setTicked] = useState<ReadonlySet<string>>(new Set());
  const [vehicle, setVehicle] = useState('');
  const [place, setPlace] = useState('');
  const [state, setState] = useState('');
  const [reason, setReason] = useState(1);
  const [remark, setRemark] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const live = liveEways(rows, now);
  const list = sheets.data?.consolidated ?? [];
  const openForm = (f: 'make' | TripSheet) => {
    setForm(f); setTicked(new Set()); setVehicle(''); setPlace(''); setState(f === 'make' ? '' : f.fromStateCode ?? ''); setReason(1); setRemark(''); setError(null);
  };
  const send = async (fn: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try { await fn(); setForm(null); setAgain((n) => n + 1); } catch (e) { setError(failureText(e, markText('That was not accepted'))); } finally { setBusy(false); }
  };
  const make = tripSheetBody([...ticked], vehicle, place, state);
  const change = form && form !== 'make' ? tripChangeBody(form, { vehicle, place, state, reason, remark }) : null;
  return (
    <section className="card" aria-label={translate('Consolidated e-way bills')} style={{ padding: '14px 18px', borderRadius: 14, marginTop: 14 }}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div>
          <b>{translate('Consolidated e-way bills')}</b>
          <div className="muted" style={{ fontSize: 12 }}>{translate('Several bills on one truck travel on one trip sheet.')}</div>
        </div>
        <button type="button" className="btn" disabled={live.length < 2 || busy} title={live.length < 2 ? translate('Needs at least two live e-way bills') : undefined}
          onClick={() => openForm('make')}>{translate('Put bills on one vehicle')}</button>
      </div>
      {sheets.error && !sheets.data ? <div role="alert" style={{ color: 'var(--danger)', fontSize: 12 }}>{sheets.error || translate('Could not load trip sheets')}</div>
        : sheets.loading && !sheets.data ? <SkeletonRows count={2} />
        : list.length === 0 ? <div className="muted" style={{ fontSize: 12.5, marginTop: 6 }}>{translate('None yet.')}</div>
        : list.map((t) => (
          <div key={t.id} data-testid="trip-sheet" className="between" style={{ gap: 10, padding: '8px 0', borderTop: '1px solid var(--border)', flexWrap: 'wrap' }}>
            <div>
              <b style={{ fontFamily: 'var(--font-mono, monospace)', opacity: t.status === 'ACTIVE' ? 1 : 0.5 }}>{t.cewbNumber}</b>
              {t.status === 'SUPERSEDED' && <> <span className="pill neutral">{translate('Replaced')}</span></>}
              {isSample(t.mode) && <span className="muted" style={{ fontSize: 11 }}> {translate('sample — not registered with the IRP')}</span>}
              <div className="muted" style={{ fontSize: 12 }}>{translateWith('{0} · from {1} · {2} · {3} bills: {4}', t.vehicleNumber ?? '', t.fromPlace ?? '',
                t.generatedAt ? dateText(t.generatedAt) : '—', t.ewbNumbers?.length ?? 0, (t.ewbNumbers ?? []).join(', '))}</div>
            </div>
            {t.status === 'ACTIVE' && <button type="button" className="btn" disabled={busy} onClick={() => openForm(t)}>{translate('Change vehicle')}</button>}
          </div>
        ))}
      {form && (
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(200px, 1fr))', gap: 10, marginTop: 10 }}>
          {form === 'make' ? (
            <>
              <div style={{ gridColumn: '1 / -1', display: 'grid', gap: 4 }}>
                {live.map((r) => (
                  <label key={r.ewayBill!.id} className="row" style={{ gap: 6, fontSize: 12.5 }}>
                    <input type="checkbox" checked={ticked.has(r.ewayBill!.id)}
                      onChange={() => setTicked((s) => { const n = new Set(s); if (n.has(r.ewayBill!.id)) n.delete(r.ewayBill!.id); else n.add(r.ewayBill!.id); return n; })} />
                    {[r.ewayBill!.ewbNumber, r.invoiceNumber ?? '', r.buyerName || translate('Customer')].join(' · ')}
                  </label>
                ))}
                {live.some((r) => isSample(r.ewayBill!.mode)) && <div className="muted" style={{ fontSize: 12 }}>
                  {translate('Nothing is sent to the government — the trip-sheet number is a sample, not registered with the IRP.')}</div>}
              </div>
              <label style={label}>{translate('Vehicle number')}<input value={vehicle} placeholder="GJ01AB1234" onChange={(e) => setVehicle(e.target.value)} /></label>
              <label style={label}>{translate('Starting from')}<input value={place} maxLength={50} placeholder={translate('Ahmedabad')} onChange={(e) => setPlace(e.target.value)} /></label>
              <StatePick value={state} onChange={setState} />
              <Buttons busy={busy} ready={Boolean(make)} yes={translateWith('Make trip sheet ({0})', ticked.size)} onClose={() => setForm(null)}
                onYes={() => make && void send(() => einvoiceApi.makeTripSheet(make))} />
            </>
          ) : (
            <>
              <div className="muted" style={{ fontSize: 12, gridColumn: '1 / -1' }}>{translate('The portal gives the trip a new number; this one is kept as replaced. Every bill on it moves to the new vehicle.')}</div>
              <label style={label}>{translate('New vehicle number')}<input value={vehicle} placeholder="GJ01AB1234" onChange={(e) => setVehicle(e.target.value)} /></label>
              <label style={label}>{translate('Where the goods are now')}<input value={place} maxLength={50} placeholder={translate('Ahmedabad')} onChange={(e) => setPlace(e.target.value)} /></label>
              <StatePick value={state} onChange={setState} />
              <label style={label}>{translate('Reason')}
                <select value={reason} onChange={(e) => setReason(Number(e.target.value))}>
                  {TRIP_CHANGE_REASONS.map(([code, text]) => <option key={code} value={code}>{translate(text)}</option>)}
                </select>
              </label>
              <label style={label}>{translate('What happened')}<input value={remark} maxLength={200} onChange={(e) => setRemark(e.target.value)} /></label>
              <Buttons busy={busy} ready={Boolean(change)} yes={translate('Change vehicle')} onClose={() => setForm(null)}
                onYes={() => change && void send(() => einvoiceApi.changeTripVehicle(form.id, change))} />
            </>
          )}
        </div>
      )}
      {error && <div role="alert" style={{ color: 'var(--danger)', fontSize: 12.5, marginTop: 6 }}>{error}</div>}
    </section>
  );
}
