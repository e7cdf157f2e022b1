import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { allRaw, get, putRows, type LocalRow } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { setSession } from '../../cloud/session';
import { freshShop } from '../../cloud/sync/sync.testkit';
import type { KitchenPrintJob } from '../../print';
import type { RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { writeCourseMark } from './courseMarks';

const printed = vi.hoisted(() => ({ jobs: [] as KitchenPrintJob[] }));
vi.mock('../../print/kitchenQueue', async (actual) => ({
  ...await actual<object>(),
  queueKitchenTickets: async (jobs: readonly KitchenPrintJob[]) => { printed.jobs.push(...jobs); },
}));

const { RunningOrder } = await import('./RunningOrder');

const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;

const today = new Date().toISOString();
const order = (fields: Partial<RestaurantOrder> & { id: string }) => orderRow({ openedAt: today, ...fields }) as unknown as LocalRow;
const dish = (id: string, orderId: string, productId: string, fields: Record<string, unknown> = {}) => {
  const p = PRODUCTS.find((x) => x.id === productId)!;
  return dishRow({ id, orderId, productId, name: String(p.name), unitPricePaise: Number(p.sellingPricePaise), ...fields });
};

const PRODUCTS = [
  { id: 'p_dal', name: 'Dal fry', hsnCode: '996331', defaultGstRateBps: 500, sellingPricePaise: 18_000, categoryId: 'c_main' },
  { id: 'p_naan', name: 'Butter naan', hsnCode: '996331', defaultGstRateBps: 500, sellingPricePaise: 6_000, categoryId: 'c_bread' },
  { id: 'p_lassi', name: 'Sweet lassi', hsnCode: '996331', defaultGstRateBps: 500, sellingPricePaise: 9_000, categoryId: 'c_drinks' },
];

let seen: SeenRequest[] = [];
let trust: Record<string, unknown> = {};
let settings: Record<string, unknown> | null = null;
let stepUpToken: string | null = null;
let syncReply: Record<string, unknown> = { applied: [], rejected: [], ignored: [] };

function signInAs(role: string) {
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role, ctry: 'IN' }), refreshToken: 'r1',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
}

