// The small rules of the insight views: margins, the compare rows' change, the period line.
import { markText, translateWith } from '../i18n/translate';
import { dateText } from '../shell/format';

/** 1234 → "12.34%", −50 → "-0.50%", none → "—". */
export function marginText(bps: unknown): string {
  if (typeof bps !== 'number' || !Number.isFinite(bps)) return '—';
  const a = Math.abs(Math.round(bps));
  return `${bps < 0 ? '-' : ''}${Math.floor(a / 100)}.${String(a % 100).padStart(2, '0')}%`;
}

export function insightPeriodText(period: unknown): string | null {
  const p = period && typeof period === 'object' ? (period as { from?: unknown; to?: unknown }) : null;
  if (!p || typeof p.from !== 'string' || typeof p.to !== 'string') return null;
  return translateWith('{0} to {1}', dateText(p.from), dateText(p.to));
}

export type Change = { trend: 'up' | 'down' | 'flat'; percent: number | null; good: boolean | null };
/** How a figure moved; for purchases and expenses a fall is good. */
export function changeOf(current: number, prior: number, fallIsGood: boolean): Change {
  const trend = current > prior ? 'up' : current < prior ? 'down' : 'flat';
  const percent = prior === 0 ? null : Math.round(((current - prior) / Math.abs(prior)) * 100);
  const good = trend === 'flat' ? null : (trend === 'down') === fallIsGood;
  return { trend, percent, good };
}

export const PAYMENT_MODE_WORDS: Readonly<Record<string, string>> = {
  CASH: markText('Cash'), UPI: 'UPI', BANK: markText('Bank transfer'), CARD: markText('Card'), CHEQUE: markText('Cheque'), OTHER: markText('Other'),
};
