// Held bills: carts put aside on this computer (at most ten, kept in the local database so they
// survive a crash), and bills a paired phone sends to the open shift, read from the cloud.
import { keepValue, keptValue } from '../cloud/kept';
import { listHeldBillsFromPhone } from '../cloud/endpoints/counter';
import { ApiError } from '../cloud/errors';
import type { Product } from '../items/product';
import { addToCart, cartItemOf, cleanCart, type CounterCart } from './cart';

export const HELD_BILLS_MAX = 10;
export const HELD_PREFIX = 'vq.pos.held.';
const heldKey = (shop: string | null) => `${HELD_PREFIX}${shop || '-'}`;

export interface HeldBill { id: string; heldAt: string; customer: string; lines: number; form: CounterCart }

export function readHeldBills(shop: string | null): HeldBill[] {
  const v = keptValue(heldKey(shop));
  if (!Array.isArray(v)) return [];
  return v.filter((h): h is HeldBill => Boolean(h) && typeof h === 'object' && typeof (h as HeldBill).id === 'string'
    && Boolean((h as HeldBill).form) && Array.isArray((h as HeldBill).form.lines))
    .map((h) => ({ ...h, form: cleanCart(h.form) }));
}

async function saveHeld(shop: string | null, list: HeldBill[]): Promise<void> {
  await keepValue(heldKey(shop), list);
}

/** The new list, or null when the counter already holds the most it can. */
export async function holdCart(shop: string | null, cart: CounterCart, customer: string,
  id: string, now = new Date()): Promise<HeldBill[] | null> {
  const list = readHeldBills(shop);
  if (list.length >= HELD_BILLS_MAX) return null;
  const next = [{ id, heldAt: now.toISOString(), customer, lines: cart.lines.length, form: cart }, ...list].slice(0, HELD_BILLS_MAX);
  await saveHeld(shop, next);
  return next;
}

/** The held cart, taken out of the list; null when it is no longer there. */
export async function takeHeld(shop: string | null, id: string): Promise<CounterCart | null> {
  const list = readHeldBills(shop);
  const hit = list.find((h) => h.id === id);
  if (!hit) return null;
  await saveHeld(shop, list.filter((h) => h.id !== id));
  return hit.form;
}

// ---- bills from the phone --------------------------------------------------------------------

export interface PhoneBill {
  id: string; createdAt: string; sessionId: string; label?: string | null; customerName?: string | null; contactId?: string | null;
  lines: { productId: string; quantity: string; name: string }[];
}

export type PhoneBillState = { kind: 'unread' | 'noShift' | 'offline' | 'older' | 'error' } | { kind: 'ok'; bills: PhoneBill[] };

export async function readPhoneBills(shift: { id: string | null; closed: boolean } | null, online: boolean,
  list: (sessionId: string) => Promise<unknown> = listHeldBillsFromPhone): Promise<PhoneBillState> {
  if (!shift || shift.closed) return { kind: 'noShift' };
  if (!online) return { kind: 'offline' };
  if (!shift.id) return { kind: 'unread' };
  try {
    const reply = (await list(shift.id)) as { heldBills?: unknown } | null;
    const rows = Array.isArray(reply?.heldBills) ? (reply.heldBills as PhoneBill[]) : [];
    return { kind: 'ok', bills: rows.filter((b) => b && typeof b.id === 'string' && Array.isArray(b.lines)) };
  } catch (e) {
    return { kind: e instanceof ApiError && e.status === 404 ? 'older' : 'error' };
  }
}

const QTY_RE = /^\d+(?:\.\d{1,3})?$/;

/** "2.500" → "2.5", "3.0" → "3", "4." never reaches here. */
export function phoneQuantity(q: string): string {
  return q.includes('.') ? q.replace(/0+$/, '').replace(/\.$/, '') : q;
}

export function cartFromPhoneBill(bill: PhoneBill, items: readonly Product[],
  customers: readonly { id: string; serverId?: string | null }[]): { cart: CounterCart; missing: string[] } {
  let lines: CounterCart['lines'] = [];
  const missing: string[] = [];
  for (const l of bill.lines) {
    const item = items.find((p) => !p.deletedAt && (p.serverId === l.productId || String(p.id) === l.productId));
    const q = typeof l.quantity === 'string' ? l.quantity.trim() : String(l.quantity ?? '');
    if (!item || !QTY_RE.test(q) || Number(q) === 0) { missing.push(String(l.name ?? l.productId)); continue; }
    lines = addToCart(lines, cartItemOf(item), phoneQuantity(q));
  }
  const c = bill.contactId ? customers.find((x) => x.serverId === bill.contactId || x.id === bill.contactId) : undefined;
  return { cart: { lines, customerId: c ? c.id : null }, missing };
}
