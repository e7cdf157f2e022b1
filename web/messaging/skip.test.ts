// A bill marked not to be messaged: the skip goes once the bill is on the cloud, with its server id;
// the push lets a refusal of the skip pass and stops on any other failure, sending it next time.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, putRows, setMeta } from '../cloud/localdb';
import { fakeFetch, type SeenRequest } from '../cloud/fakeCloud.testkit';
import { pushInvoices } from '../cloud/sync/pushBills';
import { LINE, freshShop, is, miniCloud, type MiniCloud } from '../cloud/sync/sync.testkit';
import { blankForm, blankRow, draftFromForm, type InvoiceForm } from '../billing/invoice/form';
import { blankPayNow } from '../billing/invoice/save/payNow';
import { liveSaveDeps, saveBill, type SaveRequest } from '../billing/invoice/save/saveBill';

let cloud: MiniCloud;
const noSync = { ...liveSaveDeps, sync: () => Promise.resolve() };
const ctx = { inclusiveDefault: false, tradeFieldsAccepted: false, editing: false, isPharmacy: false, loyaltyOn: false, creditBlocked: false, isOwner: true };

function request(online: boolean): SaveRequest {
  const form: InvoiceForm = {
    ...blankForm('2026-12-10'), customer: { id: 'ct_1', displayName: 'Dubai Traders', stateCode: null },
    rows: [{ ...blankRow(), product: { id: 'pr_1', name: 'Cumin seed 25 kg', hsnCode: '0909', sellingPricePaise: 450_000, defaultGstRateBps: 500 } as never, quantity: '2' }],
  };
  return {
    action: 'review', online, form, draft: draftFromForm(form, ctx)! as never, dontSend: true, payNow: blankPayNow(), shopState: '24',
    taxInvoice: true, inclusiveDefault: false, roundOn: false, godownId: null,
  };
}

let seen: SeenRequest[] = [];
const skipIds = () => seen.filter((r) => r.method === 'POST' && r.path === '/messaging/skip').map((r) => (r.body as { documentId?: unknown }).documentId);

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  seen = [];
  cloud = miniCloud(seen);
  fakeFetch(cloud.handler);
  cloud.contacts.set('ct_1', { id: 'ct_1' });
  cloud.products.set('pr_1', { id: 'pr_1' });
  await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
  await putRows('products', [{ id: 'pr_1', serverId: 'pr_1', _sync: 'synced', _error: null, updatedAt: 'x' }]);
});
afterEach(() => { vi.unstubAllGlobals(); });

describe('not messaging a new bill', () => {
  it('online: the skip names the bill the cloud made', async () => {
    await saveBill(request(true), noSync);
    const [bill] = [...cloud.invoices.values()];
    expect(skipIds()).toEqual([bill.id]);
  });

  it.each([
    [422, 'passes', 1],
    [404, 'passes', 1],
    [408, 'stops', 0],
    [503, 'stops', 0],
  ])('offline, a skip answered %i %s the bill\'s push', async (status, _what, sentFirst) => {
    await saveBill(request(false), noSync);
    const [local] = await all('invoices');
    expect(skipIds()).toEqual([]);
    // Held for a while: the connection itself tries a failing cloud again.
    cloud.failNext(is('POST', '/messaging/skip'), status, 'No', undefined, 20);
    expect(await pushInvoices()).toMatchObject({ sent: sentFirst });
    const [made] = [...cloud.invoices.values()];
    cloud.clearFaults();
    await pushInvoices();
    const ids = skipIds();
    // Every skip names the cloud's bill, never this computer's id; a stopped push sends it again.
    expect(new Set(ids)).toEqual(new Set([made.id]));
    expect(made.id).not.toBe(local.id);
    expect(ids.length > 1).toBe(sentFirst === 0);
    expect(cloud.invoices.size).toBe(1);
    expect(made.status).toBe('ISSUED');
  });
});
