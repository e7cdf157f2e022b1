// Settling without the internet: one ordinary bill made on this computer by the counter's own
// local bill maker (offline number, pushed by the bill sync), and the order marked billed.
//
// A bill and an order are two writes. So the order is marked as being billed first, the mark
// then carries the bill's id, and only then is the order closed: a retry, a second click or a
// restart that finds the mark finishes that settle with its bill instead of making another.
import { markText, translate, translateWith } from '../../i18n/translate';
import { allRaw, get, putRows, type LocalRow } from '../../cloud/localdb';
import { registerPushStep } from '../../cloud/sync/run';
import { createLocalInvoice, type LocalBillCharge, type LocalBillInputLine, type LocalInvoice, type LocalInvoiceRequest } from '../../billing/offlineBill';
import { sellerDocKind } from '../../billing/gst';
import { billingPrefs, roundOffOn } from '../../billing/settings';
import { shopStateCode } from '../../cloud/endpoints/businesses';
import { istDay } from '../../shell/format';
import {
  applyRestaurantInStep, millisToQty, OPEN_ORDER_STATUSES, restaurantOrders, restaurantQueue, type RestaurantOrder,
} from '../orders';
import { pushRestaurantChanges } from '../sync';
import { isServiceCode, priceTableBill, rateTableLine, RESTAURANT_SAC, tableGoodsAtDishRate, tableRateOf, type TableItem } from '../bill';
import { groupLiveDishes } from '../running/preBill';
import { walkInContact } from './walkIn';

export const ALREADY_CLOSED = markText('This order is already closed.');
export const APP_ORDER_ONLINE = markText("A delivery app's order is billed online. Connect to settle it.");
export const QR_WAITING = markText('A guest QR order is waiting. Accept or decline it first.');
export const SEND_FIRST = markText('Send the dishes to the kitchen first.');
export const NO_SHOP = markText('The shop details are not loaded on this computer yet. Connect once, then try again.');
export const NOT_AN_ITEM = markText('A dish on this order is no longer an item on this computer.');
export const NOTHING_TO_BILL = markText('There is nothing on this order to bill.');
export const PIECE_RATE = markText('{0}: its GST goes by its price - bill it from New Invoice.');
export const NO_RATE = markText('{0} has no GST rate. Set it on the item, then settle.');

/** Kept on the order row from before its bill is made; the bill's local id once it is. */
export interface SettleMark {
  startedAt: string;
  invoiceLocalId: string | null;
}

type MarkedOrder = RestaurantOrder & { _settle?: SettleMark | null };

/** An item of the local store as the settle reads it. */
export type SettleProduct = TableItem & { id: string; serverId?: string | null; unit?: string | null; hsnCode?: string | null };

export interface OfflineSettle {
  order: RestaurantOrder;
  business: Record<string, unknown> | null | undefined;
  products: readonly SettleProduct[];
  /** The chosen customer's local id; none for the walk-in rule. */
  contactLocalId: string | null;
  /** The shop's default invoice terms, when it has any. */
  terms?: string;
}

export interface OfflineSettleDeps {
  createLocalInvoice: (req: LocalInvoiceRequest) => Promise<LocalInvoice>;
  walkIn: typeof walkInContact;
}

const liveDeps: OfflineSettleDeps = { createLocalInvoice, walkIn: (o, c) => walkInContact(o, c) };

export const settleMarkOf = (o: RestaurantOrder | null | undefined): SettleMark | null =>
  ((o as MarkedOrder | null | undefined)?._settle ?? null);

const isApp = (o: RestaurantOrder) => Boolean(o.source) && o.source !== 'STAFF' && o.source !== 'QR';
const fail = (text: string, ...values: Array<string | number>): never => {
  throw new Error(values.length ? translateWith(text, ...values) : translate(text));
};

async function readOrder(id: string): Promise<MarkedOrder | null> {
  return ((await get('restaurantOrders', id)) as unknown as MarkedOrder | undefined) ?? null;
}

