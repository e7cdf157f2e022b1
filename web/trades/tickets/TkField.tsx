// The pieces of a ticket desk's intake and pages: the intake's head, a labelled box, and the
// wide cell the customer picker sits in.
import type { ReactNode } from 'react';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';

export function TkField({ label, children }: { label: string; children: ReactNode }) {
  return <label className="tk-field"><span style={FIELD_LABEL_STYLE}>{label}</span>{children}</label>;
}

/** Two columns wide, as a plain block: in a column flex box the picker's flex basis would turn into a 320 px height. */
export function TkWide({ children }: { children: ReactNode }) {
  return <div style={{ gridColumn: 'span 2', minWidth: 0 }}>{children}</div>;
}

/** The intake's title with the way back to the list, the offline notice, the error line and what the list lacks. */
export function TkIntakeHead({ title, back, onBack, what, error, note }: {
  title: string; back: string; onBack: () => void; what: string; error: string | null; note?: string | null;
}) {
  return (
    <>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap' }}>
        <h2 style={{ margin: 0 }}>{title}</h2>
        <button type="button" className="btn" onClick={onBack}>{back}</button>
      </div>
      <OfflineNotice what={what} />
      {error && <div className="error" role="alert">{error}</div>}
      {note && <div className="muted">{note}</div>}
    </>
  );
}
