// Stock: batches, stock entries, counts, stock reports, reorder, serials, categories and custom fields.
import { getJson, del, p, patchJson, postJson, putJson, query } from './request';

export const batchSummary = () => getJson('/inventory/batches/summary');
export const batchesOf = (productId: string) => getJson(`/inventory/batches${query({ productId })}`);
export const batchesNearExpiry = () => getJson('/inventory/batches/near-expiry');
export const expiredBatches = () => getJson('/inventory/batches/expired');
export const recordStockEntry = (body: Record<string, unknown>) => postJson('/inventory/stock-entries', body);
export const transferStock = (body: Record<string, unknown>) => postJson('/inventory/transfers', body);

export const listStockCounts = () => getJson('/inventory/counts');
export const startStockCount = (body: Record<string, unknown>) => postJson('/inventory/counts', body);
export const getStockCount = (id: string) => getJson(p`/inventory/counts/${id}`);
export const saveStockCountLines = (id: string, body: Record<string, unknown>) => putJson(p`/inventory/counts/${id}/lines`, body);
export const postStockCount = (id: string) => postJson(p`/inventory/counts/${id}/post`);
export const cancelStockCount = (id: string) => postJson(p`/inventory/counts/${id}/cancel`);

export const stockLossReport = () => getJson('/inventory/reports/losses');
export const stockAgeingReport = () => getJson('/inventory/reports/ageing');
export const stockMovementReport = (days: number) => getJson(`/inventory/reports/movement${query({ days })}`);
export const overstockReport = () => getJson('/inventory/reports/overstock');

export const reorderPlan = (leadDays: number, salesDays: number) => getJson(`/inventory/reorder${query({ leadDays, salesDays })}`);
export const setArticleReorder = (id: string, body: Record<string, unknown>) => putJson(p`/inventory/reorder/articles/${id}`, body);
export const setItemReorderPack = (id: string, body: Record<string, unknown>) => putJson(p`/inventory/reorder/items/${id}/pack`, body);
export const draftReorderOrders = (body: Record<string, unknown>) => postJson('/inventory/reorder/draft-orders', body);
export const confirmPurchaseOrder = (id: string) => postJson(p`/purchase-orders/${id}/confirm`, {});

export const serialsOf = (productId: string) => getJson(`/inventory/serials${query({ productId })}`);
export const lookupSerial = (q: string) => getJson(`/inventory/serials/lookup${query({ q })}`);
export const serialReport = (opts: Record<string, string | undefined> = {}) => getJson(`/inventory/serials/report${query(opts)}`);
export const updateSerial = (id: string, changes: Record<string, unknown>) => patchJson(p`/inventory/serials/${id}`, changes);

export const stockValue = (opts: { basis?: string; withGst?: boolean } = {}) => getJson(`/inventory-items/stock-value${query(opts)}`);

export const createDefaultCategories = () => postJson('/item-categories/default');
export const itemCategorySummary = (opts: Record<string, string | undefined> = {}) => getJson(`/item-categories/summary${query(opts)}`);
export const createCustomField = (body: Record<string, unknown>) => postJson('/custom-fields', body);
export const updateCustomField = (id: string, changes: Record<string, unknown>) => patchJson(p`/custom-fields/${id}`, changes);
export const deleteCustomField = (id: string) => del(p`/custom-fields/${id}`);
export const productPriceSheet = (body: Record<string, unknown>) => postJson('/products/price-sheet', body);

export const previewMerge = (body: Record<string, unknown>) => postJson('/merge/preview', body);
export const mergeRecords = (body: Record<string, unknown>) => postJson('/merge', body);

export const expiryDesk = (days: number) => getJson(`/expiry-desk${query({ days })}`);
export const draftExpiryReturns = (body: Record<string, unknown>) => postJson('/expiry-desk/return-drafts', body);
