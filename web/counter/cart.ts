// The cart being rung up: line snapshots, pricing through the bill arithmetic, merging and quantity
// steps, cart problems and the bill discount's cap. Pure: the panel and the sale screen call these.
import { priceBill, withValueSlabs, type BillDiscount, type LineCalcInput, type PricedBill } from '../billing/arithmetic';
import { gstRateOf, cessRateOf, gstSlabsOf, lacksGstRate, needsRateSlabs } from '../billing/gstRate';
import { isIntraState, placeOfSupplyOf, sellerDocKind, type BusinessTaxFields } from '../billing/gst';
import { parseQtyMillis, qtyText } from '../billing/helpers';
import { randomUuid } from '../cloud/ids';
import { keepValue, keptValue } from '../cloud/kept';
import { istDay } from '../shell/format';
import type { Product } from '../items/product';
import { itemRate, type RulePriceList } from '../billing/priceRule';

export interface CartItem {
  id: string;
  name: string;
  hsnCode?: string;
  unit?: string;
  sellingPricePaise?: number | null;
  isGstExempt?: boolean;
  defaultGstRateBps?: number;
  gstRateChanges?: Product['gstRateChanges'];
  defaultCessBps?: number | null;
  gstRateSlabs?: Product['gstRateSlabs'];
  priceIncludesTax?: boolean | null;
  tracksBatches?: true;
  tracksSerials?: true;
  drugSchedule?: Product['drugSchedule'];
  saltComposition?: string;
  mrpPaise?: number;
  serverId?: string;
  tradeFields?: Record<string, unknown>;
  brand?: string;
}

export interface CartLine {
  key: string;
  item: CartItem;
  quantity: string;
  note?: string;
  batchId?: string;
  serials?: string[];
  tradeFields?: Record<string, unknown>;
  unitPricePaise?: number;
  detail?: string;
  blocked?: string;
}

export type CartDiscount = { bps: number } | { paise: number };

export interface CounterCart {
  lines: CartLine[];
  customerId: string | null;
  discount?: CartDiscount;
  /** The bill's own trade fields (a vehicle and its km reading). */
  tradeFields?: Record<string, unknown>;
}

export interface PriceCustomer { id: string; name: string; stateCode?: string | null; gstin?: string | null; priceListId?: string | null }

export interface CounterPriceContext {
  business: BusinessTaxFields | null;
  gstBusiness: BusinessTaxFields | null;
  customer: PriceCustomer | null;
  roundOff: boolean;
  online: boolean;
  /** The India business day; today when not given. */
  day?: string;
  /** The shop's active price lists as last read (none: every item at its own rate). */
  priceLists?: readonly RulePriceList[];
}

export type ItemProblem = 'PRICE' | 'GST' | 'SLABS' | null;
export type CartProblem = 'BLOCKED' | 'SERIALS' | null;

export function cartItemOf(p: Product): CartItem {
  const c: CartItem = {
    id: String(p.id ?? p.serverId ?? ''), name: p.name, hsnCode: p.hsnCode, unit: p.unit, sellingPricePaise: p.sellingPricePaise ?? null,
    isGstExempt: p.isGstExempt, defaultGstRateBps: p.defaultGstRateBps, gstRateChanges: p.gstRateChanges,
    defaultCessBps: p.defaultCessBps, gstRateSlabs: p.gstRateSlabs, priceIncludesTax: p.priceIncludesTax,
  };
  if (p.tracksBatches) c.tracksBatches = true;
  if (p.tracksSerials) c.tracksSerials = true;
  if (p.drugSchedule) c.drugSchedule = p.drugSchedule;
  if (p.saltComposition) c.saltComposition = p.saltComposition;
  if (typeof p.mrpPaise === 'number' && p.mrpPaise > 0) c.mrpPaise = p.mrpPaise;
  if (p.serverId) c.serverId = p.serverId;
  if (p.tradeFields) c.tradeFields = p.tradeFields;
  if (p.brand) c.brand = p.brand;
  return c;
}

function dayOf(ctx: CounterPriceContext): string {
  return ctx.day ?? istDay();
}

function isBillOfSupply(ctx: CounterPriceContext): boolean {
  return sellerDocKind(ctx.gstBusiness ?? ctx.business, dayOf(ctx)) === 'BILL_OF_SUPPLY';
}

export function itemProblem(item: CartItem, ctx: CounterPriceContext, unitPricePaise?: number): ItemProblem {
  const day = dayOf(ctx);
  if (unitPricePaise === undefined && (typeof item.sellingPricePaise !== 'number')) return 'PRICE';
  if (isBillOfSupply(ctx)) return null;
  if (lacksGstRate(item, day)) return 'GST';
  if (!ctx.online && needsRateSlabs(item)) return 'SLABS';
  return null;
}

/** The rate a price list gives this line's item for the cart's customer and day; none when no list prices it. */
export function listedPrice(line: CartLine, ctx: CounterPriceContext): number | undefined {
  if (!ctx.priceLists?.length) return undefined;
  const item = { id: line.item.serverId ?? line.item.id, brand: line.item.brand ?? null, sellingPricePaise: line.item.sellingPricePaise };
  const r = itemRate(ctx.priceLists, { customerListId: ctx.customer?.priceListId ?? null, day: dayOf(ctx) }, item, line.quantity);
  return r.listId !== null && r.pricePaise !== null ? r.pricePaise : undefined;
}

