// Vehicle history: every bill and job of one vehicle number.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { StatusPill } from '../../billing/editor/layout';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { useOnline } from '../../shell/state/hooks';
import type { Route } from '../../shell/frame/route';
import { vehicleHistory } from './api';
import { canLookUp, kmText, lineText, makeModel, regNoTyped, REG_NO_MAX, type VehicleHistory } from './garageRules';

const dayOf = (v: string | null | undefined) => (v ? v.slice(0, 10) : '');

export function VehicleHistoryView({ regNo, go, onSignedOut }: { regNo?: string; go: (r: Route) => void; onSignedOut?: () => void }) {
  const online = useOnline();
  const [text, setText] = useState(() => regNoTyped(regNo ?? ''));
  const [asked, setAsked] = useState(() => (canLookUp(regNo ?? '') ? regNoTyped(regNo ?? '').trim() : ''));
  // A number handed in later by the route is looked up the same way.
  useEffect(() => {
    const r = regNoTyped(regNo ?? '');
    if (!r.trim()) return;
    setText(r);
    if (canLookUp(r)) setAsked(r.trim());
  }, [regNo]);
  const show = () => { if (canLookUp(text)) setAsked(text.trim()); };
  return (
    <div data-vehicle-history="">
      <div className="row gr-wrap gr-lookup">
        <label className="field"><span className="field-label">{translate('Vehicle no.')}</span>
          <input value={text} maxLength={REG_NO_MAX} placeholder={translate('e.g. GJ01AB1234')} aria-describedby="gr-regno-hint"
            onChange={(e) => setText(regNoTyped(e.target.value))} onKeyDown={(e) => { if (e.key === 'Enter') show(); }} /></label>
        <button type="button" className="btn primary" disabled={!canLookUp(text)} onClick={show}>{translate('Show')}</button>
      </div>
      <div id="gr-regno-hint" className="muted gr-hint">{translate('Type the number with or without spaces. Every bill and job of that vehicle is shown.')}</div>
      {!online ? <div className="notice gr-gap-top" role="status">{translate('Service due and vehicle history need the internet. Connect and this screen fills in.')}</div>
        : asked && <HistoryResult regNo={asked} go={go} onSignedOut={onSignedOut} />}
    </div>
  );
}

function HistoryResult({ regNo, go, onSignedOut }: { regNo: string; go: (r: Route) => void; onSignedOut?: () => void }) {
  const load = useLoad(() => vehicleHistory(regNo), [regNo], onSignedOut);
  if (!load.data) return load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <>{load.slow && <SlowBanner />}<SkeletonRows count={4} /></>;
  return <HistoryCards h={load.data} go={go} />;
}

function HistoryCards({ h, go }: { h: VehicleHistory; go: (r: Route) => void }) {
  const mm = makeModel(h.make, h.model);
  return (
    <div className="gr-gap-top">
      <div className="card gr-card">
        <div className="gr-regno" data-history-regno="">{h.regNo}</div>
        <div className="muted">{mm || translate('Make and model are not on any bill yet.')}</div>
      </div>
      <div className="card gr-card">
        <div className="gr-block-title">{translate('Bills')}</div>
        {h.bills.length === 0 ? <div className="muted">{translate('No bills for this vehicle yet')}</div> : (
          <div className="gr-scroll">
            <table className="table gr-table" data-history-bills="">
              <thead><tr><th>{translate('Bill')}</th><th>{translate('Customer')}</th><th>{translate('Km reading')}</th><th>{translate('Job card no.')}</th>
                <th>{translate('What was done')}</th><th className="num">{translate('Total')}</th></tr></thead>
              <tbody>{h.bills.map((b) => (
                <tr key={b.id}>
                  <td><button type="button" className="btn link" onClick={() => go({ name: 'invoice', id: b.id })}>{b.invoiceNumber || translate('Draft invoice')}</button>
                    <div className="muted gr-hint">{dayOf(b.invoiceDate)}</div></td>
                  <td>{b.customerName || '—'}</td>
                  <td>{typeof b.kmReading === 'number' ? kmText(b.kmReading) : '—'}</td>
                  <td>{b.jobCardNo || '—'}</td>
                  <td>{b.lines.map((l, i) => <div key={i}>{lineText(l)}</div>)}
                    {b.nextServiceDate && <div className="muted gr-hint">{translateWith('Next service on {0}', b.nextServiceDate)}</div>}</td>
                  <td className="num">{formatMoney(b.totalPaise)}
                    {(b.balanceDuePaise ?? 0) > 0 && <div className="muted gr-hint">{translateWith('Still to pay {0}', formatMoney(b.balanceDuePaise ?? 0))}</div>}</td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        )}
      </div>
      <div className="card gr-card">
        <div className="gr-block-title">{translate('Job orders')}</div>
        {h.jobs.length === 0 ? <div className="muted">{translate('No jobs for this vehicle yet')}</div> : (
          <div className="gr-scroll">
            <table className="table gr-table" data-history-jobs="">
              <thead><tr><th>{translate('Job')}</th><th>{translate('What is wrong')}</th><th>{translate('Delivered on')}</th><th>{translate('Status')}</th></tr></thead>
              <tbody>{h.jobs.map((j) => {
                const open = () => go({ name: 'jobOrders', id: j.id });
                return (
                  <tr key={j.id} className="gr-click" tabIndex={0} onClick={open} onKeyDown={(e) => { if (e.key === 'Enter') open(); }}>
                    <td>{j.number || '—'}<div className="muted gr-hint">{dayOf(j.receivedAt)}</div></td>
                    <td>{j.problem || '—'}</td>
                    <td>{dayOf(j.deliveredAt) || '—'}</td>
                    <td>{j.status ? <StatusPill status={j.status} /> : '—'}</td>
                  </tr>
                );
              })}</tbody>
            </table>
          </div>
        )}
      </div>
    </div>
  );
}
