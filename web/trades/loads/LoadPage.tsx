// One load: its facts, lines and totals, the loading list, the dispatch that makes the challan, and the cancel.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { saveFile } from '../../cloud/desktop';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { Loaded } from '../../shell/kit/Card';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { failureText } from '../tickets/ticketRules';
import { qtyWithUnit } from '../factory/factoryBits';
import { bpsText, LOAD_KINDS, type LoadKind } from './mfgSections';
import { loadFileName, loadTotalsText, packingText, STATUS_WORDS, type TruckLoad } from './loadRules';
import { cancelLoad, dispatchLoad, getLoad, loadPdf } from './api';

function Facts({ l }: { l: TruckLoad }) {
  const chemicals = l.kind === 'CHEMICALS';
  const line = [l.loadedOn, l.truckNo && `${translate('Truck')} ${l.truckNo}`, l.driverName,
    l.challanNumber && `${translate('Challan')} ${l.challanNumber}`, l.ewayBillNumber && `${translate('E-way bill')} ${l.ewayBillNumber}`]
    .filter(Boolean).join(' · ');
  const papers = chemicals
    ? [l.certificateNo && `${translate('Test certificate')} ${l.certificateNo}`, l.safetySheetRef && `${translate('Safety sheet')} ${l.safetySheetRef}`]
      .filter(Boolean).join(' · ')
    : '';
  return (
    <div className="stack" style={{ gap: 4 }}>
      <div data-load-facts>{line}</div>
      {papers && <div>{papers}</div>}
      {l.hazardNote && <div style={{ color: 'var(--vq-danger)' }} data-hazard>{translate('Hazardous goods')}: {l.hazardNote}</div>}
      {l.brokerName && (
        <div data-broker>
          {translate('Broker / agent')}: {l.brokerName} · {bpsText(l.brokerBps ?? 0)}%
          {typeof l.commissionPaise === 'number' ? ` = ${formatMoney(l.commissionPaise)}` : ` (${translate('give the rates to see the commission')})`}
          {l.brokerPaidOn && ` · ${translate('paid on')} ${l.brokerPaidOn}`}
        </div>
      )}
    </div>
  );
}

export function LoadPage({ id, kind, open }: { id: string; kind: LoadKind; open: (r: Partial<Route>) => void }) {
  const online = useOnline();
  const [tick, setTick] = useState(0);
  const load = useLoad(() => getLoad(id), [id, tick]);
  const act = useAction({ after: () => setTick((t) => t + 1), describe: (e) => failureText(e) });
  const [fileError, setFileError] = useState<string | null>(null);
  const back = <button type="button" className="btn" onClick={() => open({})}>{translate('Back to the loads')}</button>;

  const cancel = (l: TruckLoad) => {
    const asked = window.prompt(l.status === 'DISPATCHED'
      ? translate('Why is this load cancelled? The challan is cancelled and the stock comes back.')
      : translate('Why is this load cancelled?'));
    const reason = (asked ?? '').trim();
    if (reason) void act.run(() => cancelLoad(l.id, reason));
  };
  const download = async (l: TruckLoad) => {
    setFileError(null);
    try { await saveFile(await loadPdf(l.id), loadFileName(l.number)); } catch (e) { setFileError(failureText(e)); }
  };

  return (
    <div className="tk-desk" data-load-page>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{translate(LOAD_KINDS[kind].title)}</h2>{back}
      </div>
      <OfflineNotice what={translate(LOAD_KINDS[kind].title)} serverFigures />
      <Loaded load={load}>
        {(l: TruckLoad) => {
          const chemicals = l.kind === 'CHEMICALS';
          const head = chemicals
            ? [translate('Item'), translate('Batch'), translate('Quantity'), translate('Packing'), translate('Value')]
            : [translate('Item'), translate('Shade'), translate('Calibre'), translate('Grade'), translate('Quantity'), translate('Packing'), translate('Value')];
          return (
            <div className="card tk-card">
              <h3 style={{ margin: '0 0 8px', fontWeight: 500 }}>{l.number} · {l.customerName} — <b data-status={l.status} style={{ fontWeight: 700 }}>{translate(STATUS_WORDS[l.status] ?? l.status)}</b></h3>
              <Facts l={l} />
              {l.status === 'CANCELLED' && <div className="error" style={{ marginTop: 8 }}>{translate('Cancelled')}: {l.cancelReason}</div>}
              <div className="tk-scroll" style={{ marginTop: 12 }}>
                <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                  <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
                  <tbody>
                    {l.lines.map((x, i) => (
                      <tr key={i}>
                        <td>{x.productName}</td>
                        {chemicals ? <td>{x.batchNo || '—'}</td> : <><td>{x.shade || '—'}</td><td>{x.calibre || '—'}</td><td>{x.grade || '—'}</td></>}
                        <td>{qtyWithUnit(x.quantity, x.unit)}</td>
                        <td>{packingText(x)}</td>
                        <td>{typeof x.valuePaise === 'number' ? formatMoney(x.valuePaise) : '—'}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
              <div style={{ marginTop: 8, fontWeight: 600 }} data-load-totals>{loadTotalsText(l.totals, l.kind)}</div>
              {(act.error || fileError) && <div className="error" role="alert" style={{ marginTop: 8 }}>{act.error ?? fileError}</div>}
              <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap' }}>
                <button type="button" className="btn" onClick={() => void download(l)}>{translate('Download the loading list (PDF)')}</button>
                {l.status === 'OPEN' && (
                  <button type="button" className="btn primary" disabled={!online || act.busy}
                    onClick={() => void act.run(() => dispatchLoad(l.id))}>{translate('Dispatch: make the delivery challan')}</button>
                )}
                {l.status !== 'CANCELLED' && (
                  <button type="button" className="btn danger" disabled={!online || act.busy} onClick={() => cancel(l)}>{translate('Cancel the load')}</button>
                )}
              </div>
            </div>
          );
        }}
      </Loaded>
    </div>
  );
}
