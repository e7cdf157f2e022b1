// The fields of a ticket desk's intake and pages: a labelled box, and the wide cell the customer
// picker sits in.
import type { ReactNode } from 'react';
import { FIELD_LABEL_STYLE } from '../../billing/editor/layout';

export function TkField({ label, children }: { label: string; children: ReactNode }) {
  return <label className="tk-field"><span style={FIELD_LABEL_STYLE}>{label}</span>{children}</label>;
}

/** Two columns wide, as a plain block: in a column flex box the picker's flex basis would turn into a 320 px height. */
export function TkWide({ children }: { children: ReactNode }) {
  return <div style={{ gridColumn: 'span 2', minWidth: 0 }}>{children}</div>;
}
