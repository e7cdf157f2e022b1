// The item record as the interface reads it, keeps it in the local store "products" and writes
// it back: the create body, the edit patch rules and the small records hanging off an item.
import { markText, translate } from '../i18n/translate';
import type { LocalRowFields } from './productSource';
import type { GstRateSlab } from '../billing/arithmetic';
import type { GstRateChange } from '../billing/gstRate';

export type StockPolicy = 'ALLOW' | 'WARN' | 'BLOCK';

export interface UnitRate {
  unit: string;
  factor: string;
  ratePaise: number;
  mrpPaise?: number;
}

export interface AutoPart {
  partNo?: string;
  oemNo?: string;
  rack?: string;
  replacedById?: string;
  otherNos?: string[];
  fits?: string[];
  warrantyMonths?: number;
}

export interface GstRateCorrection {
  kind: 'HSN' | 'SAC';
  code: string;
  to: number;
}

export interface Product extends LocalRowFields {
  name: string;
  sku?: string;
  barcode?: string;
  hsnCode?: string;
  unit?: string;
  description?: string;
  sellingPricePaise?: number | null;
  purchasePricePaise?: number | null;
  mrpPaise?: number | null;
  minSellingPricePaise?: number | null;
  defaultDiscountBps?: number | null;
  defaultDiscountPaise?: number | null;
  priceIncludesTax?: boolean | null;
  isGstExempt?: boolean;
  defaultGstRateBps?: number;
  defaultCessBps?: number | null;
  gstVariant?: string;
  gstRateChanges?: GstRateChange[];
  gstRateSlabs?: GstRateSlab[];
  isLiquor?: boolean;
  tracksBatches?: boolean;
  tracksSerials?: boolean;
  negativeStockPolicy?: StockPolicy | null;
  unitRates?: UnitRate[] | null;
  categoryId?: string | null;
  aliases?: string | null;
  notForSale?: boolean;
  customFields?: Record<string, string> | null;
  saltComposition?: string | null;
  articleNo?: string | null;
  brand?: string | null;
  season?: string | null;
  drugSchedule?: 'H' | 'H1' | 'X' | 'NDPS' | null;
  gender?: 'Men' | 'Women' | 'Kids' | 'Unisex' | null;
  autoPart?: AutoPart | null;
  tradeFields?: Record<string, unknown> | null;
  parentProductId?: string | null;
  variantSize?: string | null;
  variantColour?: string | null;
  isActive?: boolean;
}

/** An item still on sale: not deleted, not switched off. */
export function isLiveItem(p: Product): boolean {
  return !p.deletedAt && p.isActive !== false;
}

export const NO_EXPIRY_DATE = '2099-12-31';
export const MAX_UNIT_RATES = 10;
export const MAX_OTHER_PART_NOS = 20;
export const MAX_CUSTOM_VALUE = 200;

/** A save reply carries the legal-rate correction and a CA question id; neither is kept in the row. */
export function splitProductReply<T extends Record<string, unknown>>(reply: T): { row: Omit<T, 'gstRateCorrected' | 'caQuestionId'>; corrected: GstRateCorrection | null } {
  const { gstRateCorrected, caQuestionId: _q, ...row } = reply;
  const c = gstRateCorrected as GstRateCorrection | null | undefined;
  return { row, corrected: c && typeof c === 'object' ? c : null };
}

export function hasExpiry(date: string | null | undefined): boolean {
  return typeof date === 'string' && date !== '' && date.slice(0, 10) !== NO_EXPIRY_DATE;
}

// ---- auto parts ----

function trimmed(v: unknown): string | undefined {
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : undefined;
}

function splitNos(v: unknown): string[] {
  const parts = Array.isArray(v) ? v.map(String) : typeof v === 'string' ? v.split(',') : [];
  const out: string[] = [];
  for (const p of parts) {
    const t = p.trim();
    if (t !== '' && !out.includes(t)) out.push(t);
    if (out.length === MAX_OTHER_PART_NOS) break;
  }
  return out;
}

/** The cleaned auto-part facts, or null when nothing is left. */
export function cleanAutoPart(raw: Record<string, unknown> | null | undefined): AutoPart | null {
  if (!raw || typeof raw !== 'object') return null;
  const out: AutoPart = {};
  for (const k of ['partNo', 'oemNo', 'rack', 'replacedById'] as const) {
    const t = trimmed(raw[k]);
    if (t !== undefined) out[k] = t;
  }
  const others = splitNos(raw.otherNos);
  if (others.length) out.otherNos = others;
  const fits = Array.isArray(raw.fits) ? [...new Set(raw.fits.filter((f): f is string => typeof f === 'string' && f !== ''))] : [];
  if (fits.length) out.fits = fits;
  const months = Math.trunc(Number(raw.warrantyMonths));
  if (Number.isFinite(months) && months >= 1) out.warrantyMonths = Math.min(months, 120);
  return Object.keys(out).length ? out : null;
}

