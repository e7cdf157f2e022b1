// Card, the loaded-data wrapper and the plain table that desks share.
import type { ReactNode } from 'react';
import type { LoadState } from '../state/useLoad';
import { ErrorCard } from '../state/ErrorCard';
import { SkeletonRows } from '../state/Skeleton';

export function Card({ title, right, children }: { title?: ReactNode; right?: ReactNode; children?: ReactNode }) {
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14, marginBottom: 16 }}>
      {(title || right) && (
        <div className="between" style={{ marginBottom: 10, gap: 10, flexWrap: 'wrap' }}>
          {title ? <div style={{ fontSize: 14.5, fontWeight: 600 }}>{title}</div> : <span />}
          {right}
        </div>
      )}
      {children}
    </div>
  );
}

/** Data first: a failed reload keeps showing what was loaded before. */
export function Loaded<T>({ load, children }: { load: LoadState<T>; children: (data: T) => ReactNode }) {
  if (load.data !== null && load.data !== undefined) return <>{children(load.data)}</>;
  if (load.error) return <ErrorCard error={load.cause} onRetry={load.reload} />;
  return <SkeletonRows count={4} />;
}

export function Table({ head, rows }: { head: ReadonlyArray<ReactNode>; rows: ReadonlyArray<ReadonlyArray<ReactNode>> }) {
  return (
    <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
      <thead>
        <tr>{head.map((h, i) => <th key={i} style={{ textAlign: 'left' }}>{h}</th>)}</tr>
      </thead>
      <tbody>
        {rows.map((row, r) => <tr key={r}>{row.map((c, i) => <td key={i}>{c}</td>)}</tr>)}
      </tbody>
    </table>
  );
}
