// A new arrival or a change of one: farmer, produce, bags, weights with the tare worked out, the
// vehicle and the quality notes. A double entry of the same farmer's lot on a day is asked about.
import { useEffect, useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { isQueuedPlaceholder } from '../../cloud/keep/keep';
import { get } from '../../cloud/localdb';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { ItemPicker } from '../../billing/editor/pickers';
import { OfflineNotice } from '../desk/OfflineNotice';
import { findDuplicateLot, isFarmProduceHsn, lotWeightProblem } from '../rules/mandi';
import { bagsOf, moistureOk, netFromTare, sampleCutOk, tareOf, tareProblem } from './lotRules';
import { FarmerPicker, type Farmer } from './FarmerPicker';
import { ARRIVALS, Head, errorText, type DeskProps } from './parts';
import type { MandiLot, MandiVehicle } from './types';

interface Produce { id: string; name: string; unit: string | null; hsn: string | null }
export interface ArrivalStart { farmer?: { id: string; name: string }; produce?: { id: string; name: string; unit?: string | null }; bags?: number | string; net?: string }

interface Form {
  farmer: Farmer | null; produce: Produce | null; day: string; bags: string; gross: string; tare: string; net: string;
  vehicleNo: string; vehicleId: string | null; driverName: string; driverPhone: string; moisture: string; sampleCut: string; grade: string; notes: string;
}

const NOT_ON_CLOUD = markText('This farmer is still waiting to reach the server. Save the lot once he is sent.');

function formOf(l: MandiLot | null, start: ArrivalStart | undefined): Form {
  if (l) {
    return {
      farmer: { id: l.contactId, name: l.farmerName ?? '' }, produce: { id: l.productId, name: l.produce ?? '', unit: l.unit ?? null, hsn: null },
      day: l.arrivalDate, bags: String(l.bags ?? ''), gross: l.grossQty ?? '', tare: l.tarePerBagGm ? String(l.tarePerBagGm) : '', net: l.netQty ?? '',
      vehicleNo: l.vehicleNo ?? '', vehicleId: l.vehicleId ?? null, driverName: l.driverName ?? '', driverPhone: l.driverPhone ?? '',
      moisture: l.moisturePct ?? '', sampleCut: l.sampleCut ?? '', grade: l.grade ?? '', notes: l.notes ?? '',
    };
  }
  return {
    farmer: start?.farmer ? { id: start.farmer.id, name: start.farmer.name } : null,
    produce: start?.produce ? { id: start.produce.id, name: start.produce.name, unit: start.produce.unit ?? null, hsn: null } : null,
    day: istDay(), bags: start?.bags !== undefined ? String(start.bags) : '', gross: '', tare: '', net: start?.net ?? '',
    vehicleNo: '', vehicleId: null, driverName: '', driverPhone: '', moisture: '', sampleCut: '', grade: '', notes: '',
  };
}

function Row({ label, hint, bad, children, req }: { label: string; hint?: ReactNode; bad?: boolean; req?: boolean; children: ReactNode }) {
  return (
    <label className="field">
      <span>{label}{req && <span aria-hidden="true"> *</span>}</span>
      {children}
      {hint && <span className={bad ? 'error' : 'muted'} style={{ fontSize: 11.5 }}>{hint}</span>}
    </label>
  );
}

export function ArrivalForm({ editId, start, go, onSignedOut }: DeskProps & { editId?: string; start?: ArrivalStart }) {
  // Wrapped, so a new arrival (no lot to read) counts as loaded.
  const lot = useLoad(async () => ({ lot: editId ? (await tradeCalls.getMandiLot(editId)) as MandiLot : null }), [editId], onSignedOut);
  const back = () => go(editId ? { name: 'mandi', id: editId } : { name: 'mandi' });
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(ARRIVALS)} />
      <Loaded load={lot}>{({ lot: l }) => (l && l.canEdit === false
        ? <div className="notice">{translate('Part of this lot is sold: it can no longer be changed (cancel the sales first).')}</div>
        : <ArrivalFields lot={l} start={start} go={go} onCancel={back} />)}</Loaded>
    </div>
  );
}

