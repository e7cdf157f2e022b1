// Items, services and stock.
import { baseVersionHeaders } from '../api';
import { currentBusinessId } from '../session';
import { del, getJson, p, patchJson, postJson, putJson, query, readAllPages, type ListReply } from './request';

export interface ProductListOptions {
  page?: number;
  categoryId?: string;
  forSale?: boolean;
  search?: string;
  stockView?: string;
}

export function listProducts(opts: ProductListOptions = {}): Promise<ListReply<Record<string, unknown>>> {
  return getJson(`/products${query({
    page: opts.page ?? 1, limit: 20, isActive: true, categoryId: opts.categoryId,
    forSale: opts.forSale === true, search: opts.search, stockView: opts.stockView,
  })}`);
}

export function createProduct(fields: Record<string, unknown>, key?: string | null): Promise<Record<string, unknown>> {
  return postJson('/products', fields, key);
}

export function getProduct(id: string): Promise<Record<string, unknown>> {
  return getJson(p`/products/${id}`);
}

export function updateProduct(id: string, changes: Record<string, unknown>, baseVersion?: string | null): Promise<Record<string, unknown>> {
  return patchJson(p`/products/${id}`, changes, baseVersionHeaders(baseVersion));
}

export function deleteProduct(id: string): Promise<unknown> {
  return del(p`/products/${id}`);
}

export function makeVariantGrid(id: string, body: Record<string, unknown>): Promise<unknown> {
  return postJson(p`/products/${id}/variants/grid`, body);
}

export function listVariantsOf(articleId: string): Promise<unknown> {
  return getJson(`/products${query({ variantsOf: articleId, isActive: true, limit: 100 })}`);
}

export function setProductImage(id: string, body: Record<string, unknown>): Promise<unknown> {
  return putJson(p`/products/${id}/image`, body);
}

export function getProductImage(id: string): Promise<unknown> {
  return getJson(p`/products/${id}/image`);
}

export function bulkEditProducts(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/products/bulk-edit', body);
}

export function newBarcode(): Promise<unknown> {
  return getJson('/products/barcode/new');
}

export function productThumbs(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/products/thumbs', body);
}

export interface StockLevel {
  onHand: number;
  reorderLevel: number | null;
  stockValuePaise: number | null;
  batchNo: string | null;
  batchExpiry: string | null;
}

interface InventoryItem {
  productId?: unknown;
  quantityOnHand?: unknown;
  reorderLevel?: unknown;
  stockValuePaise?: unknown;
  batchNo?: unknown;
  batchExpiry?: unknown;
}

export interface StockReply { levels: Map<string, StockLevel>; truncated: boolean }

// The sweep under way, so a screen that may take a figure read a moment ago joins it instead of
// reading every page again (the item list opens while the counter's own sweep is running).
let sweep: { shop: string | null; reply: Promise<StockReply> } | null = null;

/**
 * Stock of every product (every page, at most 50); `truncated` says when the list was cut. With
 * `join`, a sweep already under way answers; without it a new sweep starts, for a caller that must
 * know the figure was asked for after its call.
 */
export function stockByProduct(opts: { join?: boolean } = {}): Promise<StockReply> {
  const shop = currentBusinessId();
  if (opts.join && sweep && sweep.shop === shop) return sweep.reply;
  const mine = { shop, reply: readStock() };
  sweep = mine;
  const done = () => { if (sweep === mine) sweep = null; };
  mine.reply.then(done, done);
  return mine.reply;
}

async function readStock(): Promise<StockReply> {
  const reply = await readAllPages<InventoryItem>((page) => getJson(`/inventory-items?page=${page}&limit=100`));
  const levels = new Map<string, StockLevel>();
  const num = (v: unknown) => (typeof v === 'number' ? v : v === null || v === undefined || v === '' ? null : Number(v));
  for (const it of reply.items) {
    if (it.productId === undefined || it.productId === null) continue;
    levels.set(String(it.productId), {
      onHand: num(it.quantityOnHand) ?? 0,
      reorderLevel: num(it.reorderLevel),
      stockValuePaise: num(it.stockValuePaise),
      batchNo: typeof it.batchNo === 'string' ? it.batchNo : null,
      batchExpiry: typeof it.batchExpiry === 'string' ? it.batchExpiry : null,
    });
  }
  return { levels, truncated: reply.truncated === true };
}

export function inventoryByProduct(productId: string): Promise<unknown> {
  return getJson(p`/inventory-items/by-product/${productId}`);
}

export function updateInventoryItem(id: string, changes: Record<string, unknown>): Promise<unknown> {
  return patchJson(p`/inventory-items/${id}`, changes);
}

export function createItemCategory(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/item-categories', body);
}

export function updateItemCategory(id: string, changes: Record<string, unknown>): Promise<unknown> {
  return patchJson(p`/item-categories/${id}`, changes);
}

export function createDefaultItemCategories(): Promise<unknown> {
  return postJson('/item-categories/default', {});
}

export function deleteItemCategory(id: string): Promise<unknown> {
  return del(p`/item-categories/${id}`);
}

export function listServiceItems(opts: { page?: number; search?: string } = {}): Promise<ListReply<Record<string, unknown>>> {
  return getJson(`/service-items${query({ page: opts.page ?? 1, limit: 20, isActive: true, search: opts.search })}`);
}

export function createServiceItem(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/service-items', body);
}

export function updateServiceItem(id: string, changes: Record<string, unknown>): Promise<unknown> {
  return patchJson(p`/service-items/${id}`, changes);
}

export function deleteServiceItem(id: string): Promise<unknown> {
  return del(p`/service-items/${id}`);
}

export function recordStockMovement(body: Record<string, unknown>): Promise<unknown> {
  return postJson('/stock-movements', body);
}

export function stockMovementsOf(productId: string): Promise<unknown> {
  return getJson(`/stock-movements${query({ productId, limit: 20 })}`);
}

export function listGodowns(opts: Record<string, string | boolean | undefined> = {}): Promise<unknown> {
  return getJson(`/godowns${query(opts)}`);
}

export function createGodown(body: { name: string }): Promise<unknown> {
  return postJson('/godowns', body);
}

export function updateGodown(id: string, changes: { name?: string; isDefault?: true }): Promise<unknown> {
  return patchJson(p`/godowns/${id}`, changes);
}

export function deleteGodown(id: string): Promise<unknown> {
  return del(p`/godowns/${id}`);
}

export function listUnits(): Promise<unknown> {
  return getJson('/units');
}
