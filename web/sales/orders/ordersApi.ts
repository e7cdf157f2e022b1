// The sale-order calls the desk makes, over the endpoint catalogue.
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { readAllPages } from '../../cloud/endpoints/request';
import type { SalesOrder } from './orders';

export const ORDER_PAGE_LIMIT = 50;

/** Every order, page by page (at most the catalogue's page limit). */
export async function listAllOrders(): Promise<SalesOrder[]> {
  return (await readAllPages<SalesOrder>((page) => documentCalls.listSalesOrders({ page, limit: ORDER_PAGE_LIMIT }))).items;
}

export const getOrder = (id: string) => documentCalls.getSalesOrder<SalesOrder>(id);
export const createOrder = (body: Record<string, unknown>) => documentCalls.createSalesOrder<SalesOrder>(body);
export const updateOrder = (id: string, body: Record<string, unknown>) => documentCalls.updateSalesOrder<SalesOrder>(id, body);
export const setOrderStep = (id: string, step: string) => documentCalls.setSalesOrderStep(id, { step });
export const cancelOrder = (id: string) => documentCalls.cancelSalesOrder(id, {});
export const convertOrder = (id: string) => documentCalls.convertSalesOrderToInvoice(id, {});
export const takeAdvance = (id: string, body: { amountPaise: number; source: string }, key: string) =>
  documentCalls.addSalesOrderAdvance<SalesOrder>(id, body, { key });
export const applyAdvance = (id: string) => documentCalls.applySalesOrderAdvance(id, {});
