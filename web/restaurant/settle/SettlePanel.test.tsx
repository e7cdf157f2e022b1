// Settling from the running order: who sees which button, the panel's messages, the one call to the
// cloud with its key and reply, and the bill made on this computer when offline.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { allRaw, get, putRows, setMeta, type LocalRow } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { setSession } from '../../cloud/session';
import { LINE, freshShop } from '../../cloud/sync/sync.testkit';
import { formatMoney } from '../../shell/format';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import type { KitchenPrintJob } from '../../print';
import type { RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';

vi.mock('../../print/kitchenQueue', async (actual) => ({
  ...await actual<object>(),
  queueKitchenTickets: async (_jobs: readonly KitchenPrintJob[]) => undefined,
}));

const { RunningOrder } = await import('../running/RunningOrder');

const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;

// Rs 105 with GST in the price: the table comes to exactly Rs 105.
const PRODUCTS = [{ id: 'p_dal', name: 'Dal fry', hsnCode: '996331', defaultGstRateBps: 500, sellingPricePaise: 10_500, priceIncludesTax: true }];
const BUSINESS = { id: 'b1', tradeName: 'Spice Route', stateCode: '24', registrationType: 'regular' };
const today = new Date().toISOString();
const dish = (id: string, fields: Record<string, unknown> = {}) =>
  dishRow({ id, orderId: 'o1', productId: 'p_dal', name: 'Dal fry', unitPricePaise: 10_500, status: 'SENT', ...fields });
const putOrder = (fields: Partial<RestaurantOrder> = {}) =>
  putRows('restaurantOrders', [orderRow({ id: 'o1', openedAt: today, items: [dish('d1')], ...fields }) as unknown as LocalRow]);

let seen: SeenRequest[] = [];
let settleReplies: Array<() => Response> = [];

function signInAs(role: string) {
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role, ctry: 'IN' }), refreshToken: 'r1',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
}

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  settleReplies = [];
  ({ seen } = fakeFetch((req) => {
    if (req.path === '/restaurant/orders/o1/settle') return (settleReplies.shift() ?? (() => envelope({ invoices: [{ id: 'inv_1' }] })))();
    if (req.path.startsWith('/room-stays')) return envelope({ items: [{ id: 'st1', roomNumber: '204', customerName: 'Meera Shah', number: 'STAY-12' }] });
    if (req.path === '/restaurant/orders/o1/charge-to-room') return envelope({ stayNumber: 'STAY-12' });
    if (req.path === '/restaurant/sync') return envelope({ applied: [], rejected: [], ignored: [] });
    return failure(404, 'Not here');
  }));
  await putRows('products', PRODUCTS.map(row));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const goOffline = () => vi.stubGlobal('navigator', { ...navigator, onLine: false });

const show = (go = vi.fn()) => { render(<RunningOrder id="o1" go={go} business={BUSINESS} />); return go; };
const button = (name: string) => screen.findByRole('button', { name });
const settleCalls = () => seen.filter((r) => r.path === '/restaurant/orders/o1/settle');

