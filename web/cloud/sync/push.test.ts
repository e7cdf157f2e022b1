import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLocalInvoice, queueFullPayment, queuePayment, type LocalBillInputLine } from '../../billing/offlineBill';
import { all, createLocal, get, putRows, setMeta, updateLocal, type LocalRow } from '../localdb';
import { envelope, failure, fakeFetch } from '../fakeCloud.testkit';
import { pushProductImages, pushStore, type StoreApi } from './push';
import { pushPayments } from './pushPayments';
import { invoicePushOrder, pushInvoices } from './pushBills';
import { LINE, freshShop, is, miniCloud, type MiniCloud } from './sync.testkit';
import { createContact, deleteContact, updateContact } from '../endpoints/contacts';

let cloud: MiniCloud;
let contactId: string;
let productId: string;

const line = (fields: Partial<LocalBillInputLine> = {}): LocalBillInputLine => ({
  productLocalId: productId, name: 'Rice 5 kg', quantity: '1', unitPricePaise: 30_000, gstRateBps: 0, priceIncludesTax: false,
  hsnCode: '1006', ...fields,
});

async function bill(fields: { numbered?: boolean; unitPricePaise?: number; contact?: string } = {}) {
  return createLocalInvoice({
    contactLocalId: fields.contact ?? contactId, lines: [line({ unitPricePaise: fields.unitPricePaise ?? 30_000 })],
    placeOfSupply: '24', numbered: fields.numbered ?? true, roundOn: false,
  });
}

/** A party and an item the cloud already knows, as the pull would have stored them. */
async function known() {
  cloud.contacts.set('ct_1', { id: 'ct_1', displayName: 'Walk-in customer' });
  cloud.products.set('pr_1', { id: 'pr_1', name: 'Rice 5 kg' });
  await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', _error: null, updatedAt: 'x', displayName: 'Walk-in customer' }]);
  await putRows('products', [{ id: 'pr_1', serverId: 'pr_1', _sync: 'synced', _error: null, updatedAt: 'x', name: 'Rice 5 kg' }]);
  contactId = 'ct_1';
  productId = 'pr_1';
}

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  cloud = miniCloud();
  fakeFetch(cloud.handler);
  await known();
});
afterEach(() => { vi.unstubAllGlobals(); });

