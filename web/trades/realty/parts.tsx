// What the realty screens share: the status pill, a labelled box and a figure of a card.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { STATUS_PILLS, type UnitStatus } from './realtyRules';

export { failureText } from '../tickets/ticketRules';

export function StatusPill({ status }: { status: UnitStatus }) {
  const p = STATUS_PILLS[status] ?? { word: status, tone: 'neutral' };
  return <span className={`pill ${p.tone}`} data-status={status}>{translate(p.word)}</span>;
}

export function Field({ label, children, wide = false }: { label: string; children: ReactNode; wide?: boolean }) {
  return (
    <label className="tk-field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </label>
  );
}

export function Figure({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div style={{ minWidth: 0 }} data-figure={label}>
      <div className="muted" style={{ fontSize: 12 }}>{label}</div>
      <div style={{ fontWeight: 600, overflowWrap: 'anywhere' }}>{children}</div>
    </div>
  );
}
