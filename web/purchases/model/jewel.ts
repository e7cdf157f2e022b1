// A jeweller's purchase line priced from its weight: net grams at the supplier's rate a gram plus
// making, worked in milligrams and paise and rounded once, half up.
import { rupeesText } from '../../shell/format';

const WEIGHT = /^(\d{1,5})(?:\.(\d{1,3}))?$/;
const RATE = /^(\d{1,5})(?:\.(\d{1,2}))?$/;
const MAKING = /^(\d{1,7})(?:\.(\d{1,2}))?$/;

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

function scaled(re: RegExp, v: unknown, places: number): number | null {
  const m = re.exec(text(v));
  return m ? Number(m[1]) * 10 ** places + Number((m[2] ?? '').padEnd(places, '0')) : null;
}

/** Net weight in milligrams: at most 5 whole digits and 3 decimals. */
export const weightMilligrams = (v: unknown): number | null => scaled(WEIGHT, v, 3);

/** The unit cost as rupee text with two decimals; null without a weight and a rate above 0, or with unreadable making. */
export function jewelLineCost(fields: Record<string, unknown> | null | undefined): string | null {
  const mg = weightMilligrams(fields?.netWt);
  const rate = scaled(RATE, fields?.ratePerGram, 2);
  const makingText = text(fields?.makingRs);
  const making = makingText === '' ? 0 : scaled(MAKING, makingText, 2);
  if (!mg || !rate || making === null) return null;
  const product = BigInt(mg) * BigInt(rate);
  const rest = product % 1000n;
  const cost = product / 1000n + (rest * 2n >= 1000n ? 1n : 0n) + BigInt(making);
  return rupeesText(cost);
}

const METALS: Readonly<Record<string, string>> = { GOLD: 'Gold', SILVER: 'Silver', PLATINUM: 'Platinum' };

/** "Gold 22K · Net 10.250g · Rate ₹6,123.45/g · Making ₹500.00": the parts present, as the bill view notes a line. */
export function jewelLineSummary(fields: Record<string, unknown> | null | undefined, money: (paise: number) => string): string {
  const metal = text(fields?.metal);
  const purity = text(fields?.purity);
  const parts: string[] = [];
  const kind = [METALS[metal.toUpperCase()] ?? metal, purity].filter(Boolean).join(' ');
  if (kind) parts.push(kind);
  const wt = text(fields?.netWt);
  if (wt) parts.push(`Net ${wt}g`);
  const rate = scaled(RATE, fields?.ratePerGram, 2);
  if (rate !== null) parts.push(`Rate ${money(rate)}/g`);
  const making = scaled(MAKING, fields?.makingRs, 2);
  if (making !== null) parts.push(`Making ${money(making)}`);
  return parts.join(' · ');
}
