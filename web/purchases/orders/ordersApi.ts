// The purchase-order calls the desk makes, over the endpoint catalogue.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { itemsOf } from '../../cloud/endpoints/request';
import type { PurchaseOrder } from './orders';

export const ORDER_PAGE_SIZE = 20;

export interface OrderPage { items: PurchaseOrder[]; total: number; totalPages: number }

export async function listOrders(page: number): Promise<OrderPage> {
  const r = await documentCalls.listPurchaseOrders<{ pagination?: { total?: number; totalPages?: number } }>({ page, limit: ORDER_PAGE_SIZE });
  const items = itemsOf<PurchaseOrder>(r);
  return { items, total: r?.pagination?.total ?? items.length, totalPages: Math.max(1, r?.pagination?.totalPages ?? 1) };
}

export const getOrder = (id: string) => documentCalls.getPurchaseOrder<PurchaseOrder>(id);
export const createOrder = (body: Record<string, unknown>, key: string) => documentCalls.createPurchaseOrder<PurchaseOrder>(body, { key });
export const updateOrder = (id: string, body: Record<string, unknown>) => documentCalls.updatePurchaseOrder<PurchaseOrder>(id, body);
export const cancelOrder = (id: string, reason: string) => documentCalls.cancelPurchaseOrder(id, { reason });
