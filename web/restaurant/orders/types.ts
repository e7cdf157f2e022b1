// The restaurant's running orders as this computer keeps them, and the shape of a change to them.
import type { SyncState } from '../../cloud/localdb';

export type OrderType = 'DINE_IN' | 'TAKEAWAY' | 'DELIVERY';
export const ORDER_TYPES: readonly OrderType[] = ['DINE_IN', 'TAKEAWAY', 'DELIVERY'];

export type OrderStatus = 'OPEN' | 'BILL_PRINTED' | 'BILLED' | 'CANCELLED';
export const ORDER_STATUSES: readonly OrderStatus[] = ['OPEN', 'BILL_PRINTED', 'BILLED', 'CANCELLED'];
export const OPEN_ORDER_STATUSES: readonly OrderStatus[] = ['OPEN', 'BILL_PRINTED'];

export type DishStatus = 'PENDING' | 'NEW' | 'SENT' | 'READY' | 'VOID';
/** Ranks, not stored values: a dish only ever moves to a higher rank. */
export const DISH_STATUS_RANK: Readonly<Record<DishStatus, number>> = { PENDING: 0, NEW: 1, SENT: 2, READY: 3, VOID: 9 };

export type KotStatus = 'OPEN' | 'READY';

export interface KitchenTicket {
  id: string;
  orderId: string;
  kotNumber: number;
  stationId: string | null;
  status: KotStatus;
  createdAt: string;
}

export interface OrderDish {
  id: string;
  orderId: string;
  productId: string;
  name: string;
  /** Decimal text, at most 3 decimals. */
  quantity: string;
  unitPricePaise: number;
  note: string | null;
  status: DishStatus;
  kotId: string | null;
  stationId: string | null;
  source: string;
  voidReason: string | null;
  seat: number | null;
  sentAt: string | null;
  readyAt: string | null;
  createdAt: string | null;
  /** The step-up token that proves the app-lock PIN for cancelling this sent dish; kept until the cloud answers. */
  pinProof?: string | null;
}

export interface RestaurantOrder {
  id: string;
  serverId: string | null;
  orderType: OrderType;
  tableId: string | null;
  tokenNumber: number | null;
  status: OrderStatus;
  guests: number | null;
  customerName: string | null;
  customerPhone: string | null;
  deliveryAddress: string | null;
  guestFlag: string | null;
  deliveryPerson: string | null;
  discountReason: string | null;
  tipPaise: number;
  serviceChargeBps: number;
  discountBps: number;
  discountPaise: number;
  source: string;
  aggregatorOrderRef: string | null;
  openedAt: string | null;
  billPrintedAt: string | null;
  billedAt: string | null;
  invoiceIds: string[];
  mergedIntoId: string | null;
  chargedToStayId: string | null;
  items: OrderDish[];
  kots: KitchenTicket[];
  deletedAt: string | null;
  /** Unsent changes: entity id (the order's, a KOT's or a dish's) to the stamp of its last change. */
  _dirty: Record<string, number>;
  /** Numbers of this order's KOTs the cloud refused and this computer dropped; they still count for the day. */
  _spentKots?: Array<Pick<KitchenTicket, 'kotNumber' | 'createdAt'>>;
  _sync: SyncState;
  _error: string | null;
  updatedAt: string;
  tenantId?: string;
}

type Partly<T> = { [K in keyof T]?: T[K] | null };

/** Partial rows, each with its id (KOTs and dishes also their order's); an absent field is left as it is. */
export interface RestaurantChange {
  orders?: Array<Partly<RestaurantOrder> & { id: string }>;
  kots?: Array<Partly<KitchenTicket> & { id: string; orderId: string }>;
  items?: Array<Partly<OrderDish> & { id: string; orderId: string }>;
}

export interface RestaurantArea {
  id: string;
  name: string;
  sortOrder: number;
  deletedAt: string | null;
}

export interface RestaurantTable {
  id: string;
  name: string;
  areaId: string | null;
  seats: number | null;
  sortOrder: number;
  deletedAt: string | null;
}

export interface KitchenStation {
  id: string;
  name: string;
  categoryIds: string[];
  isDefault: boolean;
  deletedAt: string | null;
}

export interface PriceRule {
  id: string;
  name: string;
  areaId: string | null;
  /** Minutes 0-1439 of the India-time day; both null or both set. */
  fromMin: number | null;
  toMin: number | null;
  adjustBps: number;
}

/** The part of the floor record this module reads; the floor screen keeps the rest. */
export interface FloorRecord {
  settings: {
    soldOutProductIds?: string[];
    priceRules?: PriceRule[];
    [field: string]: unknown;
  };
  serverNow?: string | null;
  [field: string]: unknown;
}

export interface Refusal {
  id: string;
  reason: string;
}

export interface MenuDish {
  name: string;
  pricePaise: number | null;
}

/** What a change is checked against besides the orders themselves. */
export interface RestaurantContext {
  canBill: boolean;
  /** ISO time of the change. */
  now: string;
  dish(productId: string): MenuDish | null;
  /** Name of a table that is not deleted, else null. */
  tableName(tableId: string): string | null;
  finished(productId: string): boolean;
  priceFor(productId: string, pricePaise: number, tableId: string | null): number;
  /** A fresh dirty stamp, new for every call. */
  stamp(): number;
  /** Takeaway and delivery count their tokens apart (the trade preference "order.separateTokens"). */
  separateTokens?: boolean;
}
