// What a bill made offline is sent as, and its lines merged with the cloud's answer.
import { idsOf, type LocalRow, type StoreName } from '../localdb';
import type { OfflineNumber } from './device';
import { isText as text } from './push';

const HEADER_TEXTS = [
  'poNumber', 'poDate', 'vehicleNumber', 'transporterName', 'ewayBillNumber', 'dispatchNumber', 'deliveryDate',
  'salespersonUserId', 'storeId', 'counterStaffId', 'creditOverrideReason', 'notes', 'terms',
] as const;

// A bill's due date, delivery address and export details, kept on the local bill as they were typed.
const DETAIL_TEXTS = ['dueDate', 'supplyType', 'exportType', 'destinationCountryCode', 'shippingBillNumber', 'shippingBillDate', 'portCode'] as const;

function hasTradeValue(fields: unknown): fields is Record<string, unknown> {
  return Boolean(fields) && typeof fields === 'object'
    && Object.values(fields as Record<string, unknown>).some((v) => v !== null && v !== undefined && String(v).trim() !== '');
}

export async function serverIdOf(store: StoreName, id: unknown): Promise<string | null> {
  if (!text(id) || id === '') return null;
  const found = await idsOf(store, id);
  return found.row?.serverId ?? null;
}

/** The create body of a local bill, or null while its customer or an item has no cloud id yet. */
export async function invoiceBodyOf(row: LocalRow, tradeOn: boolean): Promise<Record<string, unknown> | null> {
  const contactId = await serverIdOf('contacts', row.contactLocalId);
  if (!contactId) return null;
  const lines: Record<string, unknown>[] = [];
  for (const l of (Array.isArray(row.lines) ? row.lines : []) as Record<string, unknown>[]) {
    const out: Record<string, unknown> = { quantity: l.quantity, unitPricePaise: l.unitPricePaise };
    const flat = typeof l.flatDiscountPaise === 'number' && l.flatDiscountPaise > 0 ? l.flatDiscountPaise
      : typeof l.discountPaise === 'number' && l.discountPaise > 0 && !l.discountBps ? l.discountPaise : 0;
    if (flat > 0) out.discountPaise = flat;
    if (l.discountBps) out.discountBps = l.discountBps;
    out.priceIncludesTax = l.priceIncludesTax === true;
    if (text(l.description) && l.description !== '') out.description = l.description;
    if (tradeOn && hasTradeValue(l.tradeFields)) out.tradeFields = l.tradeFields;
    if (text(l.serviceItemId) && l.serviceItemId !== '') {
      out.serviceItemId = l.serviceItemId;
    } else {
      const productId = await serverIdOf('products', l.productLocalId);
      if (!productId) return null;
      out.productId = productId;
      for (const f of ['freeQuantity', 'unit', 'refillDays', 'schemeId', 'batchId'] as const) {
        if (l[f] !== undefined && l[f] !== null && l[f] !== '') out[f] = l[f];
      }
      if (Array.isArray(l.serialNumbers) && l.serialNumbers.length) out.serialNumbers = l.serialNumbers;
      if (l.batchId && text(l.expiredOverrideReason) && l.expiredOverrideReason !== '') out.expiredOverrideReason = l.expiredOverrideReason;
    }
    lines.push(out);
  }
  const body: Record<string, unknown> = { contactId, invoiceDate: row.invoiceDate };
  const offline = row.offline as OfflineNumber | null | undefined;
  if (offline?.series) body.series = offline.series;
  if (text(row.placeOfSupplyStateCode) && row.placeOfSupplyStateCode !== '') body.placeOfSupplyStateCode = row.placeOfSupplyStateCode;
  if (tradeOn && hasTradeValue(row.tradeFields)) body.tradeFields = row.tradeFields;
  for (const f of HEADER_TEXTS) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  for (const f of DETAIL_TEXTS) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  if (row.shipTo && typeof row.shipTo === 'object') body.shipTo = row.shipTo;
  if (row.reverseCharge === true) body.reverseCharge = true;
  if (typeof row.billDiscountBps === 'number' && row.billDiscountBps !== 0) body.billDiscountBps = row.billDiscountBps;
  if (typeof row.billDiscountPaise === 'number' && row.billDiscountPaise !== 0) body.billDiscountPaise = row.billDiscountPaise;
  if (Array.isArray(row.charges) && row.charges.length) body.additionalCharges = row.charges;
  if (typeof row.tcsRateBps === 'number') {
    body.tcsRateBps = row.tcsRateBps;
    if (text(row.tcsSection) && row.tcsSection !== '') body.tcsSection = row.tcsSection;
  }
  for (const f of ['patientName', 'doctorName', 'doctorRegNo'] as const) {
    const v = row[f];
    if (text(v) && v.trim() !== '') body[f] = v.trim();
  }
  if (text(row.couponCode) && row.couponCode.trim() !== '') body.couponCode = row.couponCode.trim().toUpperCase();
  if (row.patientAge !== undefined && row.patientAge !== null) body.patientAge = row.patientAge;
  if (row.loyaltyPointsRedeem !== undefined && row.loyaltyPointsRedeem !== null) body.loyaltyPointsRedeem = row.loyaltyPointsRedeem;
  // A table bill settled offline: the cloud prices it by the table rule it was printed with and links it to its order.
  if (text(row.restaurantOrderId) && row.restaurantOrderId.trim() !== '') body.restaurantOrderId = row.restaurantOrderId.trim();
  body.lines = lines;
  return body;
}

/** The cloud's lines with the local names and item ids kept, when they pair up one to one. */
export function mergeLines(local: readonly Record<string, unknown>[], reply: unknown): Record<string, unknown>[] {
  if (!Array.isArray(reply) || reply.length === 0) return [...local];
  const rows = reply.filter((l) => l && typeof l === 'object') as Record<string, unknown>[];
  if (rows.filter((l) => l.isCharge !== true).length !== local.length) return [...local];
  const sorted = [...rows].sort((a, b) => Number(a.lineNumber ?? 0) - Number(b.lineNumber ?? 0));
  let next = 0;
  return sorted.map((l) => {
    if (l.isCharge === true) return { ...l, name: l.sourceName };
    const mine = local[next++];
    const out: Record<string, unknown> = { ...l, name: l.sourceName ?? mine.name };
    if (mine.productLocalId !== undefined) out.productLocalId = mine.productLocalId;
    return out;
  });
}

export function numberOf(v: unknown, fallback: number | null = null): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}