async function writeMark(id: string, mark: SettleMark | null): Promise<void> {
  const row = await readOrder(id);
  if (!row) return;
  const next: MarkedOrder = { ...row };
  if (mark) next._settle = mark; else delete next._settle;
  await putRows('restaurantOrders', [next as unknown as LocalRow]);
}

/** The bill a marked settle made: by the id on the mark, else by the order it names. */
async function billOf(orderId: string, mark: SettleMark): Promise<LocalRow | null> {
  if (mark.invoiceLocalId) {
    const bill = await get('invoices', mark.invoiceLocalId);
    if (bill) return bill;
  }
  // Cut short between saving the bill and noting its id: rare, so a look through the bills will do.
  return (await allRaw('invoices')).find((b) => b.restaurantOrderId === orderId && !b.deletedAt) ?? null;
}

/** Closes the order on its bill; an order already closed (here or by the cloud) is left as it is. */
async function closeOn(order: MarkedOrder, billId: string): Promise<string[]> {
  if (order.deletedAt || !OPEN_ORDER_STATUSES.includes(order.status)) return [billId];
  await writeMark(order.id, { startedAt: order._settle?.startedAt ?? new Date().toISOString(), invoiceLocalId: billId });
  await applyRestaurantInStep({ orders: [{ id: order.id, status: 'BILLED', invoiceIds: [billId] }] });
  return [billId];
}

function checkOrder(order: RestaurantOrder | null, business: unknown): asserts order is RestaurantOrder {
  if (!order || order.deletedAt || !OPEN_ORDER_STATUSES.includes(order.status)) fail(ALREADY_CLOSED);
  if (isApp(order!)) fail(APP_ORDER_ONLINE);
  if (order!.items.some((d) => d.status === 'PENDING')) fail(QR_WAITING);
  if (order!.items.some((d) => d.status === 'NEW')) fail(SEND_FIRST);
  if (!business) fail(NO_SHOP);
}

/** The bill's lines and service charge, priced as a table bill. */
export function offlineBillLines(order: RestaurantOrder, business: Record<string, unknown>, products: readonly SettleProduct[],
  day: string = istDay()): { lines: LocalBillInputLine[]; charges: LocalBillCharge[] } {
  const byId = new Map<string, SettleProduct>();
  for (const p of products) byId.set(p.id, p);
  for (const p of products) if (p.serverId) byId.set(p.serverId, p);
  const groups = groupLiveDishes(order.items.filter((d) => d.status === 'SENT' || d.status === 'READY'));
  const items = groups.map((g) => byId.get(g.productId) ?? null);
  if (items.some((i) => i === null)) fail(NOT_AN_ITEM);
  if (groups.length === 0) fail(NOTHING_TO_BILL);
  const known = items as SettleProduct[];
  const supplyOnly = sellerDocKind(business, day) === 'BILL_OF_SUPPLY';
  const atDishRate = tableGoodsAtDishRate(business);
  const tableRateBps = tableRateOf(known, day);
  const pricesIncludeTax = billingPrefs().priceIncludesTaxDefault;
  const lines: LocalBillInputLine[] = groups.map((g, i) => {
    const item = known[i];
    const name = String(item.name ?? g.name);
    const rated = rateTableLine(item, g.qtyMillis, g.unitPricePaise, { atDishRate, tableRateBps, pricesIncludeTax, day });
    if (!rated.ok && !supplyOnly) fail(rated.why === 'pieceRate' ? PIECE_RATE : NO_RATE, name);
    const tableGood = atDishRate && !isServiceCode(item.hsnCode);
    const line: LocalBillInputLine = {
      productLocalId: item.id,
      name,
      quantity: millisToQty(g.qtyMillis),
      unitPricePaise: g.unitPricePaise,
      gstRateBps: supplyOnly || !rated.ok ? 0 : rated.line.gstRateBps,
      cessRateBps: supplyOnly || !rated.ok ? 0 : rated.line.cessRateBps,
      priceIncludesTax: rated.ok ? rated.line.priceIncludesTax : (typeof item.priceIncludesTax === 'boolean' ? item.priceIncludesTax : pricesIncludeTax),
    };
    if (item.unit) line.unit = String(item.unit);
    const hsn = tableGood ? RESTAURANT_SAC : String(item.hsnCode ?? '').trim();
    if (hsn) line.hsnCode = hsn;
    return line;
  });
  const { serviceCharge } = priceTableBill(lines.map((l, i) => ({
    qtyMillis: groups[i].qtyMillis, unitPricePaise: l.unitPricePaise, gstRateBps: l.gstRateBps, cessRateBps: l.cessRateBps ?? 0,
    priceIncludesTax: l.priceIncludesTax,
  })), { discountBps: order.discountBps, discountPaise: order.discountPaise, serviceChargeBps: order.serviceChargeBps, roundOff: roundOffOn() });
  return { lines, charges: serviceCharge ? [{ ...serviceCharge }] : [] };
}