describe('the running order\'s bill buttons', () => {
  it.each([
    ['a dish not sent yet', [dish('d1'), dish('d2', { status: 'NEW' })], true],
    ['a guest QR order waiting', [dish('d1'), dish('d2', { status: 'PENDING', source: 'QR' })], true],
    ['every dish sent', [dish('d1'), dish('d2', { status: 'READY' })], false],
  ])('Settle with %s is off: %s', async (_what, items, off) => {
    await putOrder({ items });
    show();
    expect((await button('Settle')).hasAttribute('disabled')).toBe(off);
  });

  it('shows a captain no Settle and no room charge', async () => {
    signInAs('captain');
    setTrade('restaurant');
    setTradeSections(['rooms']);
    await putOrder();
    show();
    await button('Send KOT');
    expect(screen.queryByRole('button', { name: 'Settle' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Charge to room' })).toBeNull();
  });

  it('offers a room charge only with rooms, and needs the connection for it', async () => {
    await putOrder();
    show();
    await button('Settle');
    expect(screen.queryByRole('button', { name: 'Charge to room' })).toBeNull();
    cleanup();
    setTrade('restaurant');
    setTradeSections(['rooms']);
    goOffline();
    show();
    const room = await button('Charge to room');
    expect(room.hasAttribute('disabled')).toBe(true);
    expect(room.getAttribute('title')).toBe('Charging to a room needs the internet.');
  });

  it('charges the order to a checked-in stay', async () => {
    setTrade('restaurant');
    setTradeSections(['rooms']);
    await putOrder();
    show();
    fireEvent.click(await button('Charge to room'));
    fireEvent.click(await button('Room 204 · Meera Shah · STAY-12'));
    expect(await screen.findByText('Charged to stay STAY-12. The dishes are on its checkout bill.')).toBeTruthy();
    const call = seen.find((r) => r.path === '/restaurant/orders/o1/charge-to-room')!;
    expect(call.body).toEqual({ stayId: 'st1' });
    expect(call.headers['idempotency-key']).toBeTruthy();
    expect(seen.find((r) => r.path.startsWith('/room-stays'))!.url).toMatch(/page=1.*limit=50.*status=CHECKED_IN|status=CHECKED_IN/);
  });

  it('holds the stays back while the order carries a service charge', async () => {
    setTrade('restaurant');
    setTradeSections(['rooms']);
    await putOrder({ serviceChargeBps: 500 });
    show();
    fireEvent.click(await button('Charge to room'));
    expect((await button('Room 204 · Meera Shah · STAY-12')).hasAttribute('disabled')).toBe(true);
  });
});

describe('settling online', () => {
  it('shows the change for cash, sends one keyed call, and tells the change again before opening the bill', async () => {
    settleReplies = [() => failure(409, 'The order changed meanwhile'), () => envelope({ invoices: [{ id: 'inv_7' }], changePaise: 9_500 })];
    await putOrder();
    const go = show();
    fireEvent.click(await button('Settle'));
    fireEvent.click(await button('Paid in cash'));
    fireEvent.change(screen.getByLabelText('Cash handed over in rupees'), { target: { value: '50' } });
    expect(screen.getByText(`Less than the bill (${formatMoney(10_500)})`)).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Cash handed over in rupees'), { target: { value: '200' } });
    expect(screen.getByText(`Change to give back: ${formatMoney(9_500)}`)).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Make the bill and free the table' }));
    expect(await screen.findByText('The order changed meanwhile')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Make the bill and free the table' }));
    expect(await screen.findByText('The bill is made and the table is free')).toBeTruthy();
    const [first, second] = settleCalls();
    expect(first.body).toEqual({ split: 'NONE', payments: [{ mode: 'CASH' }], cashTenderedPaise: 20_000 });
    expect(second.headers['idempotency-key']).toBe(first.headers['idempotency-key']);
    expect(screen.getByText(`Change to give back: ${formatMoney(9_500)}`)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Open the bill' }));
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'inv_7' });
  });

  it('says when the payment was not taken', async () => {
    settleReplies = [() => envelope({ invoices: [{ id: 'inv_1' }], paymentError: 'UPI timed out' })];
    await putOrder();
    show();
    fireEvent.click(await button('Settle'));
    fireEvent.click(await button('Paid by UPI'));
    expect(screen.getByText('The payment is taken here and shown on the bill.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Make the bill and free the table' }));
    expect(await screen.findByText('The payment was not taken: UPI timed out. Take it on the bill.')).toBeTruthy();
  });

  it('stops a split that cannot be made before any call', async () => {
    await putOrder({ items: [dish('d1', { unitPricePaise: 10_501 })] });
    const go = show();
    fireEvent.click(await button('Settle'));
    fireEvent.click(await button('Split equally'));
    fireEvent.click(screen.getByRole('button', { name: 'Make the bill and free the table' }));
    // One dal at 10,501 paise cannot be halved into whole paise.
    expect(await screen.findByText('Too few dishes to split that many ways')).toBeTruthy();
    expect(settleCalls()).toHaveLength(0);
    expect(go).not.toHaveBeenCalled();
  });

  it('sends an equal split as its count, and opens the first bill at once or the tables when none came back', async () => {
    settleReplies = [() => envelope({ invoices: [{ id: 'inv_1' }, { id: 'inv_2' }] })];
    await putOrder();
    const go = show();
    fireEvent.click(await button('Settle'));
    fireEvent.click(await button('Split equally'));
    fireEvent.change(screen.getByLabelText('How many bills'), { target: { value: '0' } });
    fireEvent.click(screen.getByRole('button', { name: 'Make the bill and free the table' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'inv_1' }));
    expect(settleCalls()[0].body).toEqual({ split: 'EQUAL', parts: 2 });

    cleanup();
    settleReplies = [() => envelope({ invoices: [] })];
    await putOrder();
    const go2 = show();
    fireEvent.click(await button('Settle'));
    fireEvent.click(await button('Make the bill and free the table'));
    await waitFor(() => expect(go2).toHaveBeenCalledWith({ name: 'tables' }));
  });

  it('bills a delivery app\'s order to the app with nothing to choose, and not offline', async () => {
    await putOrder({ source: 'SWIGGY', orderType: 'DELIVERY', tableId: null });
    show();
    fireEvent.click(await button('Settle'));
    expect(await screen.findByText(/^One bill to .+\. The app pays the GST under section 9\(5\)/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Split equally' })).toBeNull();
    expect(screen.queryByLabelText('Customer')).toBeNull();
    cleanup();
    goOffline();
    show();
    fireEvent.click(await button('Settle'));
    expect(await screen.findByText("A delivery app's order is billed online. Connect to settle it.")).toBeTruthy();
    expect((await button('Make the bill and free the table')).hasAttribute('disabled')).toBe(true);
  });
});

describe('settling offline', () => {
  it('says what offline allows, and makes one local bill that closes the order', async () => {
    goOffline();
    await putOrder();
    const go = show();
    fireEvent.click(await button('Settle'));
    expect(await screen.findByText(/^You are offline\. This makes one ordinary bill on this computer/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Split equally' }).hasAttribute('disabled')).toBe(true);
    expect(screen.queryByLabelText('Tip in rupees (kept for the staff, not billed)')).toBeNull();
    const make = screen.getByRole('button', { name: 'Make the bill and free the table' });
    fireEvent.click(make);
    fireEvent.click(make);
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoices' }));
    const bills = await allRaw('invoices');
    expect(bills).toHaveLength(1);
    expect(bills[0]).toMatchObject({ invoiceNumber: 'INVD1/0001', totalPaise: 10_500, restaurantOrderId: 'o1' });
    expect(await get('restaurantOrders', 'o1')).toMatchObject({ status: 'BILLED', invoiceIds: [bills[0].id] });
    expect(settleCalls()).toHaveLength(0);
  });
});
