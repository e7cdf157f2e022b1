// Lines whose value is partly outside the taxable value: a promoter's construction service (one
// third is land) and used goods sold under the margin scheme (tax only on the margin over cost).
import type { LineCalcInput } from './arithmetic';

export type UsedMarginKind = 'VEHICLE' | 'GOODS';

export interface UsedMargin {
  kind: UsedMarginKind;
  costPaise: number;
  source: 'PRIVATE' | 'REGISTERED' | null;
  itcNotClaimed: boolean;
  rateBps: number;
  why: string | null;
}

const RUPEES_RE = /^(\d{1,9})(?:\.(\d{1,2}))?$/;

/** Rupees (1 to 9 digits, up to 2 decimals) as paise; null when it is not such a text. */
export function rupeesToPaise(v: unknown): number | null {
  if (typeof v !== 'string' && typeof v !== 'number') return null;
  const m = RUPEES_RE.exec(String(v).trim());
  if (!m) return null;
  return Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0') || '0');
}

function flag(v: unknown): boolean {
  return v === true || v === 'true' || v === 1 || v === '1';
}

function text(v: unknown): string | null {
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : null;
}

/** The margin-scheme entry of a line's trade fields, usable or not; null when none is typed. */
export function usedMarginOf(fields: Record<string, unknown> | null | undefined): UsedMargin | null {
  if (!fields || typeof fields !== 'object') return null;
  const vCost = fields.vMarginCostRs;
  if (vCost !== undefined && vCost !== null && vCost !== '') {
    const src = typeof fields.vMarginSource === 'string' ? fields.vMarginSource.trim().toUpperCase() : '';
    return {
      kind: 'VEHICLE',
      costPaise: rupeesToPaise(vCost) ?? 0,
      source: src === 'PRIVATE' || src === 'REGISTERED' ? src : null,
      itcNotClaimed: flag(fields.vMarginItc),
      rateBps: String(fields.vMarginRate ?? '').trim() === '18' ? 1800 : 1200,
      why: text(fields.vMarginWhy),
    };
  }
  const uCost = fields.uMarginCostRs;
  if (uCost === undefined || uCost === null || uCost === '') return null;
  return {
    kind: 'GOODS',
    costPaise: rupeesToPaise(uCost) ?? 0,
    source: null,
    itcNotClaimed: flag(fields.uMarginItc),
    rateBps: 1800,
    why: text(fields.uMarginWhy),
  };
}

export function isUsableMargin(m: UsedMargin | null): m is UsedMargin {
  return m !== null && m.costPaise > 0 && (m.kind !== 'VEHICLE' || m.source !== null);
}

/** A line priced under the margin scheme when its trade fields carry a usable entry. */
export function marginSchemeInput(input: LineCalcInput, fields: Record<string, unknown> | null | undefined): LineCalcInput {
  const m = usedMarginOf(fields);
  if (!isUsableMargin(m)) return input;
  return { ...input, landDeduction: true, landFixedPaise: m.costPaise, gstRateBps: m.rateBps, priceIncludesTax: false };
}

/** A promoter's construction service: one third of the value is land, outside the taxable value. */
export function isPromoterConstruction(
  hsnCode: string | null | undefined,
  gstVariant: string | null | undefined,
  billsWithTax: boolean,
  exempt: boolean,
): boolean {
  if (!billsWithTax || exempt) return false;
  const digits = String(hsnCode ?? '').replace(/\D/g, '');
  return digits.startsWith('9954') && (gstVariant === 'promoter_affordable' || gstVariant === 'promoter_other');
}
