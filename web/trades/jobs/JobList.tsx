// The job list: tabs (the board for a workshop, karigar pay for a tailor), the search sent 300 ms
// after the last key, and one row per job opening its page.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { ListTabs } from '../../billing/editor/layout';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { formatMoney, istDay } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { OnlineDocsNotice } from '../../sales/kit';
import { useTrade } from '../useTrade';
import { useSettledText } from '../tickets/TicketList';
import { getBoard, getKarigarPay, listJobs } from './api';
import { isJobLate, jobLabelsFor, nearDueGroups, stageLabel, STATUS_LABELS, STATUS_PILL, type JobListItem } from './jobRules';

// The item example already begins with "e.g.", which the sample line says once.
const withoutEg = (text: string) => text.replace(/^(e\.g\.|जैसे|જેમ કે)\s*/, '');
const dayOf = (iso: string | null | undefined) => (iso ? istDay(iso) : '—');

export function JobList({ open, tab: startTab }: { open: (r: Partial<Route>) => void; tab?: string }) {
  const trade = useTrade();
  const labels = jobLabelsFor(trade.trade);
  const tabs = [
    ...(trade.trade === 'automobile' ? ['board'] : []), 'working', 'READY', 'DELIVERED', 'CANCELLED', 'all', ...(trade.trade === 'garments' ? ['karigar'] : []),
  ];
  const [tab, setTab] = useState(startTab && tabs.includes(startTab) ? startTab : 'working');
  const [search, setSearch] = useState('');
  const asked = useSettledText(search);
  const listed = tab !== 'board' && tab !== 'karigar';
  const load = useLoad(() => (listed ? listJobs(tab, asked) : Promise.resolve(null)), [tab, asked, listed]);
  const [counts, setCounts] = useState<Record<string, number> | null>(null);
  if (load.data?.openCounts && load.data.openCounts !== counts) setCounts(load.data.openCounts as Record<string, number>);
  const today = istDay();
  const lateUntilDelivered = trade.prefOn('job.lateUntilDelivered');
  const label = (t: string) => {
    if (t === 'board') return translate('Board');
    if (t === 'working') return counts ? translateWith('Open ({0})', (counts.RECEIVED ?? 0) + (counts.IN_PROGRESS ?? 0)) : translate('Open');
    if (t === 'READY') return counts ? translateWith('Ready ({0})', counts.READY ?? 0) : translate('Ready');
    if (t === 'all') return translate('All');
    if (t === 'karigar') return translate('Karigar pay');
    return translate(STATUS_LABELS[t as 'DELIVERED' | 'CANCELLED']);
  };
  const rows = load.data?.items ?? null;
  return (
    <div className="tk-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{translate(labels.title)}</h2>
          <div className="muted" style={{ maxWidth: 720 }}>{translate(labels.line)}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => open({ mode: 'new' })}>{translate('+ New job')}</button>
      </div>
      <OnlineDocsNotice noun={translate('Job orders')} />
      {trade.trade === 'other' && <JobsNearDueNotice open={open} />}
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs options={tabs.map((t) => ({ value: t, label: label(t) }))} value={tab} onChange={setTab} />
          {listed && (
            <input type="search" aria-label={translate('Search jobs')} value={search} onChange={(e) => setSearch(e.target.value)}
              placeholder={translateWith('Job no., customer, {0} or {1}', translate(labels.item).toLowerCase(), translate(labels.serial))}
              style={{ flex: '0 1 320px', minWidth: 0 }} />
          )}
        </div>
        {tab === 'board' ? <BoardView open={open} />
          : tab === 'karigar' ? <KarigarPayView />
            : rows ? (rows.length === 0 ? (tab === 'working' && !asked.trim() ? (
              <EmptyState glyph="🔧" title={translate('No open jobs')}
                body={translate('When a customer leaves something to repair, write it down here: what they left, what is wrong and when it will be ready. When the work is done, make the bill from it.')}
                example={translateWith('e.g. {0} · {1}', withoutEg(translate(labels.itemExample)), translate('screen broken, does not charge'))}
                cta={translate('+ New job')} onCta={() => open({ mode: 'new' })} />
            ) : <div className="muted">{asked.trim() ? translateWith('No job matches "{0}".', asked.trim()) : translate('No jobs here.')}</div>) : (
              <div className="tk-scroll">
                <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-jobs>
                  <thead><tr>
                    <th>{translate('Job')}</th><th>{translate('Customer')}</th><th>{translate(labels.item)}</th><th>{translate('Promised by')}</th>
                    <th>{translate('Estimate')}</th><th>{translate('Status')}</th>
                  </tr></thead>
                  <tbody>
                    {rows.map((r: JobListItem) => (
                      <tr key={r.id} className="tk-row" tabIndex={0} onClick={() => open({ id: r.id })} onKeyDown={(e) => { if (e.key === 'Enter') open({ id: r.id }); }}>
                        <td><b>{r.number}</b><div className="muted" style={{ fontSize: 11.5 }}>{dayOf(r.receivedAt)}</div></td>
                        <td>{r.customerName ?? '—'}</td>
                        <td>{r.itemName}{r.serialNo && <div className="muted" style={{ fontSize: 11.5 }}>{r.serialNo}</div>}</td>
                        <td>{r.dueDate ?? '—'}{isJobLate(r.status, r.dueDate, today, lateUntilDelivered) && <> <span className="pill danger">{translate('Overdue')}</span></>}</td>
                        <td>{r.estimatePaise != null ? formatMoney(r.estimatePaise) : '—'}</td>
                        <td><span className={`pill ${STATUS_PILL[r.status]}`}>{translate(STATUS_LABELS[r.status])}</span></td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={5} />}
      </div>
    </div>
  );
}

function BoardView({ open }: { open: (r: Partial<Route>) => void }) {
  const board = useLoad(() => getBoard(), []);
  if (!board.data) return board.error ? <ErrorCard error={board.cause} onRetry={board.reload} /> : <SkeletonRows count={4} />;
  const groups = board.data.groups.filter((g) => g.count > 0);
  if (groups.length === 0) return <div className="muted">{translate('No open jobs.')}</div>;
  return (
    <div style={{ display: 'grid', gap: 12 }}>
      {groups.map((g) => (
        <div key={g.group}>
          <h3 style={{ fontSize: 14, margin: '0 0 6px' }}>{translateWith('{0} ({1})', translate(g.label), g.count)}</h3>
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <tbody>
              {g.items.map((r) => (
                <tr key={r.id} className="tk-row" tabIndex={0} onClick={() => open({ id: r.id })} onKeyDown={(e) => { if (e.key === 'Enter') open({ id: r.id }); }}>
                  <td><b>{r.number}</b></td><td>{r.customerName ?? '—'}</td><td>{r.itemName}{r.serialNo ? ` · ${r.serialNo}` : ''}</td>
                  <td>{stageLabel(r.stage)}</td><td>{r.dueDate ?? '—'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ))}
    </div>
  );
}

const daysBefore = (day: string, n: number) => new Date(Date.parse(`${day}T00:00:00Z`) - n * 86_400_000).toISOString().slice(0, 10);

function KarigarPayView() {
  const [from, setFrom] = useState(() => daysBefore(istDay(), 30));
  const [to, setTo] = useState(() => istDay());
  const report = useLoad(() => getKarigarPay(from, to), [from, to]);
  const r = report.data;
  return (
    <div>
      <div className="row" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 10 }}>
        <label className="tk-field"><span className="field-label">{translate('From')}</span><input type="date" value={from} onChange={(e) => setFrom(e.target.value)} /></label>
        <label className="tk-field"><span className="field-label">{translate('To')}</span><input type="date" value={to} onChange={(e) => setTo(e.target.value)} /></label>
      </div>
      {!r ? (report.error ? <ErrorCard error={report.cause} onRetry={report.reload} /> : <SkeletonRows count={3} />)
        : r.karigars.length === 0 ? <div className="muted">{translate('No delivered orders with karigar pay in these days.')}</div> : (
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr><th>{translate('Karigar')}</th><th>{translate('Orders')}</th><th>{translate('Pieces')}</th><th>{translate('Pay')}</th></tr></thead>
            <tbody>
              {r.karigars.map((k) => <tr key={k.karigar}><td>{k.karigar}</td><td>{k.orders}</td><td>{k.pieces}</td><td>{formatMoney(k.payPaise)}</td></tr>)}
              <tr><td><b>{translate('Total')}</b></td><td>{r.orders}</td><td /><td><b>{formatMoney(r.totalPaise)}</b></td></tr>
            </tbody>
          </table>
        )}
    </div>
  );
}

const NEAR_GROUPS = [
  { key: 'late', word: markText('Late'), colour: 'var(--vq-danger)' },
  { key: 'today', word: markText('Due today'), colour: 'var(--vq-warning)' },
  { key: 'tomorrow', word: markText('Due tomorrow'), colour: 'var(--text-secondary)' },
] as const;

/** Open jobs whose promised day has passed, is today or tomorrow; hidden until the desk opens again. */
function JobsNearDueNotice({ open }: { open: (r: Partial<Route>) => void }) {
  const [hidden, setHidden] = useState(false);
  const board = useLoad(() => getBoard(), []);
  if (hidden || !board.data) return null;
  const today = istDay();
  const tomorrow = new Date(Date.parse(`${today}T00:00:00Z`) + 86_400_000).toISOString().slice(0, 10);
  const groups = nearDueGroups(board.data.groups.flatMap((g) => g.items), today, tomorrow);
  if (!groups.late.length && !groups.today.length && !groups.tomorrow.length) return null;
  return (
    <div className="notice" role="status" data-near-due>
      <div className="between"><b>{translate('Jobs near their promised day')}</b>
        <button type="button" className="btn link" onClick={() => setHidden(true)}>{translate('Hide')}</button></div>
      {NEAR_GROUPS.filter((g) => groups[g.key].length > 0).map((g) => (
        <div key={g.key} style={{ marginTop: 6 }}>
          <span style={{ color: g.colour, fontWeight: 600 }}>{translateWith('{0} ({1})', translate(g.word), groups[g.key].length)}</span>{' '}
          {groups[g.key].slice(0, 6).map((j) => (
            <button key={j.id} type="button" className="btn link" onClick={() => open({ id: j.id })}>{[j.number, j.itemName, j.dueDate].join(' · ')}</button>
          ))}
        </div>
      ))}
    </div>
  );
}