function ArrivalFields({ lot, start, go, onCancel }: { lot: MandiLot | null; start?: ArrivalStart; go: DeskProps['go']; onCancel: () => void }) {
  const [f, setF] = useState<Form>(() => formOf(lot, start));
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [twin, setTwin] = useState<MandiLot | null>(null);
  const [anyway, setAnyway] = useState(false);
  const [vehicles, setVehicles] = useState<MandiVehicle[]>([]);
  useEffect(() => {
    tradeCalls.listMandiVehicles().then((r) => setVehicles(itemsOf<MandiVehicle>(r).filter((v) => v.isActive !== false))).catch(() => setVehicles([]));
  }, []);
  const set = <K extends keyof Form>(k: K, v: Form[K]) => { setF((o) => ({ ...o, [k]: v })); setTwin(null); setAnyway(false); };
  const unit = f.produce?.unit?.trim() || null;
  const produceBad = f.produce && f.produce.hsn !== null && !isFarmProduceHsn(f.produce.hsn)
    ? translateWith('{0} (HSN {1}) is not farm produce: pick the produce the farmer brought.', f.produce.name, f.produce.hsn) : null;
  const noUnit = f.produce && !unit ? translateWith('Give {0} a unit (KGS or QTL) first: the lot is weighed and sold in it.', f.produce.name) : null;

  const tareBad = tareProblem(f.tare, f.bags, f.gross, unit);
  const worked = netFromTare(f.tare, f.bags, f.gross, unit);
  const net = worked ? worked.net : f.net;
  const bagsNum = bagsOf(f.bags);
  const weightBad = net.trim() || f.gross.trim() ? lotWeightProblem(net, f.gross.trim() || null, f.bags.trim() ? (Number.isNaN(bagsNum) ? f.bags : bagsNum) : null) : null;
  const moistureBad = !moistureOk(f.moisture);
  const cutBad = !sampleCutOk(f.sampleCut, net);
  const canSave = !!f.farmer && !!f.produce && !!unit && !produceBad && net.trim() !== '' && !weightBad && !!f.day && !moistureBad && !cutBad && !tareBad;

  const payload = (): Record<string, unknown> => {
    const p: Record<string, unknown> = {
      contactId: f.farmer!.id, productId: f.produce!.id, bags: Number.isNaN(bagsNum) ? 0 : bagsNum, netQty: net.trim(),
      moisturePct: f.moisture.trim(), sampleCut: f.sampleCut.trim(), grade: f.grade.trim(), tarePerBagGm: tareOf(f.tare) || 0,
      driverName: f.driverName.trim(), driverPhone: f.driverPhone.trim(),
    };
    if (!lot) p.arrivalDate = f.day;
    if (f.gross.trim()) p.grossQty = f.gross.trim();
    if (f.vehicleNo.trim()) p.vehicleNo = f.vehicleNo.trim().toUpperCase();
    if (f.notes.trim()) p.notes = f.notes.trim();
    if (f.vehicleId) p.vehicleId = f.vehicleId;
    return p;
  };

  const save = async () => {
    if (!canSave || busy) return;
    setBusy(true); setErr(null);
    try {
      let farmer = f.farmer!;
      if (farmer.local) {
        // A farmer made on this computer goes out under his cloud id once the sync has sent him.
        const row = await get('contacts', farmer.id);
        if (!row?.serverId) { setErr(translate(NOT_ON_CLOUD)); return; }
        farmer = { id: row.serverId, name: farmer.name };
        setF((o) => ({ ...o, farmer }));
      }
      const body: Record<string, unknown> = { ...payload(), contactId: farmer.id };
      if (!lot && !anyway) {
        let found: MandiLot | null = null;
        try {
          const same = itemsOf<MandiLot>(await tradeCalls.listMandiLots({ day: f.day, contactId: farmer.id }));
          found = findDuplicateLot(same, { contactId: farmer.id, productId: f.produce!.id, bags: body.bags as number, netQty: net }) as MandiLot | null;
        } catch { found = null; }
        if (found) { setTwin(found); return; }
      }
      const saved = (lot ? await tradeCalls.updateMandiLot(lot.id, body) : await tradeCalls.createMandiLot(body)) as { id?: string };
      if (!lot && isQueuedPlaceholder(saved)) go({ name: 'mandi' });
      else go({ name: 'mandi', id: lot?.id ?? String(saved.id) });
    } catch (e) {
      setErr(errorText(e, 'Could not save the lot'));
    } finally { setBusy(false); }
  };

  const inUnit = (withUnit: string, without: string) => (unit ? translateWith(withUnit, unit) : translate(without));
  return (
    <form className="mandi-arrival" onSubmit={(e) => { e.preventDefault(); void save(); }}>
      <Head title={lot ? translateWith('Edit lot {0}', lot.lotNo) : translate('New arrival')}
        right={<button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>} />
      {err && <div className="error" role="alert" style={{ marginBottom: 10 }}>{err}</div>}
      {twin && (
        <div className="notice" role="alert" style={{ marginBottom: 10 }}>
          {translateWith('{0} of this farmer already has the same produce, bags and weight on this day. Is this the same lot entered twice?', translateWith('Lot {0}', twin.lotNo))}
          <div className="row" style={{ gap: 8, marginTop: 8 }}>
            <button type="button" className="btn" onClick={() => go({ name: 'mandi', id: twin.id })}>{translate('Open that lot')}</button>
            <button type="button" className="btn primary" onClick={() => { setTwin(null); setAnyway(true); }}>{translate('Save it anyway')}</button>
          </div>
        </div>
      )}
      <div className="card" style={{ padding: '16px 18px', borderRadius: 14 }}>
        <div className="mandi-grid" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(220px, 1fr))', gap: 12 }}>
          <div className="field"><span>{translate('Farmer')} *</span><FarmerPicker value={f.farmer} onPick={(v) => set('farmer', v)} autoFocus={!lot} /></div>
          <div className="field"><span>{translate('Produce')} *</span>
            {f.produce ? (
              <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                <span className="pill neutral">{f.produce.name}</span>
                <span className="muted" style={{ fontSize: 11.5 }}>{unit ? translateWith('weighed and sold in {0}', unit) : translate('no unit')}</span>
                {!lot && <button type="button" className="btn link" onClick={() => set('produce', null)}>{translate('Change')}</button>}
              </div>
            ) : (
              <ItemPicker id="mandi-produce" label={translate('Produce')} placeholder={translate('Wheat, onion, cotton…')} forSale={false}
                accept={(p) => isFarmProduceHsn(p.hsnCode ?? null)}
                onPick={(p) => set('produce', { id: p.id, name: p.name, unit: p.product.unit ?? null, hsn: p.product.hsnCode ?? null })} />
            )}
            {(produceBad || noUnit) && <span className="error" style={{ fontSize: 11.5 }}>{produceBad ?? noUnit}</span>}
          </div>
          <Row label={translate('Arrival day')} hint={lot ? translate('The arrival day of a lot cannot change.') : null}>
            <input type="date" value={f.day} disabled={!!lot} onChange={(e) => set('day', e.target.value)} /></Row>
          <Row label={translate('Bags')}><input name="bags" inputMode="numeric" placeholder="0" value={f.bags} onChange={(e) => set('bags', e.target.value)} /></Row>
          <Row label={translate('Gross weight')} hint={inUnit('In {0}, with the bags (optional)', 'With the bags (optional)')}>
            <input name="gross" inputMode="decimal" value={f.gross} onChange={(e) => set('gross', e.target.value)} /></Row>
          <Row label={translate('Tare per bag (grams)')} bad={!!tareBad}
            hint={tareBad ?? (worked ? translateWith('Bags weigh {0} {1}: the net is worked out for you', worked.bardana, unit ?? '') : translate('Optional: the empty bag (bardana) weight, taken off the gross'))}>
            <input name="tare" inputMode="numeric" value={f.tare} onChange={(e) => set('tare', e.target.value)} /></Row>
          <Row label={translate('Net weight')} req bad={!!weightBad} hint={weightBad ?? inUnit('In {0}: what is sold at the auction', 'What is sold at the auction')}>
            <input name="net" inputMode="decimal" value={net} readOnly={!!worked} onChange={(e) => set('net', e.target.value)} /></Row>
          <Row label={translate('Vehicle no.')}>
            <div className="row" style={{ gap: 6 }}>
              <input name="vehicleNo" maxLength={20} value={f.vehicleNo} style={{ flex: 1, minWidth: 0 }}
                onChange={(e) => setF((o) => ({ ...o, vehicleNo: e.target.value, vehicleId: null }))} />
              {vehicles.length > 0 && (
                <select aria-label={translate('From the list…')} value={f.vehicleId ?? ''} onChange={(e) => {
                  const v = vehicles.find((x) => x.id === e.target.value);
                  if (v) setF((o) => ({ ...o, vehicleId: v.id, vehicleNo: v.vehicleNo, driverName: v.driverName ?? '', driverPhone: v.driverPhone ?? '' }));
                }}>
                  <option value="">{translate('From the list…')}</option>
                  {vehicles.map((v) => <option key={v.id} value={v.id}>{v.driverName ? `${v.vehicleNo} · ${v.driverName}` : v.vehicleNo}</option>)}
                </select>
              )}
            </div>
          </Row>
          <Row label={translate('Driver')}><input maxLength={60} value={f.driverName} onChange={(e) => set('driverName', e.target.value)} /></Row>
          <Row label={translate('Driver phone')}><input type="tel" maxLength={15} value={f.driverPhone} onChange={(e) => set('driverPhone', e.target.value)} /></Row>
          <Row label={translate('Moisture (%)')} bad={moistureBad} hint={moistureBad ? translate('A percent from 0 to 100, like 12.5') : translate('Optional')}>
            <input inputMode="decimal" value={f.moisture} onChange={(e) => set('moisture', e.target.value)} /></Row>
          <Row label={translate('Sample cut (kasar)')} bad={cutBad} hint={cutBad ? translate('Not more than the net weight, up to 3 places') : inUnit('In {0}, optional', 'Optional')}>
            <input inputMode="decimal" value={f.sampleCut} onChange={(e) => set('sampleCut', e.target.value)} /></Row>
          <Row label={translate('Grade')} hint={translate('Optional, like A or FAQ')}><input maxLength={20} value={f.grade} onChange={(e) => set('grade', e.target.value)} /></Row>
        </div>
        <label className="field" style={{ marginTop: 12 }}>{translate('Notes')}
          <textarea rows={2} maxLength={500} value={f.notes} onChange={(e) => set('notes', e.target.value)} /></label>
        <div className="row" style={{ gap: 8, marginTop: 14 }}>
          <button type="submit" className="btn primary" disabled={!canSave || busy}>{busy ? translate('Saving…') : translate('Save lot')}</button>
        </div>
      </div>
    </form>
  );
}
