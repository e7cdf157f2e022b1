// The arithmetic of a lorry receipt: freight from a rate and a basis with a least freight, the
// charges, the balance after an advance, and the checks on those amounts. Money is integer paise;
// weights are kilogram texts worked in grams with BigInt, since a rate times a weight can pass 2^53.
import { markText, translate } from '../../i18n/translate';
import { stripCommas as stripGroupCommas } from '../../shell/typedWords';

export const RATE_BASES = ['KG', 'QUINTAL', 'TON', 'PACKAGE', 'TRIP'] as const;
export type RateBasis = (typeof RATE_BASES)[number];
export const RATE_BASIS_LABELS: Record<RateBasis, string> = {
  KG: markText('per kg'), QUINTAL: markText('per quintal (100 kg)'), TON: markText('per ton (1000 kg)'), PACKAGE: markText('per package'), TRIP: markText('per trip'),
};
const GRAMS_PER_UNIT: Partial<Record<RateBasis, bigint>> = { KG: 1_000n, QUINTAL: 100_000n, TON: 1_000_000n };

export const CHARGE_KEYS = ['loadingPaise', 'unloadingPaise', 'detentionPaise', 'doorDeliveryPaise', 'otherChargePaise'] as const;
export type ChargeKey = (typeof CHARGE_KEYS)[number];
export const CHARGE_LABELS: Record<ChargeKey, string> = {
  loadingPaise: markText('Loading charges'), unloadingPaise: markText('Unloading charges'), detentionPaise: markText('Detention charges'),
  doorDeliveryPaise: markText('Door delivery charges'), otherChargePaise: markText('Other charges'),
};
export type Charges = Partial<Record<ChargeKey, number | null>>;

export const FREIGHT_LIMIT_PAISE = 2_000_000_000;

export interface FreightTotals { freightPaise: number; chargesPaise: number; totalPaise: number; advancePaise: number; balancePaise: number }
export type FreightResult = { paise: number } | { problem: string };
export type PaymentBasis = 'PAID' | 'TO_PAY' | 'TO_BE_BILLED';

/** Kilograms (1-9 whole digits, at most 3 decimals) as exact grams; null otherwise. */
export function parseWeightGrams(text: string | null | undefined): bigint | null {
  const m = /^(\d{1,9})(?:\.(\d{1,3}))?$/.exec((text ?? '').trim());
  return m ? BigInt(m[1]) * 1000n + BigInt((m[2] ?? '').padEnd(3, '0')) : null;
}

const given = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v);

export function freightFromRate(a: {
  basis: RateBasis; ratePaise: number | null | undefined; weightKg?: string | null; packages?: number | null; minFreightPaise?: number | null;
}): FreightResult {
  const rate = a.ratePaise;
  if (!given(rate) || !Number.isInteger(rate) || rate <= 0) return { problem: translate('The rate must be more than 0') };
  let freight: bigint;
  if (a.basis === 'TRIP') freight = BigInt(rate);
  else if (a.basis === 'PACKAGE') {
    if (!given(a.packages) || !Number.isInteger(a.packages) || a.packages <= 0) {
      return { problem: translate('Type the number of packages to work out the freight from a rate per package') };
    }
    freight = BigInt(rate) * BigInt(a.packages);
  } else {
    const grams = parseWeightGrams(a.weightKg);
    if (grams === null || grams === 0n) return { problem: translate('Type the weight to work out the freight from a rate') };
    const d = GRAMS_PER_UNIT[a.basis]!;
    // The rate times the weight in units, to the nearest paisa, halves up.
    freight = (BigInt(rate) * grams * 2n + d) / (2n * d);
  }
  const least = a.minFreightPaise;
  if (given(least) && least > 0 && freight < BigInt(Math.trunc(least))) freight = BigInt(Math.trunc(least));
  if (freight > BigInt(FREIGHT_LIMIT_PAISE)) return { problem: translate('The freight is too large - check the rate and the weight') };
  return { paise: Number(freight) };
}

/** The charges that are there and above zero, added up. */
export function chargesTotal(c: Charges): number {
  return CHARGE_KEYS.reduce((s, k) => { const v = c[k]; return given(v) && v > 0 ? s + v : s; }, 0);
}

export function freightTotals(freightPaise: number, charges: Charges, advancePaise?: number | null): FreightTotals {
  const chargesPaise = chargesTotal(charges);
  const totalPaise = freightPaise + chargesPaise;
  const advance = given(advancePaise) && advancePaise > 0 ? advancePaise : 0;
  return { freightPaise, chargesPaise, totalPaise, advancePaise: advance, balancePaise: totalPaise - advance };
}

export function chargesProblem(a: {
  freightPaise: number; charges: Charges; advancePaise?: number | null; paymentBasis: PaymentBasis; paidAtBookingMode?: string | null;
}): string | null {
  for (const k of CHARGE_KEYS) {
    const v = a.charges[k];
    if (v === null || v === undefined) continue;
    if (!given(v) || !Number.isInteger(v) || v < 0 || v > FREIGHT_LIMIT_PAISE) return translate('A charge must be an amount of 0 or more');
  }
  const adv = a.advancePaise;
  if (adv !== null && adv !== undefined && (!given(adv) || !Number.isInteger(adv) || adv < 0)) {
    return translate('The advance must be an amount of 0 or more');
  }
  const total = a.freightPaise + chargesTotal(a.charges);
  if (total > FREIGHT_LIMIT_PAISE) return translate('The freight and the charges together are too large');
  if (a.paymentBasis !== 'PAID') {
    const advance = given(adv) ? adv : 0;
    if (advance > total) return translate('The advance cannot be more than the freight and charges together');
    if (advance > 0 && !(a.paidAtBookingMode ?? '').trim()) return translate('Say how the advance was paid');
  }
  return null;
}

/** An amount text without its digit-group commas (Indian or western grouping), trimmed. */
export function stripCommas(text: string | null | undefined): string {
  return stripGroupCommas((text ?? '').trim());
}

/** Rupee text to paise: commas stripped, 1-9 whole digits and at most 2 decimals; null when blank or bad. */
export function readRupees(text: string | null | undefined): number | null {
  const m = /^(\d{1,9})(?:\.(\d{1,2}))?$/.exec(stripCommas(text));
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

export const isBlank = (text: string | null | undefined): boolean => !(text ?? '').trim();

const placeKey = (name: string | null | undefined): string => (name ?? '').trim().toLowerCase().replace(/\s+/g, ' ');

export function samePlace(a: string | null | undefined, b: string | null | undefined): boolean {
  const x = placeKey(a);
  return x !== '' && x === placeKey(b);
}

export const isBranchCode = (text: string | null | undefined): boolean => /^[A-Z0-9]{2,6}$/.test(text ?? '');
