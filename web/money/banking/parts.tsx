// Small pieces the desk's cards and forms share.
import { cloneElement, useId, type ReactElement } from 'react';
import { translate } from '../../i18n/translate';
import { useEscape } from '../../shell/kit/escape';

export const DANGER = 'var(--vq-danger)';
export const SUCCESS = 'var(--vq-success)';
export const ACCENT = 'var(--vq-accent)';

export function Figure({ label, value, note, color }: { label: string; value: string; note?: string; color?: string }) {
  return (
    <div className="card kpi bank-figure">
      <div className="kpi-label">{label}</div>
      <div className="kpi-value" style={{ color }}>{value}</div>
      {note && <div className="kpi-note">{note}</div>}
    </div>
  );
}

/** A question asked in place, with a yes button named after the action; Escape says no. */
export function Ask({ question, yes, busy, onYes, onNo }: { question: string; yes: string; busy?: boolean; onYes: () => void; onNo: () => void }) {
  useEscape(onNo, !busy);
  return (
    <div className="notice" role="alert">
      <div>{question}</div>
      <div className="row" style={{ marginTop: 8, flexWrap: 'wrap' }}>
        <button type="button" className="btn primary" disabled={busy} onClick={onYes}>{yes}</button>
        <button type="button" className="btn" disabled={busy} onClick={onNo}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}

export function ErrorLine({ error }: { error: string | null }) {
  return error ? <div className="error" role="alert" style={{ marginTop: 8 }}>{error}</div> : null;
}

/** A field with its label above and, when the value is wrong, the reason under it. */
export function Field({ label, fault, wide, children }: {
  label: string; fault?: string | null; wide?: boolean; children: ReactElement<{ id?: string; 'aria-invalid'?: boolean }>;
}) {
  const id = useId();
  return (
    <div className={`field${wide ? ' x-wide' : ''}`}>
      <label className="field-label" htmlFor={id}>{label}</label>
      {cloneElement(children, { id, 'aria-invalid': fault ? true : undefined })}
      {fault && <span className="bank-fault" role="alert">{fault}</span>}
    </div>
  );
}
