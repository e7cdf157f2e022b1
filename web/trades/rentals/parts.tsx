// What the rentals screens share: the status pill, a moment as India time, the field wrapper and the
// failure line of an action.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { formatDateTime } from '../../shell/format';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { STATUS_PILLS, type RentalStatus } from './rentalRules';

export { failureText } from '../tickets/ticketRules';

export function StatusPill({ status }: { status: RentalStatus }) {
  const p = STATUS_PILLS[status] ?? { word: status, tone: 'neutral' };
  return <span className={`pill ${p.tone}`} data-status={status}>{translate(p.word)}</span>;
}

export const momentText = (at: string | null | undefined) => (at ? formatDateTime(at) : '—');

export function Field({ label, children, wide = false }: { label: string; children: ReactNode; wide?: boolean }) {
  return (
    <label className="tk-field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </label>
  );
}