describe('pushInvoices', () => {
  it('creates then issues each offline bill in number order, exactly once, and writes the cloud figures back', async () => {
    const made = [await bill(), await bill(), await bill()];
    expect(made.map((b) => b.offline?.sequence)).toEqual([1, 2, 3]);
    const start = Date.now();
    expect(await pushInvoices()).toEqual({ sent: 3, refused: 0, store: 'invoices' });
    const writes = cloud.writes();
    const ids = [...cloud.invoices.keys()];
    // Drafts may be created ahead; each bill is created once, and issued after its create, in number order.
    expect(writes.filter((w) => w === 'POST /invoices')).toHaveLength(3);
    const issues = writes.filter((w) => w.endsWith('/issue'));
    expect(issues).toEqual(ids.map((id) => `POST /invoices/${id}/issue`));
    expect(writes).toHaveLength(6);
    ids.forEach((id, i) => {
      const creates = writes.map((w, at) => (w === 'POST /invoices' ? at : -1)).filter((at) => at >= 0);
      expect(writes.indexOf(`POST /invoices/${id}/issue`)).toBeGreaterThan(creates[i]);
    });
    expect([...cloud.invoices.values()].map((i) => i.invoiceNumber)).toEqual(['INVD1/0001', 'INVD1/0002', 'INVD1/0003']);
    const stored = await get('invoices', made[0].id);
    expect(stored).toMatchObject({ _sync: 'synced', serverId: ids[0], status: 'ISSUED', invoiceNumber: 'INVD1/0001', isEstimate: false,
      balanceDuePaise: 30_000, amountPaidPaise: 0 });
    expect((stored!.lines as LocalRow[])[0]).toMatchObject({ productLocalId: 'pr_1', name: 'cloud 1', lineNumber: 1 });
    // Stamped when issued, so stock figures read before then still take the sale off.
    expect(Date.parse(String(stored!._sentAt))).toBeGreaterThanOrEqual(start);
    // A second run has nothing to send.
    expect(await pushInvoices()).toEqual({ sent: 0, refused: 0, store: 'invoices' });
    expect(cloud.invoices.size).toBe(3);
  });

  it('a lost create answer: the next run reuses the stored key and body, even after the bill changed, so there is one bill', async () => {
    const b = await bill();
    cloud.dropNext(is('POST', '/invoices'));
    expect(await pushInvoices()).toMatchObject({ sent: 0 });
    cloud.down = false;
    expect(cloud.invoices.size).toBe(1);
    const row = await get('invoices', b.id);
    expect(row).toMatchObject({ _sync: 'pending', serverId: null, _createKey: expect.stringMatching(new RegExp(`^inv-create:${b.id}:`)) });
    // The clerk corrects the note before the connection returns: the body hash changes, the key does not.
    await putRows('invoices', [{ ...row!, notes: 'Deliver by 5' }]);
    expect(await pushInvoices()).toMatchObject({ sent: 1, refused: 0 });
    expect(cloud.invoices.size).toBe(1);
    const only = [...cloud.invoices.values()][0];
    expect(only).toMatchObject({ status: 'ISSUED', notes: 'Deliver by 5' });
  });

  it('when bringing the replayed draft up to date fails, the next run does it before issuing', async () => {
    const b = await bill();
    cloud.dropNext(is('POST', '/invoices'));
    await pushInvoices();
    cloud.down = false;
    await putRows('invoices', [{ ...(await get('invoices', b.id))!, notes: 'Second look' }]);
    cloud.failNext(is('PATCH', /^\/invoices\//), 503, 'busy', undefined, 20);
    expect(await pushInvoices()).toMatchObject({ sent: 0, refused: 0 });
    expect((await get('invoices', b.id))?.serverId).toBeNull();
    cloud.clearFaults();
    expect(await pushInvoices()).toMatchObject({ sent: 1 });
    expect(cloud.invoices.size).toBe(1);
    expect([...cloud.invoices.values()][0]).toMatchObject({ status: 'ISSUED', notes: 'Second look' });
  });

  it('a lost issue answer: nothing is created again, the issue key repeats and the bill ends issued once', async () => {
    const b = await bill();
    cloud.dropNext(is('POST', /\/issue$/));
    expect(await pushInvoices()).toMatchObject({ sent: 0 });
    cloud.down = false;
    expect(await get('invoices', b.id)).toMatchObject({ _sync: 'pending', serverId: [...cloud.invoices.keys()][0] });
    expect(await pushInvoices()).toMatchObject({ sent: 1 });
    expect(cloud.invoices.size).toBe(1);
    expect(cloud.writes().filter((w) => w === 'POST /invoices')).toHaveLength(1);
  });

  it('an issue refused because an earlier attempt already got through reads the bill and carries on', async () => {
    const b = await bill({ numbered: false });
    cloud.dropNext(is('POST', /\/issue$/));
    await pushInvoices();
    cloud.down = false;
    // The cloud forgot the key (another counter, a restart): the repeat is refused as already issued.
    await putRows('invoices', [{ ...(await get('invoices', b.id))!, godownId: 'g1' }]);
    cloud.failNext(is('POST', /\/issue$/), 409, 'This bill is already issued.', { code: 'INVOICE_NOT_DRAFT' });
    expect(await pushInvoices()).toMatchObject({ sent: 1, refused: 0 });
    expect(await get('invoices', b.id)).toMatchObject({ _sync: 'synced', invoiceNumber: 'INV/1' });
  });

  it('a bill waiting for its customer holds back the later numbers of its line', async () => {
    const stranger = (await createLocal('contacts', { displayName: 'New party', type: 'CUSTOMER' })).id;
    const b5 = await bill({ contact: stranger });
    const b6 = await bill();
    expect(await pushInvoices()).toEqual({ sent: 0, refused: 0, store: 'invoices' });
    expect(cloud.writes()).toEqual([]);
    expect((await get('invoices', b6.id))?._sync).toBe('pending');
    expect((await get('invoices', b5.id))?._sync).toBe('pending');
  });

  it('a gap for a bill already sent in this run sends the gapped bill once more', async () => {
    await bill();
    const b2 = await bill();
    let issues = 0;
    cloud.failNext((req) => req.method === 'POST' && /\/issue$/.test(req.path) && ++issues === 2, 409,
      'The server is waiting for offline bill 1 of this line first.', { code: 'OFFLINE_NUMBER_GAP', expected: 1 });
    expect(await pushInvoices()).toEqual({ sent: 2, refused: 0, store: 'invoices' });
    expect(await get('invoices', b2.id)).toMatchObject({ _sync: 'synced', invoiceNumber: 'INVD1/0002' });
  });

  it('a gap the cloud reports for a bill not on this computer marks the bill and nothing is renumbered', async () => {
    const b1 = await bill();
    const b2 = await bill();
    // Number 1 went elsewhere (a wiped copy): drop it from this computer.
    await putRows('invoices', [{ ...b1, offline: { ...b1.offline!, series: 'OTHER' } }]);
    const res = await pushInvoices();
    expect(res.refused).toBe(2);
    expect(await get('invoices', b2.id)).toMatchObject({
      _sync: 'error', _error: expect.stringContaining('waiting for an earlier offline bill'), offline: b2.offline,
    });
  });

  it('a gap for a bill that is here but refused stays unresolved: the later bill waits unmarked', async () => {
    const b1 = await bill();
    const b2 = await bill();
    await putRows('invoices', [{ ...b1, _sync: 'error', _error: 'bad' }]);
    expect(await pushInvoices()).toEqual({ sent: 0, refused: 0, store: 'invoices' });
    expect(await get('invoices', b2.id)).toMatchObject({ _sync: 'pending', _error: null });
  });

  it('a refused bill is marked with the cloud message and the next bill goes on; a server failure stops', async () => {
    const a = await bill({ numbered: false });
    const b = await bill({ numbered: false });
    const [first] = invoicePushOrder([a, b].sort((x, y) => (x.id < y.id ? -1 : 1)) as LocalRow[]);
    cloud.failNext(is('POST', '/invoices'), 422, 'Stock is short for Rice 5 kg.', { code: 'STOCK_BLOCK' });
    expect(await pushInvoices()).toMatchObject({ sent: 1, refused: 1 });
    expect(await get('invoices', first.id)).toMatchObject({ _sync: 'error', _error: 'Stock is short for Rice 5 kg.' });

    const c = await bill({ numbered: false });
    cloud.failNext(is('POST', '/invoices'), 503, 'busy', undefined, 20);
    expect(await pushInvoices()).toMatchObject({ sent: 0, refused: 0 });
    expect((await get('invoices', c.id))?._sync).toBe('pending');
  });
});

describe('pushPayments', () => {
  it('a queued full payment settles the balance once the bill is issued, and the balance comes back', async () => {
    const b = await bill();
    await queueFullPayment(b.id, null, 'CASH');
    expect(await pushPayments()).toMatchObject({ sent: 0 });
    await pushInvoices();
    expect(await pushPayments()).toMatchObject({ sent: 1, refused: 0 });
    const [p] = [...cloud.payments.values()];
    expect(p).toMatchObject({ source: 'CASH', amountPaise: 30_000, contactId: 'ct_1', unappliedAmountPaise: 0 });
    expect(p.forInvoices).toEqual([{ invoiceId: (await get('invoices', b.id))!.serverId, amountPaise: 30_000 }]);
    expect(await get('invoices', b.id)).toMatchObject({ balanceDuePaise: 0, amountPaidPaise: 30_000 });
    expect((await all('payments'))[0]._sync).toBe('synced');
  });

  it('Rs 500 cash on Rs 300 due records 500 and applies 300; a second full payment is refused as settled', async () => {
    const b = await bill();
    await pushInvoices();
    await queuePayment({ invoiceLocalId: b.id, receivedPaise: 50_000 });
    expect(await pushPayments()).toMatchObject({ sent: 1 });
    const [p] = [...cloud.payments.values()];
    expect(p).toMatchObject({ amountPaise: 50_000, allocations: [{ amountPaise: 30_000 }] });
    const again = await queueFullPayment(b.id);
    expect(await pushPayments()).toMatchObject({ refused: 1 });
    expect(await get('payments', again.id)).toMatchObject({ _sync: 'error', _error: expect.stringContaining('already settled') });
  });

  it('a cash payment refused by the allocation with CASH_LIMIT is cancelled and marked', async () => {
    const b = await bill();
    await pushInvoices();
    const q = await queueFullPayment(b.id);
    const msg = 'Cash of Rs 2,00,000 or more on one bill is not allowed (Income-tax section 269ST).';
    cloud.failNext(is('POST', /\/allocate$/), 422, msg, { code: 'CASH_LIMIT' });
    expect(await pushPayments()).toMatchObject({ refused: 1 });
    const [p] = [...cloud.payments.values()];
    expect(p).toMatchObject({ status: 'CANCELLED', cancelReason: `Refused: ${msg}` });
    expect(await get('payments', q.id)).toMatchObject({ _sync: 'error', _error: msg });
  });

  it('an allocation whose answer was lost counts as done when the payment reads allocated', async () => {
    const b = await bill();
    await pushInvoices();
    await queueFullPayment(b.id);
    cloud.dropNext(is('POST', /\/allocate$/));
    expect(await pushPayments()).toMatchObject({ sent: 0 });
    cloud.down = false;
    expect(await pushPayments()).toMatchObject({ sent: 1 });
    expect(cloud.payments.size).toBe(1);
    expect([...cloud.payments.values()][0].allocations).toHaveLength(1);
  });
  it.each([
    ['the create', /\/payments$/],
    ['the allocation', /\/allocate$/],
  ])('a payment for a bill issued online whose answer to %s was lost is sent again unchanged, not refused as settled', async (_, path) => {
    const b = await bill();
    await pushInvoices();
    const serverId = (await get('invoices', b.id))!.serverId as string;
    // As the counter queues it after an online sale: the bill is known only by its cloud id.
    const q = await queueFullPayment(serverId, serverId, 'UPI');
    cloud.dropNext(is('POST', path));
    expect(await pushPayments()).toMatchObject({ sent: 0, refused: 0 });
    cloud.down = false;
    expect(await pushPayments()).toMatchObject({ sent: 1, refused: 0 });
    expect(cloud.payments.size).toBe(1);
    expect([...cloud.payments.values()][0]).toMatchObject({ source: 'UPI', amountPaise: 30_000, allocations: [{ amountPaise: 30_000 }] });
    expect(cloud.invoices.get(serverId)).toMatchObject({ balanceDuePaise: 0 });
    expect(await get('payments', q.id)).toMatchObject({ _sync: 'synced', _error: null });
  });
});

describe('pushStore', () => {
  const contactsApi: StoreApi = {
    create: (body, key) => createContact(body, key),
    update: (id, patch, base) => updateContact(id, patch, base),
    remove: (id) => deleteContact(id),
  };

  it('creates, patches, deletes (a delete of something already gone is done), refuses row by row and stops on a 500', async () => {
    const fresh = await createLocal('contacts', { displayName: 'Asha', type: 'CUSTOMER' });
    cloud.contacts.set('ct_7', { id: 'ct_7', displayName: 'Old' });
    await putRows('contacts', [
      { id: 'ct_7', serverId: 'ct_7', _sync: 'synced', _error: null, updatedAt: 't0', displayName: 'Old' },
      { id: 'ct_8', serverId: 'ct_8', _sync: 'synced', _error: null, updatedAt: 't0', displayName: 'Gone' },
    ]);
    await updateLocal('contacts', 'ct_7', { displayName: 'New' });
    await updateLocal('contacts', 'ct_8', { deletedAt: 'x', _delete: true }, {});
    expect(await pushStore('contacts', contactsApi)).toMatchObject({ sent: 3, refused: 0 });
    expect(await get('contacts', fresh.id)).toMatchObject({ _sync: 'synced', serverId: expect.stringMatching(/^ct_/) });
    expect(await get('contacts', 'ct_7')).toMatchObject({ _sync: 'synced', _patch: null, _base: null });
    expect(cloud.contacts.get('ct_7')?.displayName).toBe('New');
    expect(await get('contacts', 'ct_8')).toMatchObject({ _sync: 'synced', _delete: null });

    await updateLocal('contacts', 'ct_7', { phone: '1' });
    const another = await createLocal('contacts', { displayName: 'Later', type: 'CUSTOMER' });
    cloud.failNext(is('PATCH', '/contacts/ct_7'), 409, 'Someone changed this party first.', { code: 'STALE' });
    expect(await pushStore('contacts', contactsApi)).toMatchObject({ sent: 1, refused: 1 });
    expect(await get('contacts', 'ct_7')).toMatchObject({ _sync: 'error', _error: 'Someone changed this party first.' });
    expect((await get('contacts', another.id))?._sync).toBe('synced');

    await createLocal('contacts', { displayName: 'One', type: 'CUSTOMER' });
    cloud.failNext(is('POST', '/contacts'), 500, 'down', undefined, 20);
    expect(await pushStore('contacts', contactsApi)).toMatchObject({ sent: 0, refused: 0 });
  });

  it('a row edited again while its patch was out stays pending on the new base', async () => {
    cloud.contacts.set('ct_7', { id: 'ct_7', displayName: 'Old' });
    await putRows('contacts', [{ id: 'ct_7', serverId: 'ct_7', _sync: 'synced', _error: null, updatedAt: 't0', displayName: 'Old' }]);
    await updateLocal('contacts', 'ct_7', { displayName: 'New' });
    const api: StoreApi = {
      ...contactsApi,
      update: async (id, patch, base) => {
        const reply = await updateContact(id, patch, base);
        await new Promise((r) => setTimeout(r, 2));
        await updateLocal('contacts', 'ct_7', { phone: '99' });
        return reply;
      },
    };
    await pushStore('contacts', api);
    const row = await get('contacts', 'ct_7');
    expect(row).toMatchObject({ _sync: 'pending', _base: cloud.contacts.get('ct_7')?.updatedAt, _patch: { displayName: 'New', phone: '99' } });
  });
});

describe('pushProductImages', () => {
  it('uploads at most five queued pictures of items the cloud knows; a refused picture is given up, a failure ends the step', async () => {
    const rows = Array.from({ length: 7 }, (_, i) => ({
      id: `pr_${i + 10}`, serverId: `pr_${i + 10}`, _sync: 'synced' as const, _error: null, updatedAt: 'x', name: `Item ${i}`,
      imageDataUrl: 'data:image/jpeg;base64,AAAA', _imagePending: true,
    }));
    await putRows('products', [...rows, { ...rows[0], id: 'local-only', serverId: null }]);
    const seen: string[] = [];
    fakeFetch((req) => {
      seen.push(req.path);
      if (req.path === '/products/pr_11/image') return failure(422, 'Picture too large');
      if (req.path === '/products/pr_13/image') return failure(400, 'Not a picture');
      return envelope({ ok: true });
    });
    expect(await pushProductImages()).toBe(3);
    expect(seen).toHaveLength(5);
    const after = await all('products');
    expect(after.filter((r) => r._imagePending).map((r) => r.id).sort()).toEqual(['local-only', 'pr_15', 'pr_16']);

    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    expect(await pushProductImages()).toBe(0);
    expect((await all('products')).filter((r) => r._imagePending)).toHaveLength(3);
  });
});
