// The vehicles that bring produce, with their drivers: added, changed, taken off the list and put back.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { errorText, joinDot } from './parts';
import type { MandiVehicle } from './types';

type Draft = { id: string | null; vehicleNo: string; driverName: string; driverPhone: string };

export function VehiclesPanel() {
  const load = useLoad(async () => itemsOf<MandiVehicle>(await tradeCalls.listMandiVehicles({ all: 'true' })), []);
  const [draft, setDraft] = useState<Draft | null>(null);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const send = async (id: string | null, body: Record<string, unknown>) => {
    setBusy(true); setErr(null);
    try {
      if (id) await tradeCalls.updateMandiVehicle(id, body); else await tradeCalls.createMandiVehicle(body);
      setDraft(null);
      load.reload();
    } catch (e) { setErr(errorText(e, 'Could not save the vehicle')); } finally { setBusy(false); }
  };
  const fields = (d: Draft) => ({ vehicleNo: d.vehicleNo.trim().toUpperCase(), driverName: d.driverName.trim(), driverPhone: d.driverPhone.trim() });
  return (
    <div className="card mandi-vehicles" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
      <div className="between" style={{ marginBottom: 8 }}>
        <div style={{ fontWeight: 600 }}>{translate('Vehicles & drivers')}</div>
        <button type="button" className="btn" onClick={() => setDraft({ id: null, vehicleNo: '', driverName: '', driverPhone: '' })}>{translate('+ Add a vehicle')}</button>
      </div>
      {draft && (
        <form className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 10 }}
          onSubmit={(e) => { e.preventDefault(); if (draft.vehicleNo.trim().length >= 4) void send(draft.id, fields(draft)); }}>
          <label className="field">{translate('Vehicle no.')}<input autoFocus maxLength={20} value={draft.vehicleNo} onChange={(e) => setDraft({ ...draft, vehicleNo: e.target.value })} /></label>
          <label className="field">{translate('Driver')}<input maxLength={60} value={draft.driverName} onChange={(e) => setDraft({ ...draft, driverName: e.target.value })} /></label>
          <label className="field">{translate('Driver phone')}<input type="tel" maxLength={15} value={draft.driverPhone} onChange={(e) => setDraft({ ...draft, driverPhone: e.target.value })} /></label>
          <button type="submit" className="btn primary" disabled={busy || draft.vehicleNo.trim().length < 4}>{translate('Save vehicle')}</button>
          <button type="button" className="btn" onClick={() => setDraft(null)}>{translate('Not yet')}</button>
        </form>
      )}
      {err && <div className="error" role="alert">{err}</div>}
      <Loaded load={load}>{(rows) => rows.length === 0
        ? <div className="muted" style={{ fontSize: 12.5 }}>{translate('No vehicles yet. Add the ones that bring produce, then pick them when a lot arrives.')}</div>
        : (
          <div style={{ display: 'grid', gap: 6 }}>
            {rows.map((v) => (
              <div key={v.id} className="between" style={{ gap: 8, opacity: v.isActive ? 1 : 0.55, flexWrap: 'wrap' }}>
                <span><b>{v.vehicleNo}</b> <span className="muted">{joinDot([v.driverName, v.driverPhone]) || '—'}</span></span>
                <span className="row" style={{ gap: 6 }}>
                  <button type="button" className="btn" onClick={() => setDraft({ id: v.id, vehicleNo: v.vehicleNo, driverName: v.driverName ?? '', driverPhone: v.driverPhone ?? '' })}>{translate('Edit')}</button>
                  <button type="button" className="btn" disabled={busy}
                    onClick={() => void send(v.id, { vehicleNo: v.vehicleNo, driverName: v.driverName ?? '', driverPhone: v.driverPhone ?? '', isActive: !v.isActive })}>
                    {translate(v.isActive ? 'Take off the list' : 'Put back on the list')}</button>
                </span>
              </div>
            ))}
          </div>
        )}</Loaded>
    </div>
  );
}
