// Small pieces the views of the TDS and TCS tab share.
import type { ReactNode } from 'react';
import type { LoadState } from '../../shell/state/useLoad';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';

export const DANGER = 'var(--vq-danger)';

export function Figure({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div className="card kpi" data-testid={testId}>
      <div className="kpi-label">{label}</div>
      <div className="kpi-value">{value}</div>
    </div>
  );
}

/** The reply once there is one; before it skeleton rows (and the slow banner), or the error card with a retry. */
export function Loading<T>({ load, rows, children }: { load: LoadState<T>; rows: number; children: (data: T) => ReactNode }) {
  if (load.data !== null) return <>{children(load.data)}</>;
  if (load.error) return <ErrorCard error={load.cause} onRetry={load.reload} />;
  return <>{load.slow && <SlowBanner />}<SkeletonRows count={rows} /></>;
}
