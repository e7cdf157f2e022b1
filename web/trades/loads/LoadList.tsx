// The loads of a kind (or the chemical loads with a hazardous-goods note), with the new-load form above them.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { LOAD_KINDS, type LoadKind } from './mfgSections';
import { loadTotalsText, STATUS_WORDS, type LoadRow } from './loadRules';
import { listLoads } from './api';
import { LoadFormCard } from './LoadFormCard';

export function LoadList({ kind, hazardous, open }: { kind: LoadKind; hazardous: boolean; open: (r: Partial<Route>) => void }) {
  const [tick, setTick] = useState(0);
  const load = useLoad(() => listLoads(kind, hazardous), [kind, hazardous, tick]);
  const head = [translate('Number'), translate('Date'), translate('Customer'), translate('Truck'), translate('Packing'),
    hazardous ? translate('Hazardous goods') : translate('Certificate'), translate('Status')];
  return (
    <>
      <OfflineNotice what={translate(LOAD_KINDS[kind].title)} serverFigures />
      {!hazardous && <LoadFormCard kind={kind} onSaved={(id) => { setTick((t) => t + 1); open({ id }); }} />}
      <div className="card tk-card" data-load-list>
        {hazardous && <h3 style={{ margin: '0 0 10px' }}>{translate('Hazardous goods register')}</h3>}
        <Loaded load={load}>
          {(rows: LoadRow[]) => rows.length === 0
            ? <div className="muted">{hazardous ? translate('No load with a hazardous-goods note yet.') : translate('No loads yet.')}</div>
            : (
              <div className="tk-scroll">
                <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                  <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
                  <tbody>
                    {rows.map((r) => (
                      <tr key={r.id} data-load-row={r.number}>
                        <td><button type="button" className="btn link" onClick={() => open({ id: r.id })}>{r.number}</button></td>
                        <td>{r.loadedOn}</td>
                        <td>{r.customerName}</td>
                        <td>{r.truckNo || '—'}</td>
                        <td>{loadTotalsText(r.totals, kind)}</td>
                        <td>{(hazardous ? r.hazardNote : r.certificateNo) || '—'}</td>
                        <td>{translate(STATUS_WORDS[r.status] ?? r.status)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
        </Loaded>
      </div>
    </>
  );
}
