// One lot: its figures, its tag, the actions the cloud allows now and its sales.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { OfflineNotice } from '../desk/OfflineNotice';
import { ARRIVALS, Head, LotPill, errorText, joinDot, qty, type DeskProps } from './parts';
import { LotTag } from './LotTag';
import { SellPanel } from './SellPanel';
import { LotSlipsPanel } from './LotSlipsPanel';
import { LotSalesTable } from './LotSalesTable';
import type { MandiLot } from './types';

type Ask = 'return' | 'cancel' | null;

export function LotPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const load = useLoad(async () => (await tradeCalls.getMandiLot(id)) as MandiLot, [id], onSignedOut);
  const [ask, setAsk] = useState<Ask>(null);
  const [reason, setReason] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [sold, setSold] = useState<string | null>(null);
  const act = async (what: 'return' | 'cancel') => {
    if (!reason.trim()) return;
    setBusy(true); setErr(null);
    try {
      if (what === 'return') await tradeCalls.returnMandiLot(id, { reason: reason.trim() });
      else await tradeCalls.cancelMandiLot(id, { reason: reason.trim() });
      setAsk(null); setReason('');
      load.reload();
    } catch (e) { setErr(errorText(e, 'Could not do that')); } finally { setBusy(false); }
  };
  return (
    <div className="mandi-desk">
      <OfflineNotice what={translate(ARRIVALS)} />
      <Loaded load={load}>{(l) => {
        const figures: [string, string][] = [
          [translate('Net weight'), qty(l.netQty, l.unit)], [translate('Sold'), qty(l.soldQty ?? '0', l.unit)], [translate('Left to sell'), qty(l.leftQty ?? l.netQty, l.unit)],
        ];
        if (l.moisturePct) figures.push([translate('Moisture (%)'), `${l.moisturePct}%`]);
        if (l.sampleCut) figures.push([translate('Sample cut (kasar)'), qty(l.sampleCut, l.unit)]);
        if (l.grade) figures.push([translate('Grade'), l.grade]);
        if (l.tarePerBagGm) figures.push([translate('Tare per bag'), `${l.tarePerBagGm} g`]);
        if (l.bardanaQty && l.tarePerBagGm) figures.push([translate('Bags weigh (bardana)'), qty(l.bardanaQty, l.unit)]);
        if (l.grossQty) figures.push([translate('Gross weight'), qty(l.grossQty, l.unit)]);
        figures.push([translate('Bags'), typeof l.bagsLeft === 'number' ? translateWith('{0} ({1} left)', l.bags, l.bagsLeft) : String(l.bags)]);
        figures.push([translate('Sale value'), l.sales ? formatMoney(l.saleValuePaise ?? 0) : '—']);
        figures.push([translate('Patti'), l.pattiNumber ?? '—']);
        return (
          <>
            <Head title={translateWith('Lot {0} · {1}', l.lotNo, l.produce ?? '')}
              sub={joinDot([l.arrivalDate, l.farmerName, l.farmerVillage, l.vehicleNo, l.driverName])}
              right={<><LotPill status={l.status} /><button type="button" className="btn" onClick={() => go({ name: 'mandi' })}>{translate('All arrivals')}</button></>} />
            {l.carriedFromLotId && <div className="notice" style={{ marginBottom: 10 }}>{translate('This lot is the unsold part of an earlier lot of this farmer.')}</div>}
            {l.returnedQty && <div className="notice" style={{ marginBottom: 10 }}>{translateWith('{0} {1} went back to the farmer unsold. {2}', l.returnedQty, l.unit ?? '', l.returnReason ?? '')}</div>}
            <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
              <dl className="mandi-figures" style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fill, minmax(160px, 1fr))', gap: '8px 16px', margin: 0 }}>
                {figures.map(([k, v]) => <div key={k}><dt className="muted" style={{ fontSize: 11.5 }}>{k}</dt><dd style={{ margin: 0, fontWeight: 600 }} data-figure={k}>{v}</dd></div>)}
              </dl>
              <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginTop: 14 }}>
                <button type="button" className="btn" onClick={() => go({ name: 'mandi', farmerId: l.contactId })}>{translate("Farmer's page")}</button>
                {l.canEdit && <button type="button" className="btn" onClick={() => go({ name: 'mandi', id: l.id, mode: 'edit' })}>{translate('Edit lot')}</button>}
                {l.pattiId && <button type="button" className="btn" onClick={() => go({ name: 'mandi', pattiId: l.pattiId! })}>{translate('Open the patti')}</button>}
                {l.canReturn && <button type="button" className="btn" onClick={() => setAsk('return')}>{translate('Return the unsold part to the farmer')}</button>}
                {l.canCancel && <button type="button" className="btn danger" onClick={() => setAsk('cancel')}>{translate('Cancel lot')}</button>}
              </div>
              {ask && (
                <div className="notice" role="alert" style={{ marginTop: 12 }}>
                  {ask === 'return' && <div>{translateWith('{0} {1} of this lot is still unsold. It goes back to the farmer; what was sold stays on the lot and its patti.', l.leftQty ?? '', l.unit ?? '')}</div>}
                  <label className="field" style={{ marginTop: 8 }}>{translate(ask === 'return' ? 'Why does it go back?' : 'Why is it cancelled?')}
                    <input autoFocus maxLength={300} value={reason} onChange={(e) => setReason(e.target.value)} /></label>
                  <div className="row" style={{ gap: 8, marginTop: 8 }}>
                    <button type="button" className={`btn ${ask === 'cancel' ? 'danger' : 'primary'}`} disabled={busy || !reason.trim()} onClick={() => void act(ask)}>
                      {translate(ask === 'return' ? 'Yes, send it back' : 'Cancel lot')}</button>
                    <button type="button" className="btn" onClick={() => setAsk(null)}>{translate('Not yet')}</button>
                  </div>
                </div>
              )}
              {err && <div className="error" role="alert" style={{ marginTop: 8 }}>{err}</div>}
            </div>
            {l.canSell && <SellPanel key={`${l.leftQty}-${l.sales}`} lot={l} onSold={(t) => { setSold(t); load.reload(); }} />}
            {sold && <div className="notice" role="status" data-sale-said="" style={{ marginBottom: 14 }}>{sold}</div>}
            <div className="card" style={{ padding: '14px 16px', borderRadius: 14, marginBottom: 14 }}>
              <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Sales of this lot')}</div>
              {l.sales ? <div className="muted" style={{ fontSize: 12.5, marginBottom: 8 }}>{translateWith('{0} sales · {1}', l.sales, formatMoney(l.saleValuePaise ?? 0))}</div> : null}
              <LotSalesTable sales={l.salesList ?? []} go={go} onChanged={load.reload} />
            </div>
            <LotTag lot={l} />
            <LotSlipsPanel lot={l} onChanged={load.reload} />
          </>
        );
      }}</Loaded>
    </div>
  );
}
