// The item editor's form values as typed, read from a kept item, checked, and turned into the
// create body or the edit's patch.
import { toBps, toPaise, isQuantity } from '../../shell/format';
import type { Product, StockPolicy, UnitRate } from '../product';
import { productPatch, type ProductForm } from '../payload';
import { isPlainObject, type TradeFieldValues } from '../../trades/fieldValues';
import { isAllowedRate } from './gstRates';
import { hsnTooShort } from './formPlan';

export interface UnitRow { key: string; unit: string; factor: string; rate: string; mrp: string }

export interface ItemFormState {
  name: string; sku: string; barcode: string; description: string; hsnCode: string; unit: string; unitByHand: boolean;
  salePrice: string; purchasePrice: string; rate: string; exempt: boolean; liquor: boolean;
  tracksBatches: boolean; tracksSerials: boolean;
  openingQty: string; asOf: string; lowStock: string; batchNo: string; mfgDate: string; expDate: string;
  mrp: string; minPrice: string; discount: string; discountMode: '%' | '₹'; includesTax: 'shop' | 'yes' | 'no';
  stockPolicy: '' | StockPolicy; unitRows: UnitRow[]; size: string; colour: string;
  categoryId: string; aliases: string; notForSale: boolean; brand: string; season: string; articleNo: string;
  saltComposition: string; drugSchedule: string; gender: string; autoPart: Record<string, unknown>;
  tradeFields: TradeFieldValues | null; customFields: Record<string, string>;
  cess: string; gstVariant: string | null; askCa: { reason: string; rate: string } | null;
  /** The packed/loose twin to open after saving a new item. */
  twin: { name: string; variant: string } | null;
}

const rupees = (paise: number | null | undefined) => (typeof paise === 'number' ? String(paise / 100) : '');

export function blankForm(today: string): ItemFormState {
  return {
    name: '', sku: '', barcode: '', description: '', hsnCode: '', unit: '', unitByHand: false, salePrice: '', purchasePrice: '',
    rate: '', exempt: false, liquor: false, tracksBatches: false, tracksSerials: false, openingQty: '', asOf: today, lowStock: '',
    batchNo: '', mfgDate: '', expDate: '', mrp: '', minPrice: '', discount: '', discountMode: '%', includesTax: 'shop',
    stockPolicy: '', unitRows: [], size: '', colour: '', categoryId: '', aliases: '', notForSale: false, brand: '', season: '',
    articleNo: '', saltComposition: '', drugSchedule: '', gender: '', autoPart: {}, tradeFields: null, customFields: {},
    cess: '', gstVariant: null, askCa: null, twin: null,
  };
}

let rowKeys = 0;
export const newUnitRow = (unit = '', factor = ''): UnitRow => ({ key: `u${++rowKeys}`, unit, factor, rate: '', mrp: '' });

/** The form with buying units added that it lacks (by unit name); a rate not yet known is left for the user. */
export function withUnitRates(f: ItemFormState, rates: readonly UnitRate[] | undefined): ItemFormState {
  const have = new Set(f.unitRows.map((r) => r.unit.trim().toUpperCase()));
  const added = (rates ?? []).filter((u) => u.unit.trim() && !have.has(u.unit.trim().toUpperCase()))
    .map((u) => ({ ...newUnitRow(u.unit, u.factor), rate: u.ratePaise > 0 ? rupees(u.ratePaise) : '', mrp: rupees(u.mrpPaise) }));
  return added.length ? { ...f, unitRows: [...f.unitRows, ...added] } : f;
}

