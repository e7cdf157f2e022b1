// The factory desk's cloud calls, through the endpoint catalogue.
import { tradeCalls as calls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import type { Bom, FactoryReport, OrdersReport, Plan } from './factoryRules';

export interface EntryRow { id: string; number: string; productName: string; quantity: string; unit?: string | null; producedOn: string; batchNo?: string | null; status: 'POSTED' | 'CANCELLED' }
export interface Entry extends EntryRow { lines: Array<{ kind: string; name: string; quantity: string; unit?: string | null }>; cancelReason?: string | null }
export interface Posted { id?: string; number?: string; quantity?: string; unit?: string | null; warnings?: { shortages?: unknown[] } | null; queued?: boolean }
export interface OrderRow { id: string; number: string; customerName: string; productName: string; productId: string; quantity: string; unit?: string | null; dueOn?: string | null; overdue?: boolean; status: string }
export interface Cost { id: string; incurredOn: string; kind: 'LABOUR' | 'OTHER'; description: string; amountPaise: number }
export interface Dispatch { id: string; dispatchedOn: string; quantity: string; challanNumber?: string | null; vehicleNo?: string | null; status: 'DISPATCHED' | 'CANCELLED' }
export interface WorkOrder extends OrderRow {
  customerRef?: string | null; cancelReason?: string | null;
  balance: { ordered: string; made: string; dispatched: string; toMake: string; toSend: string; inHand: string };
  runs: Array<{ number: string; quantity: string; status: string }>;
  cost: { materialPaise: number; wastagePaise: number; scrapCreditPaise: number; labourPaise: number; otherPaise: number; totalPaise: number; perUnitPaise: number | null; uncostedLines: number };
  costs: Cost[]; dispatches: Dispatch[];
}

export const listBoms = async (): Promise<Bom[]> => itemsOf<Bom>(await calls.listManufacturingBoms());
export const saveBom = (body: Record<string, unknown>) => calls.saveManufacturingBoms(body);
export const removeBom = (id: string) => calls.deleteManufacturingBom(id);
export const planOf = (id: string, quantity: string) => calls.getManufacturingBomPlan<Plan>(id, { quantity });

export const listEntries = async (): Promise<EntryRow[]> => itemsOf<EntryRow>(await calls.listManufacturingProduction());
export const getEntry = (id: string) => calls.getManufacturingProduction<Entry>(id);
export const postEntry = (body: Record<string, unknown>, key: string) => calls.createManufacturingProduction<Posted>(body, { key });
export const cancelEntry = (id: string, reason: string) => calls.cancelManufacturingProduction(id, { reason });

export const factoryReport = (q: { from?: string; to?: string }) => calls.getManufacturingReport<FactoryReport>(q);
export const ordersReport = (q: { from: string; to: string }) => calls.getManufacturingWorkOrdersReport<OrdersReport>(q);

export const listOrders = async (openOnly: boolean): Promise<OrderRow[]> =>
  itemsOf<OrderRow>(await calls.listManufacturingWorkOrders(openOnly ? { status: 'OPEN' } : {}));
export const getOrder = (id: string) => calls.getManufacturingWorkOrder<WorkOrder>(id);
export const createOrder = (body: Record<string, unknown>, key: string) => calls.createManufacturingWorkOrder<{ id: string }>(body, { key });
export const addCost = (id: string, body: Record<string, unknown>, key: string) => calls.addManufacturingWorkOrderCost(id, body, { key });
export const removeCost = (id: string, costId: string) => calls.deleteManufacturingWorkOrderCost(id, costId);
export const dispatch = (id: string, body: Record<string, unknown>) => calls.dispatchManufacturingWorkOrder(id, body);
export const cancelDispatch = (id: string, dispatchId: string, reason: string) => calls.cancelManufacturingWorkOrderDispatch(id, dispatchId, { reason });
export const closeOrder = (id: string) => calls.closeManufacturingWorkOrder(id, {});
export const cancelOrder = (id: string, reason: string) => calls.cancelManufacturingWorkOrder(id, { reason });