export function autoPartCreate(raw: Record<string, unknown> | null | undefined): { autoPart: AutoPart } | Record<string, never> {
  const a = cleanAutoPart(raw);
  return a ? { autoPart: a } : {};
}

export function autoPartPatch(raw: Record<string, unknown> | null | undefined, stored: AutoPart | null | undefined): { autoPart: AutoPart | null } | Record<string, never> {
  const a = cleanAutoPart(raw);
  const before = cleanAutoPart(stored as Record<string, unknown> | null | undefined);
  return JSON.stringify(a) === JSON.stringify(before) ? {} : { autoPart: a };
}

// ---- custom fields ----

export interface CustomField {
  id: string;
  entity: 'ITEM' | 'PARTY';
  label: string;
  fieldType: 'TEXT' | 'NUMBER' | 'DATE';
  printOnBill: boolean;
  sortOrder: number;
}

/** A typed custom value in its field's shape: NUMBER keeps digits and points, DATE is a day. */
export function customValue(fieldType: CustomField['fieldType'], text: string): string {
  const t = text.slice(0, MAX_CUSTOM_VALUE);
  if (fieldType === 'NUMBER') return t.replace(/[^0-9.]/g, '');
  if (fieldType === 'DATE') return /^\d{4}-\d{2}-\d{2}$/.test(t.trim()) ? t.trim() : '';
  return t;
}

/** Each value trimmed, empty ones dropped; null when nothing is left. */
export function cleanCustomFields(values: Record<string, unknown> | null | undefined): Record<string, string> | null {
  if (!values || typeof values !== 'object') return null;
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(values)) {
    if (typeof v !== 'string' && typeof v !== 'number') continue;
    const t = String(v).trim().slice(0, MAX_CUSTOM_VALUE);
    if (t !== '') out[k] = t;
  }
  return Object.keys(out).length ? out : null;
}

// ---- other units ----

const FACTOR_RE = /^\d{1,9}(\.\d{1,6})?$/;

export function cleanUnitRate(r: { unit?: unknown; factor?: unknown; ratePaise?: unknown; mrpPaise?: unknown }): UnitRate | null {
  const unit = typeof r.unit === 'string' ? r.unit.trim().toUpperCase() : '';
  const factor = typeof r.factor === 'string' ? r.factor.trim() : typeof r.factor === 'number' ? String(r.factor) : '';
  if (unit.length < 1 || unit.length > 10 || !FACTOR_RE.test(factor) || !(Number(factor) > 0)) return null;
  if (typeof r.ratePaise !== 'number' || !Number.isSafeInteger(r.ratePaise)) return null;
  const out: UnitRate = { unit, factor, ratePaise: r.ratePaise };
  if (typeof r.mrpPaise === 'number' && Number.isSafeInteger(r.mrpPaise) && r.mrpPaise > 0) out.mrpPaise = r.mrpPaise;
  return out;
}

// ---- stock ----

export type MovementType = 'OPENING' | 'PURCHASE' | 'SALE' | 'ADJUSTMENT' | 'RETURN_IN' | 'RETURN_OUT';

export const MOVEMENT_LABELS: Readonly<Record<MovementType, string>> = {
  OPENING: markText('Opening stock'),
  PURCHASE: markText('Bought in'),
  SALE: markText('Sold'),
  ADJUSTMENT: markText('Adjusted by hand'),
  RETURN_IN: markText('Customer returned'),
  RETURN_OUT: markText('Sent back to supplier'),
};

export function movementLabel(type: string): string {
  return Object.hasOwn(MOVEMENT_LABELS, type) ? translate(MOVEMENT_LABELS[type as MovementType]) : type;
}

const DELTA_RE = /^-?\d{1,9}(\.\d{1,3})?$/;

/** A stock change: 1-9 digits and up to 3 decimals, not zero; opening stock only goes up. */
export function isStockDelta(text: string, type: 'OPENING' | 'ADJUSTMENT' = 'ADJUSTMENT'): boolean {
  const t = text.trim();
  if (!DELTA_RE.test(t) || Number(t) === 0) return false;
  return type === 'ADJUSTMENT' || !t.startsWith('-');
}

export interface StockBadge {
  label: string;
  pill: 'overdue' | 'unpaid' | 'partial' | 'issued';
}

const num = (v: unknown): number | null => {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  if (typeof v === 'string' && v.trim() !== '') {
    const n = Number(v);
    return Number.isFinite(n) ? n : null;
  }
  return null;
};

export function stockBadge(level: { onHand?: unknown; reorderLevel?: unknown } | null | undefined): StockBadge | null {
  const on = num(level?.onHand);
  if (on === null) return null;
  if (on < 0) return { label: translate('Negative'), pill: 'overdue' };
  if (on === 0) return { label: translate('Out'), pill: 'unpaid' };
  const reorder = num(level?.reorderLevel);
  if (reorder !== null && on < reorder) return { label: translate('Low'), pill: 'partial' };
  return { label: translate('In Stock'), pill: 'issued' };
}