async function settleStep(input: OfflineSettle, deps: OfflineSettleDeps): Promise<string[]> {
  const order = (await readOrder(input.order.id)) ?? (input.order as MarkedOrder);
  const mark = settleMarkOf(order);
  if (mark) {
    const bill = await billOf(order.id, mark);
    if (bill) return closeOn(order, bill.id);
    // Marked but no bill: that attempt stopped before making it; this one starts afresh.
  }
  checkOrder(order, input.business);
  const business = input.business as Record<string, unknown>;
  const { lines, charges } = offlineBillLines(order, business, input.products);
  const contactLocalId = await deps.walkIn(order, input.contactLocalId);
  const extras: LocalInvoiceRequest['extras'] = { charges, evenTax: true, restaurantOrderId: order.id };
  if (order.discountBps > 0) extras.billDiscountBps = order.discountBps;
  if (order.discountPaise > 0) extras.billDiscountPaise = order.discountPaise;
  if (order.tokenNumber !== null && order.tokenNumber !== undefined && order.orderType !== 'DINE_IN') extras.notes = `Token ${order.tokenNumber}`;
  if (input.terms?.trim()) extras.terms = input.terms.trim();
  const place = (typeof business.stateCode === 'string' && business.stateCode.trim()) || shopStateCode();
  await writeMark(order.id, { startedAt: new Date().toISOString(), invoiceLocalId: null });
  let bill: LocalInvoice;
  try {
    bill = await deps.createLocalInvoice({ contactLocalId, lines, placeOfSupply: place, extras, numbered: true });
  } catch (error) {
    await writeMark(order.id, null);
    throw error;
  }
  const now = (await readOrder(order.id)) ?? order;
  return closeOn(now, bill.id);
}

/** Makes the order's one bill here and closes the order on it: the bill's local id. */
export function settleOffline(input: OfflineSettle, deps: OfflineSettleDeps = liveDeps): Promise<string[]> {
  return restaurantQueue(() => settleStep(input, deps));
}

/**
 * After a restart: every order left marked finishes on its bill, or, when no bill was made, loses
 * its mark and stays open to be settled again.
 */
export function resumeOfflineSettles(): Promise<number> {
  return restaurantQueue(async () => {
    let finished = 0;
    for (const o of (await restaurantOrders()) as MarkedOrder[]) {
      const mark = settleMarkOf(o);
      // A closed order keeps its mark, so a late second click answers with the same bill.
      if (!mark || o.deletedAt || !OPEN_ORDER_STATUSES.includes(o.status)) continue;
      const bill = await billOf(o.id, mark);
      if (bill) {
        await closeOn(o, bill.id);
        finished += 1;
      } else {
        await writeMark(o.id, null);
      }
    }
    return finished;
  });
}

/** Finishes what a restart cut short first, so the order goes out billed with the rest. */
export async function sendRestaurantWork(): Promise<unknown> {
  await resumeOfflineSettles().catch(() => 0);
  return pushRestaurantChanges();
}

registerPushStep('restaurant', sendRestaurantWork);
