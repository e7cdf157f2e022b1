// What the warehouse screens share: the field wrapper, the status pill and money left blank at 0.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import type { LotStatus } from './lotRules';

export { failureText } from '../tickets/ticketRules';

export function Field({ label, children, wide = false }: { label: string; children: ReactNode; wide?: boolean }) {
  return (
    <label className="tk-field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </label>
  );
}

export function LotPill({ status }: { status: LotStatus }) {
  return <span className={`pill ${status === 'OPEN' ? 'success' : 'neutral'}`} data-status={status}>{translate(status === 'OPEN' ? 'Open' : 'Closed')}</span>;
}

/** Money as a list shows it: blank when nothing. */
export const moneyOrBlank = (paise: number | null | undefined): string => (paise ? formatMoney(paise) : '');
