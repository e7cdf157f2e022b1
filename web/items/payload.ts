// The create body of an item and the patch of an edit, from the values an item form holds.
import { itemTradeFieldsBody } from '../trades/fieldSending';
import type { AutoPart, Product, StockPolicy, UnitRate } from './product';
import { autoPartCreate, autoPartPatch, cleanCustomFields } from './product';

/** What an item form hands over, already read from its inputs (money in paise, rates in bps). */
export interface ProductForm {
  name: string;
  sku?: string | null;
  barcode?: string | null;
  hsnCode?: string | null;
  unit?: string | null;
  description?: string | null;
  sellingPricePaise?: number | null;
  purchasePricePaise?: number | null;
  /** exempt, a rate, or no rate known */
  gst: { exempt: true } | { exempt: false; rateBps: number | null };
  isLiquor?: boolean;
  tracksBatches: boolean;
  tracksSerials?: boolean;
  gstVariant?: string | null;
  askCa?: { reason: string; rateBps?: number | null } | null;
  categoryId?: string | null;
  aliases?: string | null;
  notForSale?: boolean;
  customFields?: Record<string, unknown> | null;
  saltComposition?: string | null;
  drugSchedule?: Product['drugSchedule'];
  articleNo?: string | null;
  brand?: string | null;
  season?: string | null;
  gender?: Product['gender'];
  autoPart?: Record<string, unknown> | null;
  /** Cleaned item-level trade fields. */
  tradeFields?: Record<string, unknown> | null;
  defaultCessBps?: number | null;
  mrpPaise?: number | null;
  minSellingPricePaise?: number | null;
  discount?: { bps: number | null } | { paise: number | null } | null;
  /** null: the shop's default */
  priceIncludesTax?: boolean | null;
  negativeStockPolicy?: StockPolicy | null;
  unitRates?: UnitRate[] | null;
}

export type ProductPayload = Record<string, unknown> & { name: string; tracksBatches: boolean };

const TRADE_COLUMNS = ['saltComposition', 'drugSchedule', 'articleNo', 'brand', 'season', 'gender'] as const;
export const SIZE_WIDE_FIELDS: readonly string[] = [
  'sellingPricePaise', 'purchasePricePaise', 'mrpPaise', 'minSellingPricePaise', 'defaultDiscountBps', 'defaultDiscountPaise',
  'priceIncludesTax', 'brand', 'season', 'gender', 'articleNo', 'categoryId',
];

function text(v: string | null | undefined): string | undefined {
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : undefined;
}

function money(v: number | null | undefined): number | undefined {
  return typeof v === 'number' && Number.isSafeInteger(v) && v >= 0 ? v : undefined;
}

/** The GST part: exempt is rate 0 and exempt; an unknown rate sends no rate. */
export function gstRateFields(gst: ProductForm['gst']): { isGstExempt: boolean; defaultGstRateBps?: number } {
  if (gst.exempt) return { isGstExempt: true, defaultGstRateBps: 0 };
  return typeof gst.rateBps === 'number' ? { isGstExempt: false, defaultGstRateBps: gst.rateBps } : { isGstExempt: false };
}

function pricing(f: ProductForm): Record<string, unknown> {
  const out: Record<string, unknown> = {
    mrpPaise: f.mrpPaise ?? null,
    minSellingPricePaise: f.minSellingPricePaise ?? null,
    defaultDiscountBps: f.discount && 'bps' in f.discount ? f.discount.bps ?? null : null,
    defaultDiscountPaise: f.discount && 'paise' in f.discount ? f.discount.paise ?? null : null,
    priceIncludesTax: f.priceIncludesTax ?? null,
    negativeStockPolicy: f.negativeStockPolicy ?? null,
    unitRates: f.unitRates && f.unitRates.length ? f.unitRates : null,
  };
  return out;
}

