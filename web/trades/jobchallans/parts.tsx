// What the job-work screens share: the status text, a day shown, the field wrapper and the red line.
import type { ReactNode } from 'react';
import { isoDateText } from '../../shell/format';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';
import { statusShown } from './jobChallanRules';

export { failureText } from '../tickets/ticketRules';

export function StatusText({ c }: { c: Parameters<typeof statusShown>[0] }) {
  const s = statusShown(c);
  const style = s.tone === 'overdue' ? { fontWeight: 700, color: 'var(--vq-danger)' } : s.tone === 'soon' ? { fontWeight: 700 } : undefined;
  return <span data-status={c.status} style={style}>{s.text}</span>;
}

export const dayText = (day: string | null | undefined): string => (day ? isoDateText(day) : '—');

export function Field({ label, children, wide = false }: { label: string; children: ReactNode; wide?: boolean }) {
  return (
    <label className="tk-field" style={wide ? { gridColumn: '1 / -1' } : undefined}>
      <span style={FIELD_LABEL_STYLE}>{label}</span>{children}
    </label>
  );
}

export const Warning = ({ children }: { children: ReactNode }) => <div style={{ color: 'var(--vq-danger)', fontSize: 13 }}>{children}</div>;