/** A typed price, else a list's, else none (the item's own). */
export function linePrice(line: CartLine, ctx: CounterPriceContext): number | undefined {
  return line.unitPricePaise ?? listedPrice(line, ctx);
}

export function priceCartLine(line: CartLine, ctx: CounterPriceContext): LineCalcInput | null {
  const qtyMillis = parseQtyMillis(line.quantity);
  const price = linePrice(line, ctx);
  if (qtyMillis === null || itemProblem(line.item, ctx, price) !== null) return null;
  const bos = isBillOfSupply(ctx);
  const day = dayOf(ctx);
  const input: LineCalcInput = {
    qtyMillis,
    unitPricePaise: price ?? (line.item.sellingPricePaise as number),
    gstRateBps: bos ? 0 : gstRateOf(line.item, day) ?? 0,
    cessRateBps: bos ? 0 : cessRateOf(line.item, day),
    priceIncludesTax: line.item.priceIncludesTax === true,
  };
  return withValueSlabs(input, bos ? null : gstSlabsOf(line.item));
}

export function isCartIntraState(ctx: CounterPriceContext): boolean {
  if (isBillOfSupply(ctx)) return false;
  const seller = (ctx.gstBusiness ?? ctx.business)?.stateCode ?? null;
  return isIntraState(seller, placeOfSupplyOf(null, ctx.customer, seller));
}

export function priceCart(lines: readonly CartLine[], ctx: CounterPriceContext, discount?: CartDiscount | null): PricedBill | null {
  const inputs: LineCalcInput[] = [];
  for (const l of lines) {
    const i = priceCartLine(l, ctx);
    if (!i) return null;
    inputs.push(i);
  }
  const intra = isCartIntraState(ctx);
  return priceBill(inputs.map((i) => ({ ...i, evenTax: intra })), [], discount as BillDiscount | undefined, ctx.roundOff, null, intra);
}

function isPlain(l: CartLine): boolean {
  return !l.note && !l.batchId && !(l.serials && l.serials.length) && !l.tradeFields && l.unitPricePaise === undefined;
}

export function stepQty(quantity: string, dir: 1 | -1): string {
  const m = parseQtyMillis(quantity) ?? 1000;
  return qtyText(Math.max(1000, m + dir * 1000));
}

export function appendLine(lines: readonly CartLine[], item: CartItem, extra: Partial<Omit<CartLine, 'key' | 'item'>> = {}, quantity = '1'): CartLine[] {
  return [...lines, { key: randomUuid(), item, quantity, ...extra }];
}

export function addToCart(lines: readonly CartLine[], item: CartItem, quantity = '1'): CartLine[] {
  if (item.tracksSerials) return appendLine(lines, item, { serials: [] }, quantity);
  if (quantity === '1') {
    const at = lines.findIndex((l) => l.item.id === item.id && isPlain(l));
    if (at >= 0) return lines.map((l, i) => (i === at ? { ...l, quantity: stepQty(l.quantity, 1) } : l));
  }
  return appendLine(lines, item, {}, quantity);
}

/** Whole pieces of a quantity, or null when it is not a whole number above 0. */
export function wholePieces(quantity: string): number | null {
  const m = parseQtyMillis(quantity);
  return m !== null && m % 1000 === 0 ? m / 1000 : null;
}

export function cartProblem(lines: readonly CartLine[]): CartProblem {
  if (lines.some((l) => l.blocked)) return 'BLOCKED';
  for (const l of lines) {
    if (!l.item.tracksSerials) continue;
    const need = wholePieces(l.quantity);
    if (need === null || (l.serials ?? []).length !== need) return 'SERIALS';
  }
  return null;
}

export function overDiscountCap(lines: readonly CartLine[], ctx: CounterPriceContext, discount: CartDiscount | null | undefined, capBps: number): boolean {
  if (!discount) return false;
  if ('bps' in discount) return discount.bps > capBps;
  const atCap = priceCart(lines, ctx, { bps: capBps });
  return atCap !== null && atCap.billDiscountPaise < discount.paise;
}

/** A stored cart: a value without a list of lines reads as an empty cart. */
export function cleanCart(raw: unknown): CounterCart {
  const o = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const lines = Array.isArray(o.lines)
    ? (o.lines as unknown[]).filter((l): l is CartLine => Boolean(l) && typeof l === 'object'
      && typeof (l as CartLine).key === 'string' && typeof (l as CartLine).quantity === 'string'
      && Boolean((l as CartLine).item) && typeof (l as CartLine).item.id === 'string')
    : [];
  const d = o.discount as Record<string, unknown> | undefined;
  const discount = d && Number.isInteger(d.bps) && (d.bps as number) > 0 ? { bps: d.bps as number }
    : d && Number.isInteger(d.paise) && (d.paise as number) > 0 ? { paise: d.paise as number } : undefined;
  return { lines, customerId: typeof o.customerId === 'string' ? o.customerId : null, ...(discount ? { discount } : {}) };
}

export const CART_PREFIX = 'vq.pos.cart.';

export function cartKey(shop: string | null): string {
  return `${CART_PREFIX}${shop || '-'}`;
}

// The cart lives in the local database (read at start), so a sale's emptying of it survives a
// crash as the bill does; a cart lost that way was never billed, and nothing kept depends on it.
export function readCart(shop: string | null): CounterCart {
  return cleanCart(keptValue(cartKey(shop)) ?? null);
}

export function saveCart(shop: string | null, cart: CounterCart): void {
  keepValue(cartKey(shop), cart).catch(() => undefined);
}
