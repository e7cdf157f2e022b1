// The arrival form's tare (bardana) arithmetic, its other field checks and the lot tag read back
// from a scan. Weights are integer thousandths of the produce's own unit; the bags' weight is
// worked out from whole grams and rounded half up once, so nothing floats.
import { markText, translate } from '../../i18n/translate';
import { millisText, parseMandiWeight } from '../rules/mandi';

export const MAX_TARE_GRAMS = 5000;
export const MAX_LOT_BAGS = 100_000;
export const GRAMS_PER_UNIT: Readonly<Record<string, number>> = { KGS: 1000, KG: 1000, QTL: 100_000, TON: 1_000_000, MTS: 1_000_000 };
export const LOT_TAG_PREFIX = 'quorvel://mandi/lot/';

const gramsPer = (unit: string | null | undefined): number | null => GRAMS_PER_UNIT[(unit ?? '').trim().toUpperCase()] ?? null;
const isWholeAtLeast = (n: number, lo: number) => Number.isSafeInteger(n) && n >= lo;

/** What the bags weigh, in thousandths of the unit, rounded half up; null for a unit without grams or a bad count. */
export function bardanaMillis(bags: number, tareGrams: number, unit: string | null | undefined): number | null {
  const g = gramsPer(unit);
  if (g === null || !isWholeAtLeast(bags, 0) || !isWholeAtLeast(tareGrams, 0)) return null;
  const big = BigInt(g);
  return Number((BigInt(bags) * BigInt(tareGrams) * 2000n + big) / (2n * big));
}

/** The tare field's text: empty is 0, digits are that number, anything else is not a tare (NaN). */
export function tareOf(text: string): number {
  const t = text.trim();
  if (t === '') return 0;
  return /^\d{1,9}$/.test(t) ? Number(t) : Number.NaN;
}

/** The bags field's text: empty is 0, else its numeric value (NaN when it is no number). */
export function bagsOf(text: string): number {
  const t = text.trim();
  return t === '' ? 0 : Number(t);
}

const T = {
  tare: markText('The tare is whole grams a bag, up to 5000'),
  unit: markText('A tare works for produce weighed in kg or quintals'),
  bags: markText('Type the number of bags: the tare is taken per bag'),
  gross: markText('Type the gross weight: the net is the gross less the bags'),
  heavy: markText('The bags weigh as much as the gross weight or more: check the tare'),
};

export function tareProblem(tareText: string, bagsText: string, grossText: string, unit: string | null | undefined): string | null {
  const tare = tareOf(tareText);
  if (tare === 0) return null;
  if (!isWholeAtLeast(tare, 0) || tare > MAX_TARE_GRAMS) return translate(T.tare);
  if (gramsPer(unit) === null) return translate(T.unit);
  const bags = bagsOf(bagsText);
  if (!isWholeAtLeast(bags, 1)) return translate(T.bags);
  const gross = parseMandiWeight(grossText.trim());
  if (gross === null) return translate(T.gross);
  const weigh = bardanaMillis(bags, tare, unit);
  if (weigh === null || weigh >= gross) return translate(T.heavy);
  return null;
}

/** Net and bags' weight as texts, for a tare with no problem; null otherwise. */
export function netFromTare(tareText: string, bagsText: string, grossText: string, unit: string | null | undefined): { net: string; bardana: string } | null {
  if (tareOf(tareText) === 0 || tareProblem(tareText, bagsText, grossText, unit) !== null) return null;
  const gross = parseMandiWeight(grossText.trim())!;
  const weigh = bardanaMillis(bagsOf(bagsText), tareOf(tareText), unit)!;
  return { net: millisText(gross - weigh), bardana: millisText(weigh) };
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** A lot's id from a scanned or typed tag (a bare id or the tag link), in lower case; else null. */
export function parseLotTag(text: string): string | null {
  let t = text.trim();
  if (t.toLowerCase().startsWith(LOT_TAG_PREFIX)) t = t.slice(LOT_TAG_PREFIX.length);
  return UUID.test(t) ? t.toLowerCase() : null;
}

export const lotTagLink = (id: string): string => `${LOT_TAG_PREFIX}${id}`;

export const moistureOk = (text: string): boolean => text.trim() === '' || /^(\d{1,2}(\.\d)?|100(\.0)?)$/.test(text.trim());

/** A sample cut is a weight of at most the net (a net that does not read sets no ceiling). */
export function sampleCutOk(cut: string, net: string): boolean {
  if (cut.trim() === '') return true;
  const c = parseMandiWeight(cut.trim());
  if (c === null) return false;
  const n = parseMandiWeight(net.trim());
  return n === null || c <= n;
}
