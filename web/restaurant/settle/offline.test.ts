// The offline settle makes one ordinary local bill and closes the order on it, once: under a double
// click, a failed bill and a page that dies between the bill and the order.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, allRaw, createLocal, get, putRows, resetLocalDbForTests, setMeta, type LocalRow } from '../../cloud/localdb';
import { LINE, freshShop } from '../../cloud/sync/sync.testkit';
import type { LocalInvoice, LocalInvoiceRequest } from '../../billing/offlineBill';
import type { OrderDish, RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { settleOffline, type SettleProduct } from './offline';
import { walkInContact } from './walkIn';

const PRODUCTS: SettleProduct[] = [
  { id: 'p_dal', serverId: 'sp_dal', name: 'Dal fry', hsnCode: '996331', defaultGstRateBps: 500, priceIncludesTax: false },
  { id: 'p_water', serverId: 'sp_water', name: 'Water bottle', hsnCode: '2201', defaultGstRateBps: 1800, defaultCessBps: 0, priceIncludesTax: false, unit: 'BTL' },
  { id: 'p_norate', name: 'Chef special', hsnCode: '996331', priceIncludesTax: false },
  { id: 'p_slab', name: 'Shawl', hsnCode: '6214', defaultGstRateBps: 500, gstRateSlabs: [{ upToPaise: 100_000, rateBps: 500 }, { upToPaise: null, rateBps: 1200 }], priceIncludesTax: false } as SettleProduct,
];
const BUSINESS = { id: 'b1', stateCode: '24', registrationType: 'regular' };

const sent = (id: string, productId: string, fields: Partial<OrderDish> = {}) => {
  const p = PRODUCTS.find((x) => x.id === productId || x.serverId === productId)!;
  return dishRow({ id, orderId: 'o1', productId, name: String(p.name), unitPricePaise: 10_000, status: 'SENT', ...fields });
};

async function putOrder(fields: Partial<RestaurantOrder> = {}): Promise<RestaurantOrder> {
  const o = orderRow({ id: 'o1', items: [sent('d1', 'sp_dal'), sent('d2', 'sp_dal', { status: 'READY' }), sent('d3', 'p_water', { unitPricePaise: 2_000 })], ...fields });
  await putRows('restaurantOrders', [o as unknown as LocalRow]);
  return o;
}

const stored = async () => (await get('restaurantOrders', 'o1')) as unknown as RestaurantOrder & { _settle?: { invoiceLocalId: string | null } };
const settle = (order: RestaurantOrder, more: Partial<Parameters<typeof settleOffline>[0]> = {}) =>
  settleOffline({ order, business: BUSINESS, products: PRODUCTS, contactLocalId: null, ...more });

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
});

