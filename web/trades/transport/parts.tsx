// Small pieces the lorry receipt screens share.
import type { ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { STATUS_LABELS, type LrStatus } from './lrRules';

export function Field({ label, fault, hint, wide, children }: { label: string; fault?: string | null; hint?: ReactNode; wide?: boolean; children: ReactNode }) {
  return (
    <label className={`lr-field${wide ? ' x-wide' : ''}`}>
      <span className="lr-label">{label}</span>
      {children}
      {fault ? <span className="error lr-fault">{fault}</span> : hint ? <span className="muted lr-hint">{hint}</span> : null}
    </label>
  );
}

const TONES: Record<LrStatus, string> = { BOOKED: 'neutral', IN_TRANSIT: 'warning', DELIVERED: 'success', CANCELLED: 'cancelled' };

export function StatusPill({ status }: { status: LrStatus }) {
  return <span className={`pill ${TONES[status] ?? 'neutral'}`}>{translate(STATUS_LABELS[status] ?? status)}</span>;
}

export const LR_NOUN = 'Lorry receipts';
