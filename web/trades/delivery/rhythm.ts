// Texts of a delivery customer's rhythm and status; the rhythm rules themselves are the rounds kit's.
import { markText, translate, translateWith } from '../../i18n/translate';
import { ALL_WEEKDAYS, type DeliverySchedule } from '../rules/rounds';

export const DAY_NAMES = [markText('Mon'), markText('Tue'), markText('Wed'), markText('Thu'), markText('Fri'), markText('Sat'), markText('Sun')];

/** The short name of a weekday numbered 1 (Monday) to 7 (Sunday). */
export const dayName = (n: number): string => translate(DAY_NAMES[n - 1] ?? '');

export function scheduleText(s: DeliverySchedule): string {
  if (typeof s.monthDay === 'number') return translateWith('Once a month, on day {0}', s.monthDay);
  const days = [...new Set(s.days ?? [])].filter((d) => ALL_WEEKDAYS.includes(d)).sort((a, b) => a - b);
  if (days.length === 1) return translateWith('Weekly, on {0}', dayName(days[0]));
  if (days.length === 7) return translate('Every day');
  return days.map(dayName).join(', ');
}

export function quantityText(s: DeliverySchedule, quantity: string, unit: string | null | undefined): string {
  const q = [quantity, unit ?? ''].filter(Boolean).join(' ');
  const every = typeof s.monthDay !== 'number' && new Set(s.days ?? []).size === 7;
  return translateWith(every ? '{0} a day' : '{0} each time', q);
}

/** 1 to 5 whole digits and at most 3 decimals, trailing decimal zeros dropped; null otherwise. */
export function normaliseQuantity(text: string | null | undefined): string | null {
  const m = /^(\d{1,5})(?:\.(\d{1,3}))?$/.exec((text ?? '').trim());
  if (!m) return null;
  const whole = String(Number(m[1]));
  const frac = (m[2] ?? '').replace(/0+$/, '');
  return frac ? `${whole}.${frac}` : whole;
}

export const STATUS_PILLS: Readonly<Record<string, { text: string; tone: string }>> = {
  ACTIVE: { text: markText('Active'), tone: 'success' },
  PAUSED: { text: markText('Paused'), tone: 'warning' },
  STOPPED: { text: markText('Stopped'), tone: 'neutral' },
};
export const ENDED = markText('Ended');
export const statusPill = (s: string) => STATUS_PILLS[s] ?? { text: ENDED, tone: 'neutral' };