describe('settleOffline', () => {
  it('bills the sent dishes by item and price, the water at the dish rate, the service charge as a charge, and closes the order', async () => {
    const order = await putOrder({ serviceChargeBps: 1000, discountBps: 1000, discountReason: 'Regular' });
    const [id] = await settle(order, { terms: 'Thank you' });
    const bill = (await get('invoices', id)) as unknown as LocalInvoice & Record<string, unknown>;
    expect(bill.lines.map((l) => [l.productLocalId, l.quantity, l.gstRateBps, l.hsnCode])).toEqual([
      ['p_dal', '2', 500, '996331'], ['p_water', '1', 500, '996331'],
    ]);
    expect(bill.lines[1].unit).toBe('BTL');
    // Rs 220 less 10 % is 198 before GST; the service charge is 10 % of that, taxed at 5 %.
    expect(bill.charges).toEqual([{ name: 'Service charge', amountPaise: 1980, gstRateBps: 500, sacCode: '996331' }]);
    expect(bill).toMatchObject({
      invoiceNumber: 'INVD1/0001', billDiscountBps: 1000, evenTax: true, terms: 'Thank you', placeOfSupplyStateCode: '24',
      restaurantOrderId: 'o1', _sync: 'pending',
    });
    expect(bill.notes).toBeUndefined();
    const contact = await get('contacts', String(bill.contactLocalId));
    expect(contact).toMatchObject({ displayName: 'Walk-in customer', type: 'CUSTOMER' });
    const after = await stored();
    expect(after).toMatchObject({ status: 'BILLED', invoiceIds: [id], _sync: 'pending' });
    expect(after._dirty.o1).toBeDefined();
    expect(after._settle?.invoiceLocalId).toBe(id);
  });

  it('keeps an overridden good at its own rate, a token in the notes, and bills of supply at 0 %', async () => {
    const order = await putOrder({ orderType: 'TAKEAWAY', tableId: null, tokenNumber: 7 });
    const [id] = await settle(order, { business: { ...BUSINESS, ruleOverrides: ['TABLE_GOODS_RATE'] } });
    const bill = (await get('invoices', id)) as unknown as LocalInvoice & Record<string, unknown>;
    expect(bill.lines.map((l) => [l.gstRateBps, l.hsnCode])).toEqual([[500, '996331'], [1800, '2201']]);
    expect(bill.notes).toBe('Token 7');

    await putOrder();
    const [other] = await settle(await stored(), { business: { ...BUSINESS, registrationType: 'composition' } });
    const supply = (await get('invoices', other)) as unknown as LocalInvoice;
    expect(supply.lines.map((l) => l.gstRateBps)).toEqual([0, 0]);
    expect(supply.taxPaise).toBe(0);
  });

  it.each([
    ['an unsent dish', { items: [sent('d1', 'sp_dal'), sent('d9', 'sp_dal', { status: 'NEW' })] }, {}, 'Send the dishes to the kitchen first.'],
    ['a guest QR order waiting', { items: [sent('d1', 'sp_dal'), sent('d9', 'sp_dal', { status: 'PENDING' })] }, {}, 'A guest QR order is waiting. Accept or decline it first.'],
    ['a closed order', { status: 'BILLED' as const }, {}, 'This order is already closed.'],
    ['a delivery app order', { source: 'ZOMATO' }, {}, "A delivery app's order is billed online. Connect to settle it."],
    ['no shop record', {}, { business: null }, 'The shop details are not loaded on this computer yet. Connect once, then try again.'],
    ['an item gone from this computer', { items: [sent('d1', 'sp_dal'), { ...sent('d9', 'sp_dal'), productId: 'p_gone' }] }, {}, 'A dish on this order is no longer an item on this computer.'],
    ['only cancelled dishes', { items: [sent('d1', 'sp_dal', { status: 'VOID', voidReason: 'Spilled' })] }, {}, 'There is nothing on this order to bill.'],
    ['a dish without a rate', { items: [sent('d1', 'p_norate')] }, {}, 'Chef special has no GST rate. Set it on the item, then settle.'],
    ['an item rated by its price', { items: [sent('d1', 'p_slab')] }, { business: { ...BUSINESS, ruleOverrides: ['TABLE_GOODS_RATE'] } }, 'Shawl: its GST goes by its price - bill it from New Invoice.'],
  ])('stops on %s and changes nothing', async (_what, fields, more, message) => {
    const order = await putOrder(fields as Partial<RestaurantOrder>);
    const before = await stored();
    await expect(settle(order, more)).rejects.toThrow(message);
    expect(await allRaw('invoices')).toHaveLength(0);
    expect(await stored()).toEqual(before);
  });

  it('makes one bill under a double click', async () => {
    const order = await putOrder();
    const [a, b] = await Promise.all([settle(order), settle(order)]);
    expect(a).toEqual(b);
    expect(await allRaw('invoices')).toHaveLength(1);
    expect((await stored()).invoiceIds).toEqual(a);
  });

  it('takes the mark back when the bill cannot be made, and a later try bills once', async () => {
    const order = await putOrder();
    const failing = vi.fn(async () => { throw new Error('disk full'); });
    await expect(settleOffline({ order, business: BUSINESS, products: PRODUCTS, contactLocalId: null },
      { createLocalInvoice: failing, walkIn: walkInContact })).rejects.toThrow('disk full');
    const back = await stored();
    expect(back.status).toBe('OPEN');
    expect(back._settle).toBeUndefined();
    await settle(order);
    expect(await allRaw('invoices')).toHaveLength(1);
  });
});