/** The body of POST /products (or of a local row made offline). */
export function productPayload(f: ProductForm, tradeFieldsAccepted: boolean): ProductPayload {
  const p: ProductPayload = { name: f.name.trim(), tracksBatches: f.tracksBatches === true };
  const set = (k: string, v: unknown) => {
    if (v !== undefined && v !== null && v !== '') p[k] = v;
  };
  for (const k of ['sku', 'barcode', 'hsnCode', 'unit', 'description'] as const) set(k, text(f[k]));
  set('sellingPricePaise', money(f.sellingPricePaise));
  set('purchasePricePaise', money(f.purchasePricePaise));
  Object.assign(p, gstRateFields(f.gst));
  if (f.isLiquor) p.isLiquor = true;
  if (f.tracksSerials) p.tracksSerials = true;
  set('gstVariant', text(f.gstVariant));
  if (f.askCa && f.askCa.reason.trim().length >= 3) {
    p.askCa = { reason: f.askCa.reason.trim().slice(0, 500), ...(typeof f.askCa.rateBps === 'number' ? { rateBps: f.askCa.rateBps } : {}) };
  }
  set('categoryId', text(f.categoryId));
  set('aliases', text(f.aliases));
  if (f.notForSale) p.notForSale = true;
  set('customFields', cleanCustomFields(f.customFields));
  for (const k of TRADE_COLUMNS) set(k, text(f[k] as string | null | undefined));
  Object.assign(p, autoPartCreate(f.autoPart));
  Object.assign(p, itemTradeFieldsBody(f.tradeFields, { accepted: tradeFieldsAccepted, isNew: true }));
  if (typeof f.defaultCessBps === 'number') p.defaultCessBps = f.defaultCessBps;
  for (const [k, v] of Object.entries(pricing(f))) if (v !== null) p[k] = v;
  return p;
}

const same = (a: unknown, b: unknown): boolean => JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
const emptyish = (v: unknown): boolean => v === null || v === undefined || v === false || v === '' || (Array.isArray(v) && v.length === 0);

/**
 * The PATCH body of an edit: only the changed keys. Clearing the SKU, barcode, HSN code, unit or
 * a price sends nothing (the stored value stays); a cleared description is sent as empty text;
 * cleared pricing fields, category, other names, custom fields and trade columns as null.
 */
export function productPatch(row: Product, f: ProductForm, tradeFieldsAccepted: boolean): Record<string, unknown> {
  const full: Record<string, unknown> = { name: f.name.trim() };
  for (const k of ['sku', 'barcode', 'hsnCode', 'unit'] as const) {
    const t = text(f[k]);
    if (t !== undefined) full[k] = t;
  }
  full.description = (f.description ?? '').trim();
  const sp = money(f.sellingPricePaise);
  if (sp !== undefined) full.sellingPricePaise = sp;
  const pp = money(f.purchasePricePaise);
  if (pp !== undefined) full.purchasePricePaise = pp;
  Object.assign(full, gstRateFields(f.gst));
  if (f.isLiquor || row.isLiquor) full.isLiquor = f.isLiquor === true;
  const variant = text(f.gstVariant);
  if (variant !== undefined) full.gstVariant = variant;
  if (f.askCa && f.askCa.reason.trim().length >= 3) full.askCa = { reason: f.askCa.reason.trim().slice(0, 500) };
  Object.assign(full, pricing(f));
  if (f.defaultCessBps !== undefined) full.defaultCessBps = f.defaultCessBps;

  const patch: Record<string, unknown> = {};
  const r = row as unknown as Record<string, unknown>;
  for (const [k, v] of Object.entries(full)) {
    if (k === 'askCa') {
      patch[k] = v;
      continue;
    }
    if ((v === '' || v === null) && (r[k] === undefined || r[k] === null || r[k] === '')) continue;
    if (!same(v, r[k])) patch[k] = v;
  }
  const extras: Record<string, unknown> = {
    categoryId: text(f.categoryId) ?? null,
    aliases: text(f.aliases) ?? null,
    notForSale: f.notForSale === true,
    customFields: cleanCustomFields(f.customFields),
  };
  for (const k of TRADE_COLUMNS) extras[k] = text(f[k] as string | null | undefined) ?? null;
  for (const [k, v] of Object.entries(extras)) {
    if (emptyish(v) && emptyish(r[k])) continue;
    if (!same(v, r[k])) patch[k] = v;
  }
  Object.assign(patch, autoPartPatch(f.autoPart, row.autoPart as AutoPart | null | undefined));
  Object.assign(patch, itemTradeFieldsBody(f.tradeFields, { accepted: tradeFieldsAccepted, isNew: false, original: row.tradeFields }));
  return patch;
}

/** Whether an edit of an item with sizes should copy its size-wide fields to every size. */
export function touchesSizeWideFields(patch: Record<string, unknown>): boolean {
  return SIZE_WIDE_FIELDS.some((k) => k in patch);
}
