// The one rule set every change to the running orders goes through: who may do what, and how
// statuses move. Pure: the orders and the context in, the changed rows and any refusals out.
import { nextDayNumber, nextOrderToken, qtyToMillis, usedKotNumbers } from './numbers';
import { REFUSED, REFUSED_WITH, refusalWith } from './reasons';
import { keepHigherDishStatus, mergeOrderStatus } from './rules';
import {
  DISH_STATUS_RANK, type DishStatus, type KitchenTicket, ORDER_STATUSES, ORDER_TYPES, type OrderDish, type OrderStatus,
  type OrderType, OPEN_ORDER_STATUSES, type Refusal, type RestaurantChange, type RestaurantContext, type RestaurantOrder,
} from './types';

export interface ReduceResult {
  /** The rows the change touched, by order id. */
  orders: Map<string, RestaurantOrder>;
  refused: Refusal[];
}

const ABSENT = Symbol('absent');
type Maybe<T> = T | typeof ABSENT;

// Texts are compared trimmed and an empty one is null; numbers are whole (truncated); anything
// else counts as not given.
function textOf(v: unknown): Maybe<string | null> {
  if (v === null) return null;
  if (typeof v !== 'string') return ABSENT;
  const t = v.trim();
  return t === '' ? null : t;
}

function intOf(v: unknown): Maybe<number> {
  return typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : ABSENT;
}

function intOrNullOf(v: unknown): Maybe<number | null> {
  return v === null ? null : intOf(v);
}

function oneOf<T extends string>(v: unknown, names: readonly T[]): Maybe<T> {
  return typeof v === 'string' && (names as readonly string[]).includes(v) ? (v as T) : ABSENT;
}

const has = (entry: object, key: string) => Object.prototype.hasOwnProperty.call(entry, key);
const isOpen = (o: RestaurantOrder) => OPEN_ORDER_STATUSES.includes(o.status);
const isClosed = (s: OrderStatus) => s === 'BILLED' || s === 'CANCELLED';
const DISH_STATUSES = Object.keys(DISH_STATUS_RANK) as DishStatus[];

class Refused extends Error {
  constructor(readonly reason: string) {
    super(reason);
  }
}

function refuse(reason: string): never {
  throw new Refused(reason);
}