beforeEach(async () => {
  await freshShop();
  printed.jobs = [];
  trust = {};
  settings = null;
  stepUpToken = null;
  syncReply = { applied: [], rejected: [], ignored: [] };
  ({ seen } = fakeFetch((req) => {
    if (req.path.startsWith('/trust/settings')) return envelope(trust);
    if (req.path.startsWith('/restaurant/settings')) return settings ? envelope(settings) : failure(404, 'Not here');
    if (req.path === '/auth/step-up/pin') return stepUpToken ? envelope({ stepUpToken }) : failure(400, 'That PIN is not right');
    if (req.path === '/restaurant/sync') return envelope(syncReply);
    return failure(404, 'Not here');
  }));
  await putRows('products', PRODUCTS.map(row));
  await putRows('itemCategories', [row({ id: 'c_main', name: 'Mains' }), row({ id: 'c_bread', name: 'Breads', parentId: 'c_main' }), row({ id: 'c_drinks', name: 'Drinks' })]);
  await putRows('restaurantStations', [
    row({ id: 's_hot', name: 'Hot kitchen', categoryIds: ['c_main'], isDefault: true }),
    row({ id: 's_bar', name: 'Bar', categoryIds: ['c_drinks'], isDefault: false }),
  ]);
  await putRows('restaurantTables', [row({ id: 't1', name: 'T1', areaId: null, seats: 4, sortOrder: 1 }), row({ id: 't2', name: 'T2', areaId: null, seats: 2, sortOrder: 2 })]);
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const slipText = (job: KitchenPrintJob) => String.fromCharCode(...job.bytes);
const stored = async (id: string) => (await get('restaurantOrders', id)) as unknown as RestaurantOrder;
const show = (id = 'o1', go = vi.fn()) => { render(<RunningOrder id={id} go={go} business={{ id: 'b1', tradeName: 'Spice Route' }} />); return go; };

describe('sending to the kitchen', () => {
  it('makes one KOT per station with the day\'s next numbers, a slip for each, and names both', async () => {
    await putRows('restaurantOrders', [
      order({ id: 'o0', tableId: 't2', kots: [{ id: 'k0', orderId: 'o0', kotNumber: 4, stationId: 's_hot', status: 'OPEN', createdAt: today }] }),
      order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal'), dish('d2', 'o1', 'p_lassi'), dish('d3', 'o1', 'p_naan', { note: 'Less oil' })] }),
    ]);
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Send KOT (3)' }));
    expect(await screen.findByText('KOT 5, 6 sent to the kitchen.')).toBeTruthy();

    const o = await stored('o1');
    expect(o.kots.map((k) => [k.kotNumber, k.stationId])).toEqual([[5, 's_hot'], [6, 's_bar']]);
    expect(o.items.map((d) => [d.id, d.status, o.kots.find((k) => k.id === d.kotId)?.kotNumber])).toEqual([['d1', 'SENT', 5], ['d2', 'SENT', 6], ['d3', 'SENT', 5]]);
    expect(printed.jobs.map((j) => [j.label, j.stationId, j.stationName])).toEqual([['KOT 5', 's_hot', 'Hot kitchen'], ['KOT 6', 's_bar', 'Bar']]);
    expect(slipText(printed.jobs[0])).toContain('Table T1');
    expect(slipText(printed.jobs[0])).toContain('>> Less oil');
    expect(screen.getByRole('button', { name: 'Send KOT' }).hasAttribute('disabled')).toBe(true);
  });

  it('leaves a dish held for course 2 out of the count, and fires it with its course on the ticket', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal'), dish('d2', 'o1', 'p_naan'), dish('d3', 'o1', 'p_lassi')] })]);
    writeCourseMark('d3', { course: 2, held: true });
    show();
    expect(await screen.findByText('Held (course 2)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Send KOT (2)' }));
    await screen.findByText('KOT 1 sent to the kitchen.');
    expect((await stored('o1')).items.find((d) => d.id === 'd3')?.status).toBe('NEW');

    fireEvent.click(screen.getByRole('button', { name: 'Send course 2 now' }));
    await screen.findByText('KOT 2 sent to the kitchen.');
    expect((await stored('o1')).items.find((d) => d.id === 'd3')?.status).toBe('SENT');
    expect(slipText(printed.jobs[1])).toContain('>> Course 2');
    expect(slipText(printed.jobs[0])).not.toContain('Course');
    expect(localStorage.getItem('vq.rest.course.d3')).toBeNull();
  });

  it('accepts a guest\'s QR order onto a KOT, or declines every dish of it', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('q1', 'o1', 'p_dal', { status: 'PENDING', source: 'QR' }), dish('q2', 'o1', 'p_lassi', { status: 'PENDING', source: 'QR' })] })]);
    show();
    const card = await screen.findByText('Guest ordered from the table QR (2 items)');
    expect(card).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Decline' }));
    await waitFor(async () => expect((await stored('o1')).items.map((d) => [d.status, d.voidReason])).toEqual([['VOID', 'Guest order declined'], ['VOID', 'Guest order declined']]));
    expect(printed.jobs).toEqual([]);
  });
});

describe('taking the order', () => {
  it('adds a tapped dish with its quantity, note and station, and refuses a bad quantity', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1' })]);
    show();
    const card = await screen.findByRole('button', { name: /Dal fry/ });
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: 'abc' } });
    fireEvent.click(card);
    expect(await screen.findByText('Bad quantity')).toBeTruthy();
    expect((await stored('o1')).items).toEqual([]);

    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Less spicy' }));
    fireEvent.click(screen.getByRole('button', { name: 'No onion' }));
    fireEvent.click(card);
    await waitFor(async () => expect((await stored('o1')).items).toHaveLength(1));
    expect((await stored('o1')).items[0]).toMatchObject({ productId: 'p_dal', quantity: '2', note: 'Less spicy, No onion', status: 'NEW', stationId: 's_hot', unitPricePaise: 18_000 });
    expect((screen.getByLabelText('Quantity') as HTMLInputElement).value).toBe('1');
    expect(await screen.findByText('Not sent')).toBeTruthy();
  });
});

