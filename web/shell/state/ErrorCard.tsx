// The error card: what happened in plain words, and "Try again" only where it can help.
import { ApiError } from '../../cloud/errors';
import { translate, translateWith } from '../../i18n/translate';
import { explainError } from './explain';
import { formatTime } from '../format';

export function errorStatusLine(error: unknown, at: Date | number | undefined): string {
  const time = formatTime(at ?? Date.now());
  if (!(error instanceof ApiError)) return `${translate('no reply')} · ${time}`;
  if (error.status >= 500) return `${translateWith('HTTP {0}', error.status)} · ${time}`;
  return time;
}

export function ErrorCard({ error, onRetry, at }: { error: unknown; onRetry?: () => void; at?: Date | number }) {
  const x = explainError(error);
  return (
    <div role="alert" className="card" style={{ padding: '20px 22px', borderRadius: 16,
      border: '1px solid color-mix(in srgb, var(--danger) 30%, transparent)', background: 'color-mix(in srgb, var(--danger) 5%, transparent)' }}>
      <div style={{ fontSize: 14.5, fontWeight: 600 }}>{translate(x.title)}</div>
      <div style={{ fontSize: 12.5, color: 'var(--text-secondary)', lineHeight: 1.6 }}>{translate(x.body)}</div>
      {x.hint && <div className="muted" style={{ fontSize: 11.5 }}>{translate(x.hint)}</div>}
      <div className="row" style={{ gap: 12, marginTop: 12, alignItems: 'center' }}>
        {x.retryable && onRetry && <button type="button" className="btn primary" onClick={onRetry}>{translate('Try again')}</button>}
        <span style={{ fontFamily: 'var(--font-mono, monospace)', fontSize: 11.5, color: 'var(--text-tertiary)' }}>{errorStatusLine(error, at)}</span>
      </div>
    </div>
  );
}
