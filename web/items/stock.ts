// An item's stock row, its levels and its movements, over the endpoint catalogue. A missing stock
// row (404) only means no stock has been recorded yet.
import { ApiError } from '../cloud/errors';
import { inventoryByProduct, recordStockMovement, stockMovementsOf, updateInventoryItem } from '../cloud/endpoints/products';
import { isStockDelta } from './product';

export interface InventoryItem {
  id: string;
  productId: string;
  quantityOnHand: string;
  reorderLevel: string | null;
  overstockLevel?: string | null;
}

export interface StockMovementIn {
  productId: string;
  quantityDelta: string;
  movementDate?: string;
  notes?: string;
  reason?: string;
  batchId?: string;
  batchNo?: string;
  expDate?: string;
  mfgDate?: string;
}

export interface StockMovementRow {
  id: string;
  type: string;
  movementDate: string | null;
  quantityDelta: string;
  balanceAfter: string | null;
  notes: string | null;
}

export async function inventoryItemOf(productId: string): Promise<InventoryItem | null> {
  try {
    return (await inventoryByProduct(productId)) as InventoryItem;
  } catch (e) {
    if (e instanceof ApiError && e.status === 404) return null;
    throw e;
  }
}

export function setReorderLevel(id: string, level: string | null): Promise<unknown> {
  return updateInventoryItem(id, { reorderLevel: level });
}

export function setOverstockLevel(id: string, level: string | null): Promise<unknown> {
  return updateInventoryItem(id, { overstockLevel: level });
}

function checked(m: StockMovementIn, type: 'OPENING' | 'ADJUSTMENT'): Record<string, unknown> {
  if (!isStockDelta(m.quantityDelta, type)) throw new RangeError('quantity');
  const body: Record<string, unknown> = { ...m, quantityDelta: m.quantityDelta.trim(), type };
  // a stock-out reason goes only with stock going out
  if (!(type === 'ADJUSTMENT' && body.quantityDelta && String(body.quantityDelta).startsWith('-'))) delete body.reason;
  return body;
}

export async function addOpeningStock(m: StockMovementIn): Promise<unknown> {
  return recordStockMovement(checked(m, 'OPENING'));
}

export async function adjustStock(m: StockMovementIn): Promise<unknown> {
  return recordStockMovement(checked(m, 'ADJUSTMENT'));
}

export async function listMovements(productId: string): Promise<StockMovementRow[]> {
  const reply = (await stockMovementsOf(productId)) as { items?: StockMovementRow[] } | null;
  return Array.isArray(reply?.items) ? reply.items : [];
}
