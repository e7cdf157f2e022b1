// The list page every ticket desk shows: heading, intro, the intake button, the offline notice, a
// card with the status filters and the search (sent 300 ms after the last key), and the rows.
import { useEffect, useState, type ReactNode } from 'react';
import { ListTabs } from '../../billing/editor/layout';
import { EmptyState, type EmptyStateProps } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import type { LoadState } from '../../shell/state/useLoad';
import { OfflineNotice } from '../desk/OfflineNotice';

export const SEARCH_AFTER_MS = 300;

/** The search text as it stood 300 ms after the last key. */
export function useSettledText(text: string, ms = SEARCH_AFTER_MS): string {
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const t = setTimeout(() => setSettled(text), ms);
    return () => clearTimeout(t);
  }, [text, ms]);
  return settled;
}

export interface TicketListProps<F extends string, R> {
  title: string; intro: string; newLabel: string; onNew: () => void; offlineWhat: string;
  filters: ReadonlyArray<{ value: F; label: string }>; filter: F; onFilter: (f: F) => void;
  searchLabel: string; searchPlaceholder: string; search: string; onSearch: (t: string) => void;
  load: LoadState<R[]>; head: ReadonlyArray<ReactNode>; cells: (r: R) => ReadonlyArray<ReactNode>; rowKey: (r: R) => string; onOpen: (r: R) => void;
  empty: EmptyStateProps; nothingHere: string;
  /** A card of figures above the list. */
  summary?: ReactNode;
  /** Columns from this one on hold figures, set to the right. */
  rightFrom?: number;
  tableAttrs?: Record<string, string>;
  rowAttrs?: (r: R) => Record<string, string>;
}

export function TicketList<F extends string, R>(p: TicketListProps<F, R>) {
  const rows = p.load.data;
  const bare = p.filter === p.filters[0]?.value && !p.search.trim();
  const align = (i: number): 'left' | 'right' => (p.rightFrom !== undefined && i >= p.rightFrom ? 'right' : 'left');
  return (
    <div className="tk-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{p.title}</h2>
          <div className="muted" style={{ maxWidth: 720 }}>{p.intro}</div>
        </div>
        <button type="button" className="btn primary" onClick={p.onNew}>{p.newLabel}</button>
      </div>
      <OfflineNotice what={p.offlineWhat} />
      {p.summary}
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs options={p.filters} value={p.filter} onChange={p.onFilter} />
          <input type="search" aria-label={p.searchLabel} placeholder={p.searchPlaceholder} value={p.search}
            onChange={(e) => p.onSearch(e.target.value)} style={{ flex: '0 1 320px', minWidth: 0 }} />
        </div>
        {p.load.slow && !rows && <SlowBanner />}
        {rows ? (rows.length === 0 ? (bare ? <EmptyState {...p.empty} /> : <div className="muted">{p.nothingHere}</div>) : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 12.5 }} {...p.tableAttrs}>
              <thead><tr>{p.head.map((h, i) => <th key={i} style={{ textAlign: align(i) }}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={p.rowKey(r)} className="tk-row" tabIndex={0} onClick={() => p.onOpen(r)}
                    onKeyDown={(e) => { if (e.key === 'Enter') p.onOpen(r); }} {...p.rowAttrs?.(r)}>
                    {p.cells(r).map((c, i) => <td key={i} style={align(i) === 'right' ? { textAlign: 'right' } : undefined}>{c}</td>)}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )) : p.load.error ? <ErrorCard error={p.load.cause} onRetry={p.load.reload} /> : <SkeletonRows count={5} />}
      </div>
    </div>
  );
}
