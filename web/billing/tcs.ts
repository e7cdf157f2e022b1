// Tax collected at source: whole rupees on the whole amount once a section's threshold is passed.
import { istDayOf, type Moment } from './day';
import { floorDivBig, int, MoneyRangeError } from './round';

function safe(n: bigint): number {
  if (n > 9007199254740991n) throw new MoneyRangeError();
  return Number(n);
}

export interface TcsTerms {
  rateBps: number;
  section: string | null;
  dayIso: string;
}

export interface TcsSection {
  thresholdPaise: number;
  /** Last day the section applies, YYYY-MM-DD; null: no end. */
  until: string | null;
}

export const TCS_SECTIONS: Readonly<Record<string, TcsSection>> = {
  '206C(1)': { thresholdPaise: 0, until: null },
  '206C(1F)': { thresholdPaise: 100_000_000, until: null },
  '206C(1H)': { thresholdPaise: 0, until: '2025-03-31' },
  OTHER: { thresholdPaise: 0, until: null },
};

/** TCS in whole rupees (half a rupee up) on the whole amount, once it is above the threshold. */
export function tcsAmount(amountPaise: number, rateBps: number, thresholdPaise = 0): number {
  const a = int(amountPaise);
  const r = int(rateBps);
  if (!(r > 0 && a > 0 && a > thresholdPaise)) return 0;
  // floor((a × r + 500000) / 1000000) × 100; a × r is formed exactly
  return safe(floorDivBig(BigInt(a) * BigInt(r) + 500000n, 1000000n) * 100n);
}

export function tcsForSection(amountPaise: number, rateBps: number, section: string | null | undefined, dayIso: string): number {
  const s = section && Object.hasOwn(TCS_SECTIONS, section) ? TCS_SECTIONS[section] : undefined;
  if (s?.until && dayIso > s.until) return 0;
  return tcsAmount(amountPaise, rateBps, s?.thresholdPaise ?? 0);
}

interface TcsSource {
  tcsRateBps?: number | null;
  tcsSection?: string | null;
}

function sectionOf(...sources: (TcsSource | null | undefined)[]): string | null {
  for (const s of sources) {
    const v = s?.tcsSection;
    if (typeof v === 'string' && v.trim() !== '') return v;
  }
  return null;
}

function hasRate(s: TcsSource | null | undefined): s is TcsSource & { tcsRateBps: number } {
  return typeof s?.tcsRateBps === 'number' && Number.isFinite(s.tcsRateBps);
}

/** The TCS terms of a bill: the bill's own rate, else the party's, else the business's. */
export function tcsTermsFor(
  bill: TcsSource | null | undefined,
  party: TcsSource | null | undefined,
  business: TcsSource | null | undefined,
  at: Moment = Date.now(),
): TcsTerms {
  const dayIso = istDayOf(at);
  if (hasRate(bill)) return { rateBps: int(bill.tcsRateBps), section: sectionOf(bill, party, business), dayIso };
  if (hasRate(party)) return { rateBps: int(party.tcsRateBps), section: sectionOf(party, business), dayIso };
  return { rateBps: int(business?.tcsRateBps), section: sectionOf(business), dayIso };
}
