// The units a line can be bought in: the item's base unit and its other unit rates, and how a
// quantity in one of them turns into stock of the base unit.
import { qtyText } from '../../billing/helpers';
import { divRoundBig } from '../../billing/round';

export interface UnitOption {
  unit: string;
  /** How many base units one of this unit holds, as text. */
  factor: string;
}

interface UnitItem {
  unit?: string | null;
  unitRates?: ReadonlyArray<{ unit?: unknown; factor?: unknown }> | null;
}

const QTY = /^(\d{1,9})(?:\.(\d{1,3}))?$/;
const FACTOR = /^(\d{1,9})(?:\.(\d{1,6}))?$/;
const MAX = 9007199254740991n;

function millis(text: string): bigint | null {
  const m = QTY.exec(text.trim());
  return m ? BigInt(m[1]) * 1000n + BigInt((m[2] ?? '').padEnd(3, '0')) : null;
}

/** Millionths of a factor above 0; null when it does not read. */
function micros(text: string): bigint | null {
  const m = FACTOR.exec(text.trim());
  if (!m) return null;
  const v = BigInt(m[1]) * 1_000_000n + BigInt((m[2] ?? '').padEnd(6, '0'));
  return v > 0n ? v : null;
}

export function baseUnitOf(item: UnitItem | null | undefined): string {
  return String(item?.unit ?? '').trim().toUpperCase() || 'PCS';
}

/** The base unit with factor 1, then each other unit of the item that reads, without repeats. */
export function unitsOf(item: UnitItem | null | undefined): UnitOption[] {
  const base = baseUnitOf(item);
  const out: UnitOption[] = [{ unit: base, factor: '1' }];
  for (const r of item?.unitRates ?? []) {
    const unit = typeof r.unit === 'string' ? r.unit.trim().toUpperCase() : '';
    const factor = typeof r.factor === 'string' ? r.factor.trim() : typeof r.factor === 'number' ? String(r.factor) : '';
    if (!unit || micros(factor) === null || out.some((u) => u.unit === unit)) continue;
    out.push({ unit, factor });
  }
  return out;
}

const isOne = (factor: string) => micros(factor) === 1_000_000n;

/** The chosen unit when it is one of the units and is not the base (factor 1). */
export function unitChoice(units: readonly UnitOption[], chosen: string | null | undefined): UnitOption | null {
  const hit = units.find((u) => u.unit === chosen);
  return hit && !isOne(hit.factor) ? hit : null;
}

export function unitFields(choice: UnitOption | null | undefined): { unit: string; unitFactor: string } | Record<string, never> {
  return choice ? { unit: choice.unit.trim(), unitFactor: choice.factor.trim() } : {};
}

export function unitChoiceValid(choice: UnitOption | null | undefined): boolean {
  if (!choice) return true;
  const unit = choice.unit.trim();
  return unit.length >= 1 && unit.length <= 20 && micros(choice.factor) !== null;
}

/** A quantity times a factor, in thousandths rounded half up, as text; null when either does not read. */
export function convertQty(quantity: string, factor: string): string | null {
  const q = millis(quantity);
  const f = micros(factor);
  if (q === null || f === null) return null;
  const out = divRoundBig(q * f, 1_000_000n);
  if (out > MAX) return null;
  return qtyText(Number(out));
}

/** "24 PCS" for 2 BOX of 12; null for the base unit. */
export function stockQtyText(quantity: string, choice: UnitOption | null | undefined, baseUnit: string): string | null {
  if (!choice || isOne(choice.factor)) return null;
  const q = convertQty(quantity, choice.factor);
  return q === null ? null : `${q} ${baseUnit}`;
}

/** The pieces a quantity makes in the base unit, when that is a whole number. */
export function pieceCount(quantity: string, factor = '1'): number | null {
  const q = convertQty(quantity, factor);
  return q !== null && /^\d+$/.test(q) ? Number(q) : null;
}