/** Every box filled from a kept item. */
export function formFromRow(row: Product, today: string): ItemFormState {
  const f = blankForm(today);
  const t = (v: unknown) => (typeof v === 'string' ? v : '');
  return {
    ...f, name: row.name ?? '', sku: t(row.sku), barcode: t(row.barcode), description: t(row.description), hsnCode: t(row.hsnCode),
    unit: t(row.unit), unitByHand: !!row.unit, salePrice: rupees(row.sellingPricePaise), purchasePrice: rupees(row.purchasePricePaise),
    rate: row.isGstExempt ? '0' : typeof row.defaultGstRateBps === 'number' ? String(row.defaultGstRateBps / 100) : '',
    exempt: row.isGstExempt === true, liquor: row.isLiquor === true, tracksBatches: row.tracksBatches === true,
    tracksSerials: row.tracksSerials === true, mrp: rupees(row.mrpPaise), minPrice: rupees(row.minSellingPricePaise),
    discount: typeof row.defaultDiscountBps === 'number' ? String(row.defaultDiscountBps / 100) : rupees(row.defaultDiscountPaise),
    discountMode: typeof row.defaultDiscountBps === 'number' || typeof row.defaultDiscountPaise !== 'number' ? '%' : '₹',
    includesTax: row.priceIncludesTax === true ? 'yes' : row.priceIncludesTax === false ? 'no' : 'shop',
    stockPolicy: row.negativeStockPolicy ?? '',
    unitRows: (row.unitRates ?? []).map((u) => ({ ...newUnitRow(u.unit, u.factor), rate: rupees(u.ratePaise), mrp: rupees(u.mrpPaise) })),
    size: t(row.variantSize), colour: t(row.variantColour), categoryId: t(row.categoryId), aliases: t(row.aliases),
    notForSale: row.notForSale === true, brand: t(row.brand), season: t(row.season), articleNo: t(row.articleNo),
    saltComposition: t(row.saltComposition), drugSchedule: t(row.drugSchedule), gender: t(row.gender), autoPart: autoPartBoxes(row.autoPart),
    tradeFields: isPlainObject(row.tradeFields) && Object.keys(row.tradeFields).length ? row.tradeFields as TradeFieldValues : null,
    customFields: Object.fromEntries(Object.entries(row.customFields ?? {}).filter(([, v]) => typeof v === 'string' || typeof v === 'number').map(([k, v]) => [k, String(v)])),
    cess: typeof row.defaultCessBps === 'number' ? String(row.defaultCessBps / 100) : '', gstVariant: row.gstVariant ?? null,
  };
}

/** The auto-part facts as the form's boxes hold them: other numbers as one comma list. */
function autoPartBoxes(a: Product['autoPart']): Record<string, unknown> {
  if (!a || typeof a !== 'object') return {};
  const out: Record<string, unknown> = { ...a };
  if (Array.isArray(a.otherNos)) out.otherNos = a.otherNos.join(', ');
  if (typeof a.warrantyMonths === 'number') out.warrantyMonths = String(a.warrantyMonths);
  return out;
}

const FACTOR = /^\d{1,9}(\.\d{1,6})?$/;
const amountOk = (s: string) => !s.trim() || toPaise(s) !== null;

export function unitRowOk(r: UnitRow): boolean {
  const u = r.unit.trim();
  return u.length > 0 && u.length <= 10 && FACTOR.test(r.factor.trim()) && Number(r.factor) > 0 && toPaise(r.rate) !== null
    && (!r.mrp.trim() || (toPaise(r.mrp) ?? 0) > 0);
}

/** The boxes that are wrong as typed (each gets the danger border). */
export function invalidBoxes(f: ItemFormState, o: { variantItem: boolean; hsnDigits: number | null }): Set<string> {
  const bad = new Set<string>();
  if (!amountOk(f.salePrice)) bad.add('salePrice');
  if (!amountOk(f.purchasePrice)) bad.add('purchasePrice');
  if (f.rate.trim() && !f.exempt && (toBps(f.rate) === null || !isAllowedRate(toBps(f.rate)!))) bad.add('rate');
  if (f.openingQty.trim() && !isQuantity(f.openingQty)) bad.add('openingQty');
  if (f.lowStock.trim() && !isQuantity(f.lowStock)) bad.add('lowStock');
  if (!amountOk(f.mrp)) bad.add('mrp');
  if (!amountOk(f.minPrice)) bad.add('minPrice');
  if (f.discount.trim() && (f.discountMode === '%' ? toBps(f.discount) === null : toPaise(f.discount) === null)) bad.add('discount');
  if (f.cess.trim() && toBps(f.cess) === null) bad.add('cess');
  f.unitRows.forEach((r) => { if (!unitRowOk(r)) bad.add(`unit:${r.key}`); });
  if (o.variantItem && !f.size.trim() && !f.colour.trim()) bad.add('size');
  if (hsnTooShort(f.hsnCode, o.hsnDigits)) bad.add('hsnCode');
  return bad;
}

const orNull = (s: string) => (s.trim() ? s.trim() : null);
const paiseOrNull = (s: string) => (s.trim() ? toPaise(s) : null);

