// Truck-wise loading: each day's trucks with the loads they carried and what they carried in all.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';
import { istToday } from '../factory/factoryBits';
import { Field } from '../rentals/parts';
import type { LoadKind } from './mfgSections';
import { loadTotalsText } from './loadRules';
import { truckWise, type TruckRow } from './api';

export function TruckWise({ kind, open }: { kind: LoadKind; open: (r: Partial<Route>) => void }) {
  const [from, setFrom] = useState(istToday);
  const [to, setTo] = useState(istToday);
  const load = useLoad(() => truckWise(kind, from, to), [kind, from, to]);
  const head = [translate('Date'), translate('Truck'), translate('Driver'), translate('Loads'), translate('Packing')];
  return (
    <>
      <OfflineNotice what={translate('Truck-wise loading')} serverFigures />
      <div className="card tk-card" data-truck-wise>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 10 }}>
          <Field label={translate('From')}><input type="date" value={from} onChange={(e) => e.target.value && setFrom(e.target.value)} /></Field>
          <Field label={translate('To')}><input type="date" value={to} onChange={(e) => e.target.value && setTo(e.target.value)} /></Field>
        </div>
        {from > to && <div className="error" role="alert" style={{ marginBottom: 8 }}>{translate('The start date is after the end date.')}</div>}
        <Loaded load={load}>
          {(rows: TruckRow[]) => rows.length === 0 ? <div className="muted">{translate('No loads in these days.')}</div> : (
            <div className="tk-scroll">
              <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
                <tbody>
                  {rows.map((r) => (
                    <tr key={`${r.day}|${r.truckNo ?? ''}`} data-truck={r.truckNo ?? ''}>
                      <td>{r.day}</td>
                      <td>{r.truckNo || translate('No truck given')}</td>
                      <td>{r.driverName || '—'}</td>
                      <td>
                        <span className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
                          {r.loads.map((l) => (
                            <button key={l.id} type="button" className="btn link" onClick={() => open({ id: l.id })}>{l.number} ({l.customerName})</button>
                          ))}
                        </span>
                      </td>
                      <td>{loadTotalsText(r.totals, kind)}</td>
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
