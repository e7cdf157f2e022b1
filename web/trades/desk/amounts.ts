// What the trade desks type and show: rupees, prices, percentages, kilograms, whole numbers and
// days read from trimmed text (null when not in form), and shown back without needless zeros.
// Money is integer paise, percentages basis points, weights grams.

const trimmed = (text: unknown): string => (typeof text === 'string' ? text.trim() : typeof text === 'number' && Number.isFinite(text) ? String(text) : '');

function hundredths(text: string, wholeDigits: number): number | null {
  const m = new RegExp(`^(\\d{1,${wholeDigits}})(?:\\.(\\d{1,2}))?$`).exec(text);
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

const within = (v: number | null, lo: number, hi: number): number | null => (v !== null && v >= lo && v <= hi ? v : null);

/** Rupees (commas allowed) to paise, at most ₹2,00,00,000. */
export function parseRupees(text: unknown): number | null {
  return within(hundredths(trimmed(text).replace(/,/g, ''), 9), 0, 2_000_000_000);
}

/** A unit price: 1-6 whole digits, to paise from 1 paisa to ₹1,00,000. */
export function parsePrice(text: unknown): number | null {
  return within(hundredths(trimmed(text), 6), 1, 10_000_000);
}

/** A percentage to basis points, at most 100%. */
export function parsePercent(text: unknown): number | null {
  return within(hundredths(trimmed(text), 3), 0, 10_000);
}

/** Kilograms (up to 3 decimals) to grams, from 1 g to 1,000 kg. */
export function parseKg(text: unknown): number | null {
  const m = /^(\d{1,4})(?:\.(\d{1,3}))?$/.exec(trimmed(text));
  return m ? within(Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0')), 1, 1_000_000) : null;
}

/** A count from 1 to 1,00,00,000. */
export function parseWhole(text: unknown): number | null {
  const t = trimmed(text);
  return /^\d{1,8}$/.test(t) ? within(Number(t), 1, 10_000_000) : null;
}

/** A number of days, at most a year. */
export function parseDays(text: unknown): number | null {
  const t = trimmed(text);
  return /^\d{1,3}$/.test(t) ? within(Number(t), 0, 365) : null;
}

function hundredthsTrimmed(v: number): string {
  const sign = v < 0 ? '-' : '';
  const a = Math.abs(Math.trunc(v));
  const whole = Math.floor(a / 100);
  const frac = a % 100;
  if (frac === 0) return `${sign}${whole}`;
  const two = String(frac).padStart(2, '0');
  return `${sign}${whole}.${two.endsWith('0') ? two[0] : two}`;
}

/** Paise as rupees: 12, 12.5, 12.05. */
export const rupeesTrimmed = (paise: number): string => hundredthsTrimmed(paise);

/** Basis points as a percentage: 12, 12.5, 12.05. */
export const percentTrimmed = (bps: number): string => hundredthsTrimmed(bps);

/** Grams as kilograms without trailing zeros: 0.5, 2, 1.25. */
export function kgTrimmed(grams: number): string {
  const g = Math.trunc(grams);
  const sign = g < 0 ? '-' : '';
  const a = Math.abs(g);
  const frac = String(a % 1000).padStart(3, '0').replace(/0+$/, '');
  return `${sign}${Math.floor(a / 1000)}${frac ? `.${frac}` : ''}`;
}

export const kgText = (grams: number): string => `${kgTrimmed(grams)} kg`;

/** Paise as rupees with two decimals, "-" before a negative amount. */
export function signedRupees(paise: number): string {
  const a = Math.abs(Math.trunc(paise));
  return `${paise < 0 ? '-' : ''}${Math.floor(a / 100)}.${String(a % 100).padStart(2, '0')}`;
}

/** The month n months after a "YYYY-MM" month. */
export function monthPlus(month: string, n: number): string {
  const [y, m] = month.split('-').map(Number);
  const idx = y * 12 + (m - 1) + n;
  return `${String(Math.floor(idx / 12)).padStart(4, '0')}-${String((idx % 12) + 1).padStart(2, '0')}`;
}
