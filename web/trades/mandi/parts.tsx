// Small pieces every mandi screen shows: the heading, the status pills, failure texts and the
// quantity with its unit.
import type { ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { indianQtyText } from '../rules/mandi';
import type { Route } from '../../shell/frame/route';

export type Go = (r: Route) => void;
export interface DeskProps { go: Go; onSignedOut?: () => void }

export const ARRIVALS = markText('Arrivals');
export const PATTIS = markText('Pattis');

export const LOT_PILLS: Readonly<Record<string, { text: string; tone: string }>> = {
  ARRIVED: { text: markText('Arrived'), tone: 'info' },
  PART_SOLD: { text: markText('Part sold'), tone: 'warning' },
  SOLD: { text: markText('Sold'), tone: 'success' },
  SETTLED: { text: markText('Settled'), tone: 'neutral' },
  CANCELLED: { text: markText('Cancelled'), tone: 'neutral' },
};

export function LotPill({ status }: { status: string }) {
  const p = LOT_PILLS[status];
  return <span className={`pill ${p?.tone ?? 'neutral'}`}>{p ? translate(p.text) : status}</span>;
}

export function errorText(e: unknown, fallback: string): string {
  return e instanceof Error && e.message ? e.message : translate(fallback);
}

export const qty = (text: string | null | undefined, unit: string | null | undefined): string =>
  `${indianQtyText(text ?? '0')}${unit ? ` ${unit}` : ''}`;

export function Head({ title, sub, right }: { title: ReactNode; sub?: ReactNode; right?: ReactNode }) {
  return (
    <div className="between mandi-head" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 14 }}>
      <div style={{ minWidth: 0 }}>
        <h1 style={{ fontSize: 22, margin: 0 }}>{title}</h1>
        {sub && <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 680 }}>{sub}</div>}
      </div>
      {right && <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>{right}</div>}
    </div>
  );
}

export const joinDot = (parts: readonly (string | null | undefined)[]): string => parts.filter((p) => p && String(p).trim()).join(' · ');
