// What the factory screens share: a labelled field, the failure line of an action, and the questions
// a cancellation asks.
import type { ReactNode } from 'react';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';

export { failureText } from '../tickets/ticketRules';

export function Field({ label, children, wide = false }: { label: string; children: ReactNode; wide?: boolean }) {
  return (
    <label className="tk-field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </label>
  );
}

/** A picker or other group that is not one input: a heading over it, without a label element. */
export function Group({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="tk-field">
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </div>
  );
}

export function Failure({ text }: { text: string | null }) {
  return text ? <div className="error" role="alert" style={{ marginBottom: 8 }}>{text}</div> : null;
}

/** The typed reason, or null when the question was declined or answered with nothing. */
export function askReason(question: string): string | null {
  const answer = (window.prompt(question) ?? '').trim();
  return answer || null;
}
