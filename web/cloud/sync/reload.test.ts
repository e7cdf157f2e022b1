// A reload of the page in the middle of offline sales and of a push loses nothing: every piece of
// state the sync needs is in IndexedDB, none only in memory.
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { setMeta } from '../localdb';
import { LINE, freshShop, is, knownShopCloud, type MiniCloud } from './sync.testkit';

type Modules = {
  bill: typeof import('../../billing/offlineBill');
  push: typeof import('./pushBills');
  local: typeof import('../localdb');
};

async function loadPage(): Promise<Modules> {
  const kit = await import('./sync.testkit');
  kit.pageSetup();
  return {
    bill: await import('../../billing/offlineBill'),
    push: await import('./pushBills'),
    local: await import('../localdb'),
  };
}

async function reload(): Promise<Modules> {
  vi.resetModules();
  return loadPage();
}

let cloud: MiniCloud;

beforeEach(async () => {
  await freshShop();
  cloud = await knownShopCloud();
  await setMeta('offlineLine', LINE);
});
afterEach(() => { vi.unstubAllGlobals(); });

it('offline sales, a reload, more sales, a push cut off by another reload: every bill once, numbers in order without gaps', async () => {
  let page = await loadPage();
  const sale = (m: Modules) => m.bill.createLocalInvoice({
    contactLocalId: 'ct_1', placeOfSupply: '24', numbered: true, roundOn: false,
    lines: [{ productLocalId: 'pr_1', name: 'Rice', quantity: '1', unitPricePaise: 10_000, gstRateBps: 0, priceIncludesTax: false, hsnCode: '1006' }],
  });
  cloud.down = true;
  await sale(page);
  await sale(page);
  page = await reload();
  await sale(page);
  // The push creates bill 1, the answer of its issue is lost on the wire and the page reloads.
  cloud.down = false;
  cloud.dropNext(is('POST', /\/issue$/));
  await page.push.pushInvoices().catch(() => undefined);
  cloud.down = false;
  page = await reload();
  await sale(page);
  expect(await page.push.pushInvoices()).toMatchObject({ refused: 0 });

  const rows = (await page.local.all('invoices')).sort((a, b) => Number((a.offline as { sequence: number }).sequence) - Number((b.offline as { sequence: number }).sequence));
  expect(rows.map((r) => r.invoiceNumber)).toEqual(['INVD1/0001', 'INVD1/0002', 'INVD1/0003', 'INVD1/0004']);
  expect(rows.every((r) => r._sync === 'synced')).toBe(true);
  const inCloud = [...cloud.invoices.values()];
  expect(inCloud).toHaveLength(4);
  expect(inCloud.map((i) => i.invoiceNumber)).toEqual(['INVD1/0001', 'INVD1/0002', 'INVD1/0003', 'INVD1/0004']);
  expect(inCloud.every((i) => i.status === 'ISSUED')).toBe(true);
});