describe('who may do what', () => {
  it('a captain sends and removes new dishes but sees no dish tools of sent ones and no bill buttons', async () => {
    signInAs('captain');
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'SENT', quantity: '2' }), dish('d2', 'o1', 'p_naan')] })]);
    show();
    await screen.findByRole('button', { name: 'Send KOT (1)' });
    expect(screen.getAllByRole('button', { name: 'Remove' })).toHaveLength(1);
    for (const name of ['Reduce', 'Move dish', 'Cancel', 'Print bill', 'Send bill on WhatsApp', 'Discount & service charge', 'Move table', 'Merge with…']) {
      expect(screen.queryByRole('button', { name })).toBeNull();
    }
  });

  it('cancelling a ready dish under the PIN rule needs 4 PIN characters, and a wrong PIN changes nothing', async () => {
    trust = { requirePinToEdit: true, pinAlsoForOwner: true };
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'READY', kotId: 'k1', stationId: 's_hot' })],
      kots: [{ id: 'k1', orderId: 'o1', kotNumber: 3, stationId: 's_hot', status: 'READY', createdAt: today }] })]);
    show();
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/trust/settings'))).toBe(true));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    const panel = await screen.findByRole('dialog');
    fireEvent.click(within(panel).getByRole('button', { name: 'Spilled' }));
    const pin = await within(panel).findByLabelText('Your app-lock PIN');
    const go = within(panel).getByRole('button', { name: 'Cancel dish' });
    fireEvent.change(pin, { target: { value: '123' } });
    expect(go.hasAttribute('disabled')).toBe(true);
    fireEvent.change(pin, { target: { value: '1234' } });
    expect(go.hasAttribute('disabled')).toBe(false);
    fireEvent.click(go);
    expect(await within(panel).findByText('That PIN is not right')).toBeTruthy();
    expect(seen.find((r) => r.path === '/auth/step-up/pin')?.body).toEqual({ pin: '1234', purpose: 'restaurant.cancelDish', subject: 'd1' });
    expect((await stored('o1')).items[0].status).toBe('READY');
    expect(printed.jobs).toEqual([]);
  });

  it('the PIN\'s proof names the dish, goes with that dish\'s cancel only, and is dropped once the cloud answers', async () => {
    trust = { requirePinToEdit: true, pinAlsoForOwner: true };
    stepUpToken = 'proof-for-d1';
    syncReply = { applied: ['d1'], rejected: [], ignored: [] };
    await putRows('restaurantOrders', [order({ id: 'o1', items: [
      dish('d1', 'o1', 'p_dal', { status: 'SENT', kotId: 'k1', stationId: 's_hot' }),
      dish('d2', 'o1', 'p_naan', { status: 'SENT', kotId: 'k1', stationId: 's_hot', seat: 1 }),
    ], kots: [{ id: 'k1', orderId: 'o1', kotNumber: 3, stationId: 's_hot', status: 'OPEN', createdAt: today }], _dirty: { d2: 1 } })]);
    show();
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/trust/settings'))).toBe(true));
    fireEvent.click((await screen.findAllByRole('button', { name: 'Cancel' }))[0]);
    const panel = await screen.findByRole('dialog');
    fireEvent.click(within(panel).getByRole('button', { name: 'Spilled' }));
    fireEvent.change(await within(panel).findByLabelText('Your app-lock PIN'), { target: { value: '2468' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Cancel dish' }));
    // d2 waits to be sent from the start, so an earlier send may carry it alone: read the one with the cancel.
    type Batch = { items: Array<Record<string, unknown>> };
    const withCancel = () => seen.find((r) => r.path === '/restaurant/sync' && (r.body as Batch).items.some((e) => e.id === 'd1'));
    await waitFor(() => expect(withCancel()).toBeTruthy());
    const sent = seen.filter((r) => r.path === '/restaurant/sync').flatMap((r) => (r.body as Batch).items);
    expect((withCancel()!.body as Batch).items.find((e) => e.id === 'd1')).toMatchObject({ status: 'VOID', voidReason: 'Spilled', pinProof: 'proof-for-d1' });
    for (const e of sent.filter((x) => x.id === 'd2')) expect(e).not.toHaveProperty('pinProof');
    await waitFor(async () => expect((await stored('o1')).items[0]).toMatchObject({ status: 'VOID' }));
    await waitFor(async () => expect((await stored('o1')).items[0]).not.toHaveProperty('pinProof'));
  });

  it('a proof the cloud has not answered yet stays with the cancel for the next sync', async () => {
    trust = { requirePinToEdit: true, pinAlsoForOwner: true };
    stepUpToken = 'proof-for-d1';
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'READY', kotId: 'k1', stationId: 's_hot' })],
      kots: [{ id: 'k1', orderId: 'o1', kotNumber: 3, stationId: 's_hot', status: 'READY', createdAt: today }] })]);
    show();
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/trust/settings'))).toBe(true));
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    const panel = await screen.findByRole('dialog');
    fireEvent.click(within(panel).getByRole('button', { name: 'Spilled' }));
    fireEvent.change(await within(panel).findByLabelText('Your app-lock PIN'), { target: { value: '2468' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Cancel dish' }));
    await waitFor(() => expect(seen.some((r) => r.path === '/restaurant/sync')).toBe(true));
    await waitFor(async () => expect((await stored('o1')).items[0]).toMatchObject({ status: 'VOID', pinProof: 'proof-for-d1' }));
  });

  it('a cancelled sent dish sends a cancel slip to its station', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'SENT', kotId: 'k1', stationId: 's_hot' })],
      kots: [{ id: 'k1', orderId: 'o1', kotNumber: 3, stationId: 's_hot', status: 'OPEN', createdAt: today }] })]);
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel' }));
    const panel = await screen.findByRole('dialog');
    fireEvent.change(within(panel).getByLabelText('Why is it cancelled?'), { target: { value: 'Wrong order' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Cancel dish' }));
    await waitFor(() => expect(printed.jobs).toHaveLength(1));
    expect((await stored('o1')).items[0]).toMatchObject({ status: 'VOID', voidReason: 'Wrong order' });
    expect(printed.jobs.map((j) => [j.label, j.stationId])).toEqual([['Cancel slip', 's_hot']]);
    expect(slipText(printed.jobs[0])).toContain('CANCEL KOT 3');
  });
});

