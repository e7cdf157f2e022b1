// The list of job-work challans ("Open" or "All"), the counts of those not back in time or due
// soon, and the new-challan form above it when asked for.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';
import { listChallans } from './api';
import { ChallanForm } from './ChallanForm';
import { dayText, StatusText } from './parts';

export function ChallanList({ open }: { open: (r: Partial<Route>) => void }) {
  const [show, setShow] = useState<'open' | 'all'>('open');
  const [adding, setAdding] = useState(false);
  const load = useLoad(() => listChallans(show === 'open'), [show]);
  const page = load.data;
  const rows = page?.items;
  const heads = [translate('Number'), translate('Job worker / owner'), translate('Process'), translate('Date'), translate('Due'), translate('Still out'), translate('Status')];
  return (
    <>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <h2 style={{ margin: 0 }}>{translate('Job-work challans')}</h2>
        {!adding && <button type="button" className="btn primary" onClick={() => setAdding(true)}>{translate('New job-work challan')}</button>}
      </div>
      <OfflineNotice what={translate('Job-work challans')} serverFigures />
      {adding && <ChallanForm onSaved={(id) => { setAdding(false); open({ id }); }} onClose={() => setAdding(false)} />}
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs label={translate('Show')} value={show} onChange={setShow}
            options={[{ value: 'open', label: translate('Open') }, { value: 'all', label: translate('All') }]} />
        </div>
        {page && (page.overdueCount > 0 || page.dueSoonCount > 0) && (
          <div data-due-counts style={{ marginBottom: 8, ...(page.overdueCount > 0 ? { color: 'var(--vq-danger)', fontWeight: 600 } : {}) }}>
            {translateWith('{0} not back in time, {1} due within 30 days.', page.overdueCount, page.dueSoonCount)}
          </div>
        )}
        {rows ? (rows.length === 0 ? <div className="muted">{translate('No job-work challans yet.')}</div> : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-challans>
              <thead><tr>{heads.map((h) => <th key={h} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.id}>
                    <td><button type="button" className="btn link" onClick={() => open({ id: r.id })}>{r.number}</button></td>
                    <td>{r.workerName} ({(r.direction === 'OUT' ? translate('out') : translate('in'))})</td>
                    <td>{r.process || '—'}</td>
                    <td>{dayText(r.sentOn)}</td>
                    <td>{dayText(r.dueOn)}</td>
                    <td>{r.stillOut}</td>
                    <td><StatusText c={r} /></td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={4} />}
      </div>
    </>
  );
}