describe('a page that dies between the bill and the order', () => {
  // Each fresh page's database connection would hold the next test's reset.
  const pages: Array<typeof import('../../cloud/localdb')> = [];
  afterEach(async () => {
    await Promise.all([...pages.splice(0).map((db) => db.resetLocalDbForTests()), resetLocalDbForTests()]);
  });
  // The bill is saved, then the page stops for good before the order is closed; a fresh page
  // (new modules, the same local database) carries on.
  async function freshPage() {
    vi.resetModules();
    (await import('../../cloud/sync/sync.testkit')).pageSetup();
    pages.push(await import('../../cloud/localdb'));
    return { settle: await import('./offline'), bill: await import('../../billing/offlineBill'), walkIn: await import('./walkIn') };
  }

  async function dieAfterBill(): Promise<string> {
    const order = await putOrder();
    const page = await freshPage();
    let billId = '';
    const dying = async (req: LocalInvoiceRequest) => {
      billId = (await page.bill.createLocalInvoice(req)).id;
      return new Promise<LocalInvoice>(() => undefined);
    };
    void page.settle.settleOffline({ order, business: BUSINESS, products: PRODUCTS, contactLocalId: null },
      { createLocalInvoice: dying, walkIn: page.walkIn.walkInContact });
    // The bill is stored before its maker hands back its id: wait for both.
    await vi.waitFor(async () => { expect(await allRaw('invoices')).toHaveLength(1); expect(billId).not.toBe(''); });
    const half = await stored();
    expect(half.status).toBe('OPEN');
    expect(half._settle).toMatchObject({ invoiceLocalId: null });
    return billId;
  }

  it('a second settle finds the bill and closes the order on it', async () => {
    const billId = await dieAfterBill();
    const fresh = (await freshPage()).settle;
    const ids = await fresh.settleOffline({ order: await stored(), business: BUSINESS, products: PRODUCTS, contactLocalId: null });
    expect(ids).toEqual([billId]);
    expect(await allRaw('invoices')).toHaveLength(1);
    expect(await stored()).toMatchObject({ status: 'BILLED', invoiceIds: [billId], _settle: { invoiceLocalId: billId } });
  });

  it('a restart finishes it by itself, and one stopped before its bill opens again', async () => {
    const billId = await dieAfterBill();
    await putRows('restaurantOrders', [orderRow({ id: 'o2', tableId: 't2', _settle: { startedAt: '2026-03-03T08:00:00.000Z', invoiceLocalId: null } } as Partial<RestaurantOrder> & { id: string }) as unknown as LocalRow]);
    const fresh = (await freshPage()).settle;
    expect(await fresh.resumeOfflineSettles()).toBe(1);
    expect(await stored()).toMatchObject({ status: 'BILLED', invoiceIds: [billId] });
    const o2 = (await get('restaurantOrders', 'o2')) as unknown as RestaurantOrder & { _settle?: unknown };
    expect(o2.status).toBe('OPEN');
    expect(o2._settle).toBeUndefined();
    expect(await fresh.resumeOfflineSettles()).toBe(0);
    expect(await allRaw('invoices')).toHaveLength(1);
  });

  it("a restart's first sync run finishes it before the restaurant's screens are open", async () => {
    const send = vi.fn(async () => undefined);
    // A shop with nothing left by a restart reads no restaurant code.
    await freshPage();
    expect(await (await import('../../shell/offlineStores')).restaurantLeftovers(send)).toBe(false);
    await dieAfterBill();
    await freshPage();
    // The shell's early step alone: the marked order owes the cloud nothing yet, so it looks for marks.
    const { restaurantLeftovers } = await import('../../shell/offlineStores');
    expect(await restaurantLeftovers(send)).toBe(true);
    expect(send).toHaveBeenCalledTimes(1);
  });
});

describe('walkInContact', () => {
  const customers = async () => {
    await createLocal('contacts', { displayName: 'Asha Patel', type: 'CUSTOMER', phone: '+91 98250 12345' });
    await createLocal('contacts', { displayName: 'Supplier with the number', type: 'VENDOR', phone: '9999912345' });
    await createLocal('contacts', { displayName: ' walk-in   CUSTOMER ', type: 'CUSTOMER' });
  };
  const nameOf = async (id: string) => String((await get('contacts', id))?.displayName);

  it.each([
    ['a phone that ends a customer\'s number', { customerPhone: '98250-12345' }, 'Asha Patel'],
    ['no phone: the walk-in customer, in any case and spacing', { customerPhone: null }, ' walk-in   CUSTOMER '],
    ['a phone of 5 digits counts as none', { customerPhone: '12345' }, ' walk-in   CUSTOMER '],
    ['an unknown phone: a new customer by the order\'s name', { customerName: 'Ravi', customerPhone: '070 4455 6677' }, 'Ravi'],
    ['an unknown phone and no name', { customerName: null, customerPhone: '7044556677' }, 'Customer 7044556677'],
  ])('%s', async (_what, fields, name) => {
    await customers();
    const id = await walkInContact({ customerName: null, ...fields } as { customerName: string | null; customerPhone: string | null }, null);
    expect(await nameOf(id)).toBe(name);
  });

  it('uses a chosen customer as it is, and makes the walk-in customer once when the shop has none', async () => {
    expect(await walkInContact({ customerName: 'X', customerPhone: '9825012345' }, 'ct_chosen')).toBe('ct_chosen');
    const first = await walkInContact({ customerName: null, customerPhone: null }, null);
    const again = await walkInContact({ customerName: null, customerPhone: null }, null);
    expect(again).toBe(first);
    expect((await all('contacts')).map((c) => c.displayName)).toEqual(['Walk-in customer']);
  });
});