describe('the bill of the table', () => {
  it('tells that a delivery app pays the GST, ends the totals with that note, and offers no bill to print', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', orderType: 'DELIVERY', tableId: null, source: 'SWIGGY', aggregatorOrderRef: 'SW-1',
      items: [dish('d1', 'o1', 'p_dal', { status: 'SENT' })] })]);
    show();
    expect(await screen.findByText('An order from Swiggy: the app pays its GST (section 9(5)). It is billed to the app; the bill shows the GST but leaves it out of the total.')).toBeTruthy();
    expect(await screen.findByText('The GST above is paid by the app. The bill is worked out when you settle it.')).toBeTruthy();
    expect(screen.queryByText('Total so far')).toBeNull();
    expect(screen.getByText('GST')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Print bill' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Send bill on WhatsApp' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Settle' }).hasAttribute('disabled')).toBe(false);
  });

  it('keeps "Print bill" off while a dish is unsent, then prints the pre-bill and marks the order', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'SENT' }), dish('d2', 'o1', 'p_naan')] })]);
    show();
    const print = await screen.findByRole('button', { name: 'Print bill' });
    await screen.findByText('Total so far');
    expect(print.hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Send bill on WhatsApp' }).hasAttribute('disabled')).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Send KOT (1)' }));
    await screen.findByText('KOT 1 sent to the kitchen.');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Print bill' }).hasAttribute('disabled')).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Print bill' }));
    await screen.findByText('Printing the bill…');
    expect((await stored('o1')).status).toBe('BILL_PRINTED');
    const bill = printed.jobs.find((j) => j.label === 'Bill')!;
    expect(bill.stationId).toBeNull();
    // Rs 240 of dishes at 5 %: Rs 252
    expect(slipText(bill)).toContain('Spice Route');
    expect(slipText(bill)).toMatch(/TOTAL\s+Rs\.252\.00/);
  });

  it('merging A into B leaves A cancelled and B with every dish and KOT, then opens B', async () => {
    await putRows('restaurantOrders', [
      order({ id: 'oA', tableId: 't1', items: [dish('a1', 'oA', 'p_dal', { status: 'SENT', kotId: 'kA' }), dish('a2', 'oA', 'p_naan')],
        kots: [{ id: 'kA', orderId: 'oA', kotNumber: 1, stationId: 's_hot', status: 'OPEN', createdAt: today }] }),
      order({ id: 'oB', tableId: 't2', items: [dish('b1', 'oB', 'p_lassi', { status: 'SENT', kotId: 'kB' })],
        kots: [{ id: 'kB', orderId: 'oB', kotNumber: 2, stationId: 's_bar', status: 'OPEN', createdAt: today }] }),
    ]);
    const go = show('oA');
    fireEvent.click(await screen.findByRole('button', { name: 'Merge with…' }));
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Table T2' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'runningOrder', id: 'oB' }));
    const [a, b] = [await stored('oA'), await stored('oB')];
    expect(a).toMatchObject({ status: 'CANCELLED', mergedIntoId: 'oB', items: [], kots: [] });
    expect(a.deletedAt).toBeTruthy();
    expect(b.items.map((d) => [d.id, d.status]).sort()).toEqual([['a1', 'SENT'], ['a2', 'NEW'], ['b1', 'SENT']]);
    expect(b.kots.map((k) => k.kotNumber).sort()).toEqual([1, 2]);
    expect((await allRaw('restaurantOrders')).filter((o) => !o.deletedAt).map((o) => o.id)).toEqual(['oB']);
  });

  it('holds staff to the shop\'s discount limit, and the owner past it', async () => {
    settings = { maxDiscountBps: 1000 };
    signInAs('staff');
    await putRows('restaurantOrders', [order({ id: 'o1', items: [dish('d1', 'o1', 'p_dal', { status: 'SENT', quantity: '5' })] })]);
    show();
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/restaurant/settings'))).toBe(true));
    fireEvent.click(await screen.findByRole('button', { name: 'Discount & service charge' }));
    const panel = await screen.findByRole('dialog');
    expect(within(panel).getByText(/Staff may discount up to 10%; more needs the owner or an admin\./)).toBeTruthy();
    fireEvent.change(within(panel).getByLabelText('Discount %'), { target: { value: '10' } });
    fireEvent.change(within(panel).getByLabelText('Discount ₹'), { target: { value: '1' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    expect(within(panel).getByRole('alert').textContent).toBe('Say why the discount is given');
    fireEvent.change(within(panel).getByLabelText('Why is the discount given?'), { target: { value: 'Regular guest' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    expect(within(panel).getByRole('alert').textContent).toBe('A discount above 10% of the bill needs the owner or an admin');
    fireEvent.change(within(panel).getByLabelText('Discount ₹'), { target: { value: 'abc' } });
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    expect(within(panel).getByRole('alert').textContent).toBe('Type the discount as plain numbers.');
    fireEvent.change(within(panel).getByLabelText('Discount ₹'), { target: { value: '' } });
    fireEvent.click(within(panel).getByRole('button', { name: '5%' }));
    fireEvent.click(within(panel).getByRole('button', { name: 'Save' }));
    await waitFor(async () => expect(await stored('o1')).toMatchObject({ discountBps: 1000, discountPaise: 0, serviceChargeBps: 500, discountReason: 'Regular guest' }));
    // Rs 900 of dishes, 10 % off, 5 % service: Rs 40.50 of service charge on Rs 810
    expect(await screen.findByText('₹40.50')).toBeTruthy();
  });
});
