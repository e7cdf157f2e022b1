// Where an unfinished bill waits: parked (one per shop, read once into a new bill), held for a busy
// counter (at most 10 per shop), and the unsent-bill keep of this computer (7 days). Parked and
// held bills live in the local database, whose committed writes survive a crash; copies an older
// install left in browser storage are carried over (the start moves the held lists, a parked bill
// is read from its old place once).
import { dropValue, keepValue, keptValue } from '../../cloud/kept';
import { meta } from '../../cloud/localdb';
import { nextRowKey, type InvoiceForm } from './form';

export const HELD_BILLS_MAX = 10;
export const UNSENT_DAYS = 7;

const shopPart = (shop: string | null | undefined) => shop || 'none';
export const parkedKey = (shop: string | null | undefined) => `vq.parked-bill:${shopPart(shop)}`;
export const heldKey = (shop: string | null | undefined) => `vq.held-bills.${shopPart(shop)}`;
export const unsentKey = (shop: string | null | undefined) => `vq-unsent-invoice:${shopPart(shop)}`;

export interface HeldBill { id: string; heldAt: string; customer: string; lines: number; form: InvoiceForm }

export function newHeldId(now = Date.now()): string {
  let r = '';
  while (r.length < 6) r += Math.random().toString(36).slice(2);
  return `${now}-${r.slice(0, 6)}`;
}

/** The bill replaces an entry with its id, else goes first; null when the list is already full. */
export function addHeldBill(list: readonly HeldBill[], bill: HeldBill): HeldBill[] | null {
  if (list.some((b) => b.id === bill.id)) return list.map((b) => (b.id === bill.id ? bill : b));
  if (list.length >= HELD_BILLS_MAX) return null;
  return [bill, ...list];
}

export function takeHeldBill(list: readonly HeldBill[], id: string): { bill: HeldBill; rest: HeldBill[] } | null {
  const bill = list.find((b) => b.id === id);
  return bill ? { bill, rest: list.filter((b) => b.id !== id) } : null;
}

const isFormLike = (f: unknown): f is InvoiceForm => Boolean(f) && typeof f === 'object' && Array.isArray((f as InvoiceForm).rows);

export function readHeldBills(text: string | null, formTest: (f: unknown) => boolean = isFormLike): HeldBill[] {
  let raw: unknown;
  try { raw = JSON.parse(text ?? '[]'); } catch { return []; }
  if (!Array.isArray(raw)) return [];
  return raw.filter((b): b is HeldBill => Boolean(b) && typeof b === 'object' && typeof b.id === 'string' && typeof b.heldAt === 'string'
    && typeof b.customer === 'string' && typeof b.lines === 'number' && formTest(b.form)).slice(0, HELD_BILLS_MAX);
}

export function heldBillSummary(b: HeldBill): { who: string; lines: number } {
  return { who: b.customer.trim(), lines: b.lines };
}

/** How the kept records are written and read back; the local database unless a test says otherwise. */
export interface KeptStore {
  keep(key: string, value: unknown): Promise<void>;
  drop(key: string): Promise<void>;
  stored(key: string): Promise<unknown>;
}
const localKept: KeptStore = { keep: keepValue, drop: dropValue, stored: (key) => meta(key) };

/** Writes the value (none drops it) and reads it back; false when this computer did not keep it as written. */
async function writeKept(key: string, value: unknown, store: KeptStore): Promise<boolean> {
  try {
    if (value === null) await store.drop(key); else await store.keep(key, value);
    return JSON.stringify((await store.stored(key)) ?? null) === JSON.stringify(value);
  } catch { return false; }
}

export function writeHeldBills(shop: string | null, list: readonly HeldBill[], store: KeptStore = localKept): Promise<boolean> {
  return writeKept(heldKey(shop), list.length ? JSON.parse(JSON.stringify(list)) : null, store);
}

export function loadHeldBills(shop: string | null): HeldBill[] {
  const v = keptValue(heldKey(shop));
  return v === undefined ? [] : readHeldBills(JSON.stringify(v));
}

/** Fresh keys for the rows and charges of a form read back from storage. */
export function withFreshKeys(f: InvoiceForm): InvoiceForm {
  return { ...f, rows: f.rows.map((r) => ({ ...r, key: nextRowKey() })), charges: (f.charges ?? []).map((c) => ({ ...c, key: nextRowKey() })) };
}

function sessionOrNull(): Storage | null {
  try { return typeof sessionStorage === 'undefined' ? null : sessionStorage; } catch { return null; }
}

