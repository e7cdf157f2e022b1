// One sync run: the owner check, every push in its order, then the pull (started through now.ts).
import { loadGstQuestions, refreshServiceItems } from '../cache/shopLookups';
import { createContact, deleteContact, updateContact } from '../endpoints/contacts';
import { createProduct, deleteProduct, updateProduct } from '../endpoints/products';
import type { StoreName } from '../localdb';
import { ensureTenant as ownerCheck } from '../owner';
import { refreshOfflineLine } from './device';
import { pullChanges, type PullResult } from './pull';
import { pushProductImages, pushStore, type PushResult } from './push';
import { pushPayments } from './pushPayments';
import { billGate, pushInvoices, pushLanes } from './pushBills';

export interface SyncRun {
  /** Contacts, products, invoices and payments, in that order. */
  pushed: PushResult[];
  last: PullResult;
}

// Queues of other desks (delivery marks, prescription photos, the offline keep, restaurant
// orders) plug in here; their failures never fail a run.
// The counter's step (its shift and offline approvals) runs before the bills, so a shift opened
// offline has its cloud id for their payments, and again after them, so a close counts them all.
export type ExtraPushStep = 'deliveryMarks' | 'rxPhotos' | 'offlineKeep' | 'restaurant' | 'counter';
const EXTRA_ORDER: readonly ExtraPushStep[] = ['deliveryMarks', 'rxPhotos', 'offlineKeep', 'restaurant', 'counter'];
const extras = new Map<ExtraPushStep, () => Promise<unknown>>();

export function registerPushStep(step: ExtraPushStep, fn: (() => Promise<unknown>) | null): void {
  if (fn) extras.set(step, fn); else extras.delete(step);
}

const nothing = (store: StoreName): PushResult => ({ sent: 0, refused: 0, store });

async function guarded(store: StoreName, step: () => Promise<PushResult>): Promise<PushResult> {
  try {
    return await step();
  } catch {
    return nothing(store);
  }
}

async function quietly(step: () => Promise<unknown>): Promise<void> {
  try { await step(); } catch { /* the next run tries again */ }
}

export async function pushAll(): Promise<PushResult[]> {
  const contacts = await guarded('contacts', () => pushStore('contacts', {
    create: (body, key) => createContact(body, key),
    update: (id, patch, base) => updateContact(id, patch, base),
    remove: (id) => deleteContact(id),
  }));
  const products = await guarded('products', () => pushStore('products', {
    create: (body, key) => createProduct(body, key),
    update: (id, patch, base) => updateProduct(id, patch, base),
    remove: (id) => deleteProduct(id),
  }));
  await quietly(() => pushProductImages());
  await quietly(() => refreshOfflineLine());
  await quietly(() => loadGstQuestions());
  await quietly(() => refreshServiceItems());
  const counter = extras.get('counter');
  if (counter) await quietly(counter);
  // Bills and their payments: with more than one lane a payment goes as soon as its bill is in
  // the cloud, while later bills are still being sent; with one, the payments follow all bills.
  let invoices: PushResult;
  let payments: PushResult;
  if (pushLanes() > 1) {
    const gate = billGate();
    [invoices, payments] = await Promise.all([
      guarded('invoices', () => pushInvoices(gate)),
      guarded('payments', () => pushPayments(gate)),
    ]);
  } else {
    invoices = await guarded('invoices', () => pushInvoices());
    payments = await guarded('payments', () => pushPayments());
  }
  for (const step of EXTRA_ORDER) {
    const fn = extras.get(step);
    if (fn) await quietly(fn);
  }
  return [contacts, products, invoices, payments];
}

export interface RunSteps {
  ensureTenant?: () => Promise<unknown>;
  pushAll?: () => Promise<PushResult[]>;
  pull?: () => Promise<PullResult>;
}

export async function run(steps: RunSteps = {}): Promise<SyncRun> {
  await (steps.ensureTenant ?? (() => ownerCheck()))();
  const pushed = await (steps.pushAll ?? pushAll)();
  const last = await (steps.pull ?? (() => pullChanges()))();
  return { pushed, last };
}