export function reduceRestaurantChange(orders: readonly RestaurantOrder[], change: RestaurantChange,
  ctx: RestaurantContext): ReduceResult {
  const work = new Map<string, RestaurantOrder>();
  for (const o of orders) work.set(o.id, o);
  const changed = new Map<string, RestaurantOrder>();
  const refused: Refusal[] = [];
  // Which order holds each KOT and dish, kept in step as entries move them.
  const kotHolder = new Map<string, string>();
  const dishHolder = new Map<string, string>();
  for (const o of orders) {
    for (const k of o.kots ?? []) kotHolder.set(k.id, o.id);
    for (const d of o.items ?? []) dishHolder.set(d.id, o.id);
  }

  /** A copy of the order that this change may alter; later entries see it. */
  const editable = (id: string): RestaurantOrder => {
    const had = changed.get(id);
    if (had) return had;
    const o = work.get(id)!;
    const copy: RestaurantOrder = { ...o, items: [...(o.items ?? [])], kots: [...(o.kots ?? [])], _dirty: { ...(o._dirty ?? {}) } };
    work.set(id, copy);
    changed.set(id, copy);
    return copy;
  };
  const dirtied = new Set<string>();
  const markDirty = (o: RestaurantOrder, entityId: string) => {
    dirtied.add(o.id);
    o._sync = 'pending';
    o.updatedAt = ctx.now;
    o._dirty[entityId] = ctx.stamp();
  };
  const tableFree = (tableId: string, self: string | null) => {
    for (const o of work.values()) {
      if (o.id !== self && o.tableId === tableId && isOpen(o) && !o.deletedAt) return false;
    }
    return true;
  };
  const checkTable = (tableId: string | null) => {
    if (!tableId) refuse(REFUSED.needTable);
    const name = ctx.tableName(tableId);
    if (name === null) refuse(REFUSED.tableRemoved);
    return name;
  };
  const attempt = (id: string, step: () => void) => {
    try {
      step();
    } catch (error) {
      if (!(error instanceof Refused)) throw error;
      refused.push({ id, reason: error.reason });
    }
  };

  for (const entry of change.orders ?? []) {
    attempt(entry.id, () => {
      if (work.has(entry.id)) changeOrder(entry);
      else newOrder(entry);
    });
  }
  for (const entry of change.kots ?? []) attempt(entry.id, () => kot(entry));
  for (const entry of change.items ?? []) attempt(entry.id, () => dish(entry));
  const out = new Map<string, RestaurantOrder>();
  for (const id of dirtied) out.set(id, changed.get(id)!);
  return { orders: out, refused };

  function newOrder(e: NonNullable<RestaurantChange['orders']>[number]) {
    const orderType = oneOf<OrderType>(e.orderType, ORDER_TYPES);
    if (orderType === ABSENT) refuse(REFUSED.needType);
    let tableId: string | null = null;
    if (orderType === 'DINE_IN') {
      const t = textOf(e.tableId);
      tableId = t === ABSENT ? null : t;
      const name = checkTable(tableId);
      if (!tableFree(tableId!, null)) refuse(refusalWith(REFUSED_WITH.tableBusy, name));
    }
    const given = oneOf<OrderStatus>(e.status, ORDER_STATUSES);
    const status = given === ABSENT ? 'OPEN' : given;
    if (status !== 'OPEN' && !ctx.canBill) refuse(REFUSED.canPrint);
    const money = (v: unknown) => { const n = intOf(v); return n === ABSENT ? 0 : n; };
    const serviceChargeBps = money(e.serviceChargeBps);
    const discountBps = money(e.discountBps);
    const discountPaise = money(e.discountPaise);
    if (!ctx.canBill && (serviceChargeBps !== 0 || discountBps !== 0 || discountPaise !== 0)) refuse(REFUSED.canDiscount);
    const text = (v: unknown) => { const t = textOf(v); return t === ABSENT ? null : t; };
    const intOrNull = (v: unknown) => { const n = intOrNullOf(v); return n === ABSENT ? null : n; };
    const row: RestaurantOrder = {
      id: e.id,
      serverId: null,
      orderType,
      tableId,
      // A takeaway or delivery order given no token takes the day's next, counted here in the
      // queue so two quick orders never share one.
      tokenNumber: orderType !== 'DINE_IN' && e.tokenNumber === undefined
        ? nextOrderToken([...work.values()], orderType, ctx.separateTokens === true, Date.parse(ctx.now))
        : intOrNull(e.tokenNumber),
      status,
      guests: intOrNull(e.guests),
      customerName: text(e.customerName),
      customerPhone: text(e.customerPhone),
      deliveryAddress: text(e.deliveryAddress),
      guestFlag: text(e.guestFlag),
      deliveryPerson: text(e.deliveryPerson),
      discountReason: text(e.discountReason),
      tipPaise: 0,
      serviceChargeBps,
      discountBps,
      discountPaise,
      source: text(e.source) ?? 'STAFF',
      aggregatorOrderRef: text(e.aggregatorOrderRef),
      openedAt: text(e.openedAt) ?? ctx.now,
      billPrintedAt: status === 'BILL_PRINTED' ? ctx.now : null,
      billedAt: null,
      invoiceIds: [],
      mergedIntoId: null,
      chargedToStayId: null,
      items: [],
      kots: [],
      deletedAt: null,
      _dirty: {},
      _sync: 'pending',
      _error: null,
      updatedAt: ctx.now,
    };
    markDirty(row, row.id);
    work.set(row.id, row);
    changed.set(row.id, row);
  }

  function changeOrder(e: NonNullable<RestaurantChange['orders']>[number]) {
    const o = editable(e.id);
    const before = o.status;
    const closed = isClosed(before);
    let touched = false;
    const requested = oneOf<OrderStatus>(e.status, ORDER_STATUSES);
    if (requested !== ABSENT && requested !== before) {
      const next = mergeOrderStatus(before, requested);
      if (next !== before) {
        if (next !== 'OPEN' && !ctx.canBill) refuse(REFUSED.canPrint);
        o.status = next;
        if (next === 'BILL_PRINTED') o.billPrintedAt = ctx.now;
        if (next === 'BILLED') o.billedAt = ctx.now;
        if (next === 'CANCELLED') o.deletedAt = ctx.now;
        touched = true;
      }
    }
    for (const field of ['serviceChargeBps', 'discountBps', 'discountPaise'] as const) {
      const v = intOf(e[field]);
      if (v === ABSENT || v === o[field]) continue;
      if (!ctx.canBill) refuse(REFUSED.canDiscount);
      if (closed) refuse(REFUSED.closed);
      o[field] = v;
      touched = true;
    }
    if (has(e, 'tableId')) {
      const t = textOf(e.tableId);
      if (t !== ABSENT && t !== o.tableId) {
        if (!ctx.canBill) refuse(REFUSED.canMove);
        if (closed) refuse(REFUSED.closed);
        const name = checkTable(t);
        if (!tableFree(t!, o.id)) refuse(refusalWith(REFUSED_WITH.tableBusy, name));
        o.tableId = t;
        touched = true;
      }
    }
    const merged = textOf(e.mergedIntoId);
    if (merged !== ABSENT && merged !== o.mergedIntoId) {
      if (!ctx.canBill) refuse(REFUSED.canMerge);
      o.mergedIntoId = merged;
      touched = true;
    }
    for (const field of ['guests', 'tokenNumber'] as const) {
      const v = intOrNullOf(e[field]);
      if (v === ABSENT || v === o[field]) continue;
      o[field] = v;
      touched = true;
    }
    for (const field of ['customerName', 'customerPhone', 'deliveryAddress', 'guestFlag', 'deliveryPerson'] as const) {
      const v = textOf(e[field]);
      if (v === ABSENT || v === (o[field] ?? null)) continue;
      o[field] = v;
      touched = true;
    }
    if (Array.isArray(e.invoiceIds)) {
      // The bills that settled the order; only the one who bills may name them.
      const ids = e.invoiceIds.filter((v): v is string => typeof v === 'string' && v.trim() !== '').map((v) => v.trim());
      if (ids.join('\u0000') !== (o.invoiceIds ?? []).join('\u0000')) {
        if (!ctx.canBill) refuse(REFUSED.canPrint);
        o.invoiceIds = ids;
        touched = true;
      }
    }
    const reason = textOf(e.discountReason);
    if (reason !== ABSENT && reason !== (o.discountReason ?? null)) {
      if (!ctx.canBill) refuse(REFUSED.canDiscount);
      if (closed) refuse(REFUSED.closed);
      o.discountReason = reason;
      touched = true;
    }
    if (touched) markDirty(o, o.id);
  }

  function kot(e: NonNullable<RestaurantChange['kots']>[number]) {
    const holderId = kotHolder.get(e.id);
    const targetId = typeof e.orderId === 'string' && e.orderId ? e.orderId : holderId;
    if (holderId === undefined) {
      if (!targetId || !work.has(targetId)) refuse(REFUSED.kotOrderMissing);
      const target = editable(targetId);
      const given = intOf(e.kotNumber);
      // A ticket always has a number: one not given is the day's next.
      const kotNumber = given === ABSENT ? nextDayNumber(usedKotNumbers([...work.values()]), Date.parse(ctx.now)) : given;
      const station = textOf(e.stationId);
      const ticket: KitchenTicket = {
        id: e.id,
        orderId: target.id,
        kotNumber,
        stationId: station === ABSENT ? null : station,
        status: e.status === 'READY' ? 'READY' : 'OPEN',
        createdAt: ctx.now,
      };
      target.kots.push(ticket);
      kotHolder.set(ticket.id, target.id);
      markDirty(target, ticket.id);
      return;
    }
    const moving = targetId !== holderId;
    if (moving) {
      if (!ctx.canBill) refuse(REFUSED.canMerge);
      if (!work.has(targetId!)) refuse(REFUSED.kotOrderMissing);
    }
    const holder = editable(holderId);
    const at = holder.kots.findIndex((k) => k.id === e.id);
    let ticket = holder.kots[at];
    let touched = false;
    if (e.status === 'READY' && ticket.status !== 'READY') {
      ticket = { ...ticket, status: 'READY' };
      touched = true;
    }
    if (moving) {
      holder.kots.splice(at, 1);
      // The ticket's unsent change goes with it; left here it would never be answered.
      delete holder._dirty[ticket.id];
      markDirty(holder, holder.id);
      const target = editable(targetId!);
      target.kots.push({ ...ticket, orderId: target.id });
      kotHolder.set(ticket.id, target.id);
      markDirty(target, ticket.id);
    } else if (touched) {
      holder.kots[at] = ticket;
      markDirty(holder, ticket.id);
    }
  }

  function dish(e: NonNullable<RestaurantChange['items']>[number]) {
    const holderId = dishHolder.get(e.id);
    const targetId = typeof e.orderId === 'string' && e.orderId ? e.orderId : holderId;
    if (!targetId || !work.has(targetId)) refuse(REFUSED.dishOrderMissing);
    if (holderId === undefined) {
      newDish(e, targetId);
      return;
    }
    const holder = editable(holderId);
    const at = holder.items.findIndex((d) => d.id === e.id);
    const was = holder.items[at];
    const d: OrderDish = { ...was };
    let touched = false;
    // An existing dish keeps its status unless one is given; it never moves down.
    const requested = oneOf<DishStatus>(e.status, DISH_STATUSES);
    const next = requested === ABSENT ? was.status : keepHigherDishStatus(was.status, requested);
    if (next !== was.status) {
      if (next === 'VOID') {
        const why = textOf(e.voidReason);
        if (why === ABSENT || why === null) refuse(REFUSED.sayVoid);
        if ((was.status === 'SENT' || was.status === 'READY') && !ctx.canBill) refuse(REFUSED.canVoidSent);
        d.status = 'VOID';
        d.voidReason = why;
        const proof = textOf(e.pinProof);
        if (proof !== ABSENT && proof !== null) d.pinProof = proof;
      } else {
        if (!isOpen(holder)) refuse(REFUSED.billed);
        d.status = next;
        if (next === 'SENT') {
          d.sentAt = ctx.now;
          const kotId = textOf(e.kotId);
          const station = textOf(e.stationId);
          if (kotId !== ABSENT && kotId !== null) d.kotId = kotId;
          if (station !== ABSENT && station !== null) d.stationId = station;
        }
        if (next === 'READY') d.readyAt = ctx.now;
      }
      touched = true;
    }
    const target = work.get(targetId)!;
    if (was.status === 'NEW' || was.status === 'PENDING') {
      if (typeof e.quantity === 'string' && qtyToMillis(e.quantity) !== qtyToMillis(was.quantity)) {
        d.quantity = e.quantity.trim();
        touched = true;
      }
      const note = textOf(e.note);
      if (note !== ABSENT && note !== (was.note ?? null)) {
        d.note = note;
        touched = true;
      }
    } else if ((was.status === 'SENT' || was.status === 'READY') && d.status !== 'VOID' && isOpen(target)
      && typeof e.quantity === 'string') {
      const millis = qtyToMillis(e.quantity);
      // A larger quantity for a dish the kitchen has is left out: more of it is a new dish.
      if (millis < qtyToMillis(was.quantity)) {
        if (!ctx.canBill) refuse(REFUSED.canReduce);
        if (millis <= 0) refuse(REFUSED.cancelWhole);
        const why = textOf(e.voidReason);
        if (why === ABSENT || why === null) refuse(REFUSED.sayReduce);
        d.quantity = e.quantity.trim();
        touched = true;
      }
    }
    const seat = intOrNullOf(e.seat);
    if (seat !== ABSENT && seat !== (was.seat ?? null)) {
      d.seat = seat;
      touched = true;
    }
    if (targetId !== holderId) {
      if (!ctx.canBill) refuse(REFUSED.canMoveDish);
      if (!isOpen(target)) refuse(REFUSED.targetBilled);
      holder.items.splice(at, 1);
      delete holder._dirty[d.id];
      markDirty(holder, holder.id);
      const into = editable(targetId);
      into.items.push({ ...d, orderId: into.id });
      dishHolder.set(d.id, into.id);
      markDirty(into, d.id);
    } else if (touched) {
      holder.items[at] = d;
      markDirty(holder, d.id);
    }
  }

  function newDish(e: NonNullable<RestaurantChange['items']>[number], targetId: string) {
    if (!isOpen(work.get(targetId)!)) refuse(REFUSED.billedAddNew);
    const requested = e.status === undefined || e.status === null ? 'NEW' : e.status;
    if (requested !== 'NEW' && requested !== 'SENT') refuse(REFUSED.newDishStatus);
    const productId = typeof e.productId === 'string' ? e.productId.trim() : '';
    const menu = productId ? ctx.dish(productId) : null;
    if (!menu) refuse(REFUSED.offMenu);
    if (ctx.finished(productId)) refuse(refusalWith(REFUSED_WITH.finished, menu.name));
    const quantity = typeof e.quantity === 'string' ? e.quantity.trim() : typeof e.quantity === 'number' ? String(e.quantity) : '1';
    qtyToMillis(quantity);
    const given = intOf(e.unitPricePaise);
    const target = editable(targetId);
    let unitPricePaise: number;
    if (ctx.canBill && given !== ABSENT) unitPricePaise = given;
    else if (menu.pricePaise !== null) unitPricePaise = ctx.priceFor(productId, menu.pricePaise, target.tableId);
    else refuse(refusalWith(REFUSED_WITH.noPrice, menu.name));
    const text = (v: unknown) => { const t = textOf(v); return t === ABSENT ? null : t; };
    const seat = intOrNullOf(e.seat);
    const d: OrderDish = {
      id: e.id,
      orderId: target.id,
      productId,
      name: menu.name,
      quantity,
      unitPricePaise,
      note: text(e.note),
      status: requested,
      kotId: text(e.kotId),
      stationId: text(e.stationId),
      source: 'STAFF',
      voidReason: null,
      seat: seat === ABSENT ? null : seat,
      sentAt: requested === 'SENT' ? ctx.now : null,
      readyAt: null,
      createdAt: ctx.now,
    };
    target.items.push(d);
    dishHolder.set(d.id, target.id);
    markDirty(target, d.id);
    if (target.status === 'BILL_PRINTED') {
      // The printed pre-bill no longer holds every dish; the order itself goes out again too.
      target.status = 'OPEN';
      markDirty(target, target.id);
    }
  }
}