/** The shop's parked bill: the kept one, else one an older install parked in the window's storage. */
export function readParked(shop: string | null, old: Storage | null = sessionOrNull()): InvoiceForm | null {
  let f = keptValue(parkedKey(shop));
  if (f === undefined) {
    try { f = JSON.parse(old?.getItem(parkedKey(shop)) ?? 'null'); } catch { f = null; }
  }
  return isFormLike(f) ? withFreshKeys(f) : null;
}

export function writeParked(shop: string | null, form: InvoiceForm, store: KeptStore = localKept): Promise<boolean> {
  return writeKept(parkedKey(shop), JSON.parse(JSON.stringify(form)), store);
}

/** Forgets the parked bill here and in its old place. */
export async function removeParked(shop: string | null, store: KeptStore = localKept, old: Storage | null = sessionOrNull()): Promise<void> {
  try { old?.removeItem(parkedKey(shop)); } catch { /* nothing kept there */ }
  try { await store.drop(parkedKey(shop)); } catch { /* the next opening reads it once more */ }
}

// ---- the unsent-bill keep ----

export interface UnsentInvoice {
  customerId: string;
  rows: Array<{ productId: string; name: string; quantity: string; priceOverride: string; discount: string; discountPct: string; inclusive: boolean | null; free: string; unit: string }>;
  invoiceDate: string; dueDate: string; notes: string; terms: string; placeOfSupply: string; billDisc: string; billDiscMode: '₹' | '%';
  charges: Array<Omit<InvoiceForm['charges'][number], 'key'>>; header: InvoiceForm['header']; salesperson: string; savedAt: string;
}

export function unsentOf(f: InvoiceForm, now = new Date()): UnsentInvoice | null {
  const filled = f.rows.filter((r) => r.product || r.service);
  if (!filled.length && !f.customer) return null;
  return {
    customerId: f.customer ? String(f.customer.serverId ?? f.customer.id) : '',
    rows: filled.map((r) => ({ productId: String(r.product?.id ?? r.service?.id ?? ''), name: String(r.product?.name ?? r.service?.name ?? ''),
      quantity: r.quantity, priceOverride: r.priceOverride, discount: r.discount, discountPct: r.discountPct, inclusive: r.inclusive, free: r.free, unit: r.unit })),
    invoiceDate: f.invoiceDate, dueDate: f.dueDate, notes: f.notes, terms: f.terms, placeOfSupply: f.placeOfSupply, billDisc: f.billDisc,
    billDiscMode: f.billDiscMode, charges: f.charges.map(({ key: _k, ...c }) => c), header: f.header, salesperson: f.salesperson, savedAt: now.toISOString(),
  };
}

export function keepUnsent(shop: string | null, f: InvoiceForm, storage: Storage = localStorage): void {
  try {
    const u = unsentOf(f);
    if (u) storage.setItem(unsentKey(shop), JSON.stringify(u)); else storage.removeItem(unsentKey(shop));
  } catch { /* a full storage keeps nothing */ }
}

export function removeUnsent(shop: string | null, storage: Storage = localStorage): void {
  try { storage.removeItem(unsentKey(shop)); } catch { /* nothing kept */ }
}

export function readUnsent(shop: string | null, now = Date.now(), storage: Storage = localStorage): UnsentInvoice | null {
  try {
    const u = JSON.parse(storage.getItem(unsentKey(shop)) ?? 'null') as UnsentInvoice | null;
    if (!u || !Array.isArray(u.rows) || typeof u.savedAt !== 'string') return null;
    const at = Date.parse(u.savedAt);
    return Number.isNaN(at) || now - at > UNSENT_DAYS * 86_400_000 ? null : u;
  } catch { return null; }
}

/** The unsent bill brought back: quantities and prices return, items and the customer do not. */
export function restoreUnsent(f: InvoiceForm, u: UnsentInvoice, today: string): InvoiceForm {
  const header = { ...f.header };
  for (const [k, v] of Object.entries(u.header ?? {})) if (v && !header[k as keyof typeof header]) header[k as keyof typeof header] = v;
  return {
    ...f, invoiceDate: u.invoiceDate || today, dueDate: u.dueDate || '', dueTouched: Boolean(u.dueDate), notes: u.notes ?? '', terms: u.terms ?? '',
    placeOfSupply: u.placeOfSupply ?? '', billDisc: u.billDisc ?? '', billDiscMode: u.billDiscMode === '%' ? '%' : '₹',
    charges: (u.charges ?? []).map((c) => ({ ...c, key: nextRowKey() })), header, salesperson: u.salesperson || f.salesperson,
    rows: u.rows.length ? u.rows.map((r) => ({ key: nextRowKey(), product: null, quantity: r.quantity, priceOverride: r.priceOverride, discount: r.discount,
      discountPct: r.discountPct, inclusive: r.inclusive, free: r.free, showFree: Boolean(r.free), unit: r.unit })) : f.rows,
  };
}
