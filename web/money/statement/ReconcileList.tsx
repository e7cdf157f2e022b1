// The bank's lines against the books: what each line is matched with, the cloud's suggestions,
// and "confirm all" for the sure ones, one request after another.
import { useCallback, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { Loaded } from '../../shell/kit/Card';
import { actionErrorText } from '../../shell/kit/useAction';
import { SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { getReconciliation, matchStatementLine } from './api';
import { RECONCILE_STATUSES, summaryText, sureLines } from './reconcile';
import { ReconcileLine } from './ReconcileLine';
import type { ReconcileStatus, ReconciliationView } from './types';

type Progress = { done: number; total: number };

export function confirmAllLabel(count: number, progress: Progress | null): string {
  if (!progress) return translateWith('Confirm all sure matches ({0})', count);
  if (progress.done === 0) return translate('Confirming…');
  return translateWith('{0} of {1} confirmed', progress.done, progress.total);
}

export function ReconcileList({ accountId, onChanged, onSignedOut }: {
  accountId: string;
  onChanged: () => void;
  onSignedOut?: () => void;
}) {
  const [status, setStatus] = useState<ReconcileStatus>('unmatched');
  const load = useLoad(() => getReconciliation(accountId, status), [accountId, status], onSignedOut);
  const [busyLines, setBusyLines] = useState<ReadonlySet<string>>(new Set());
  const [errors, setErrors] = useState<Readonly<Record<string, string>>>({});
  const [progress, setProgress] = useState<Progress | null>(null);
  const [allError, setAllError] = useState<string | null>(null);

  const reloadAll = useCallback(() => { load.reload(); onChanged(); }, [load.reload, onChanged]); // eslint-disable-line react-hooks/exhaustive-deps

  /** One line's action: its buttons are off meanwhile; a failure stays in its error line and changes nothing. */
  const act = useCallback(async (lineId: string, fn: () => Promise<unknown>): Promise<boolean> => {
    setBusyLines((s) => new Set(s).add(lineId));
    setErrors((e) => { const { [lineId]: _gone, ...rest } = e; return rest; });
    try {
      await fn();
      reloadAll();
      return true;
    } catch (e) {
      setErrors((all) => ({ ...all, [lineId]: actionErrorText(e) }));
      return false;
    } finally {
      setBusyLines((s) => { const next = new Set(s); next.delete(lineId); return next; });
    }
  }, [reloadAll]);

  const view = load.data;
  const sure = view ? sureLines(view.lines ?? []) : [];
  const acting = busyLines.size > 0 || progress !== null;

  const confirmAll = async () => {
    const lines = sure;
    setAllError(null);
    setProgress({ done: 0, total: lines.length });
    try {
      for (let i = 0; i < lines.length; i += 1) {
        await matchStatementLine(accountId, lines[i].id, lines[i].suggestion?.entries ?? []);
        setProgress({ done: i + 1, total: lines.length });
      }
    } catch (e) {
      setAllError(actionErrorText(e));
    } finally {
      setProgress(null);
      reloadAll();
    }
  };

  return (
    <div className="statement-reconcile" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 10, minWidth: 0 }}>
      <div className="between" style={{ marginBottom: 0, alignItems: 'center', gap: 10, flexWrap: 'wrap' }}>
        <div className="row" style={{ gap: 10, flexWrap: 'wrap', minWidth: 0 }}>
          <select aria-label={translate('Bank lines to show')} style={{ width: 'auto' }} value={status} onChange={(e) => setStatus(e.target.value as ReconcileStatus)}>
            {RECONCILE_STATUSES.map(([value, label]) => <option key={value} value={value}>{translate(label)}</option>)}
          </select>
          <span className="muted" style={{ fontSize: 12.5 }} data-testid="reconcile-summary">{summaryText(view)}</span>
        </div>
        <button type="button" className="btn primary" disabled={sure.length === 0 || acting} onClick={() => { void confirmAll(); }}>
          {confirmAllLabel(sure.length, progress)}
        </button>
      </div>
      {allError && <div className="error" role="alert">{allError}</div>}
      {load.slow && <SlowBanner />}
      {load.error && view && <div className="error" role="alert">{load.error}</div>}
      <Loaded load={load}>
        {(v: ReconciliationView) => (v.lines ?? []).length === 0 ? (
          <div className="muted" style={{ padding: '14px 4px' }}>
            {status === 'unmatched' ? translate('Every bank line is matched or ignored.') : translate('No bank lines here yet. Import a bank statement first.')}
          </div>
        ) : (
          <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 8 }}>
            {v.lines.map((line) => (
              <ReconcileLine key={line.id} accountId={accountId} line={line} unmatchedBook={v.unmatchedBook ?? []}
                busy={busyLines.has(line.id) || progress !== null} error={errors[line.id] ?? null} act={act}
                onPosted={reloadAll} onSignedOut={onSignedOut} />
            ))}
          </div>
        )}
      </Loaded>
    </div>
  );
}