/** The values handed to the create body and the patch. */
export function productFormOf(f: ItemFormState): ProductForm {
  const rateBps = f.rate.trim() ? toBps(f.rate) : null;
  return {
    name: f.name, sku: orNull(f.sku), barcode: orNull(f.barcode), hsnCode: orNull(f.hsnCode), unit: orNull(f.unit.toUpperCase()),
    description: f.description, sellingPricePaise: paiseOrNull(f.salePrice), purchasePricePaise: paiseOrNull(f.purchasePrice),
    gst: f.exempt ? { exempt: true } : { exempt: false, rateBps }, isLiquor: f.liquor, tracksBatches: f.tracksBatches,
    tracksSerials: f.tracksSerials, gstVariant: f.gstVariant,
    askCa: f.askCa ? { reason: f.askCa.reason, rateBps: f.askCa.rate.trim() ? toBps(f.askCa.rate) : null } : null,
    categoryId: orNull(f.categoryId), aliases: orNull(f.aliases), notForSale: f.notForSale,
    brand: orNull(f.brand), season: orNull(f.season), articleNo: orNull(f.articleNo),
    saltComposition: orNull(f.saltComposition), drugSchedule: (orNull(f.drugSchedule) as Product['drugSchedule']) ?? null,
    gender: (orNull(f.gender) as Product['gender']) ?? null, autoPart: f.autoPart, tradeFields: f.tradeFields, customFields: f.customFields,
    defaultCessBps: f.cess.trim() ? toBps(f.cess) : null, mrpPaise: paiseOrNull(f.mrp), minSellingPricePaise: paiseOrNull(f.minPrice),
    discount: !f.discount.trim() ? null : f.discountMode === '%' ? { bps: toBps(f.discount) } : { paise: toPaise(f.discount) },
    priceIncludesTax: f.includesTax === 'shop' ? null : f.includesTax === 'yes',
    negativeStockPolicy: f.stockPolicy || null,
    unitRates: f.unitRows.filter(unitRowOk).map((r): UnitRate => ({
      unit: r.unit.trim().toUpperCase(), factor: r.factor.trim(), ratePaise: toPaise(r.rate)!,
      ...(r.mrp.trim() ? { mrpPaise: toPaise(r.mrp)! } : {}),
    })),
  };
}

// Boxes whose clearing the plain patch would leave unsent, so the cloud kept the old value.
const CLEARABLE = ['sku', 'barcode', 'hsnCode', 'unit', 'sellingPricePaise', 'purchasePricePaise'] as const;

/**
 * The patch of an edit: the changed keys, where a box that was cleared is sent as null so the
 * cloud forgets it too; a size or colour item also sends its size and colour.
 */
export function editPatch(row: Product, f: ItemFormState, o: { tradeFieldsOn: boolean; variantItem: boolean; online: boolean }): Record<string, unknown> {
  const form = productFormOf(f);
  const patch = productPatch(row, form, o.tradeFieldsOn);
  const r = row as unknown as Record<string, unknown>;
  for (const k of CLEARABLE) {
    const had = r[k] !== undefined && r[k] !== null && r[k] !== '';
    if (had && (form[k] === null || form[k] === undefined)) patch[k] = null;
  }
  if (o.variantItem) {
    if ((f.size.trim() || null) !== (row.variantSize ?? null)) patch.variantSize = f.size.trim() || null;
    if ((f.colour.trim() || null) !== (row.variantColour ?? null)) patch.variantColour = f.colour.trim() || null;
  }
  if (o.online && typeof row.tracksBatches === 'boolean' && row.tracksBatches !== f.tracksBatches) patch.tracksBatches = f.tracksBatches;
  return patch;
}

/** The keys of a patch the cloud's reply does not carry as sent: those were not saved. */
export function unsavedKeys(patch: Record<string, unknown>, reply: Record<string, unknown> | null): string[] {
  if (!reply) return [];
  const norm = (v: unknown) => JSON.stringify(v === undefined || v === '' ? null : v);
  return Object.keys(patch).filter((k) => k !== 'askCa' && k !== 'applyToSizes' && norm(patch[k]) !== norm(reply[k]));
}

export interface UnitConversion { fromSymbol: string; toSymbol: string; numerator: number; denominator: number }

/** A ratio as a factor: up to 6 decimals, trailing zeros cut; nothing when not positive. */
export function unitRatioText(numerator: number, denominator: number): string {
  if (!(numerator > 0) || !(denominator > 0)) return '';
  return (numerator / denominator).toFixed(6).replace(/\.?0+$/, '');
}

/** How many base units one of this unit holds, from the shop's conversions either way round. */
export function factorFromConversions(unit: string, base: string, conversions: readonly UnitConversion[]): string {
  const u = unit.trim().toUpperCase();
  const b = base.trim().toUpperCase();
  const there = conversions.find((c) => c.fromSymbol.toUpperCase() === u && c.toSymbol.toUpperCase() === b);
  if (there) return unitRatioText(there.numerator, there.denominator);
  const back = conversions.find((c) => c.fromSymbol.toUpperCase() === b && c.toSymbol.toUpperCase() === u);
  return back ? unitRatioText(back.denominator, back.numerator) : '';
}
