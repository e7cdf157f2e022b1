// Small number and text helpers shared by list and report screens.
export const SMALL = { padding: '5px 10px', fontSize: 12 } as const;
export const NOS_UNIT = 'NOS';

/** Rupees for amounts of zero or more: "12" for whole rupees, else "12.05". */
export function rupeesShort(paise: number | bigint): string {
  const p = BigInt(paise);
  const rupees = p / 100n;
  const rest = p % 100n;
  return rest === 0n ? String(rupees) : `${rupees}.${String(rest).padStart(2, '0')}`;
}

export function isWeightText(text: string): boolean {
  return /^\d{1,9}(\.\d{1,3})?$/.test(text.trim());
}

export type Trend = 'up' | 'down' | 'flat';
export function trendOf({ current, prior }: { current: number; prior: number }): Trend {
  return current > prior ? 'up' : current < prior ? 'down' : 'flat';
}

export function changePercent({ current, prior }: { current: number; prior: number }): number | null {
  if (prior === 0) return null;
  return Math.round(((current - prior) / Math.abs(prior)) * 100);
}

export function signedPercentText(bps: number | null | undefined): string {
  if (bps === null || bps === undefined) return '—';
  const abs = Math.abs(Math.trunc(bps));
  const whole = Math.floor(abs / 100);
  const rest = String(abs % 100).padStart(2, '0');
  return `${bps < 0 ? '-' : ''}${whole}.${rest}%`;
}

// English on purpose: it is sent to the customer as written.
export function winBackMessage({ name, shop }: { name: string; shop: string }): string {
  return `Namaste ${name}, it has been a while since your last visit to ${shop}. We have fresh stock and would be happy to serve you again. Thank you!`;
}
