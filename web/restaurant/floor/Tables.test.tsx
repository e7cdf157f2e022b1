import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { allRaw, get, putRows, type LocalRow } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade } from '../../trades/tradeStore';
import { writeTradePrefs } from '../../trades/tradePrefs';
import { saveFloor, type FloorRecord, type RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { queueOrderFields, makeOrder } from './startOrder';
import type { QueueForm } from './floorRules';

const beeps = vi.hoisted(() => ({ count: 0 }));
vi.mock('./sound', () => ({ kitchenBeep: () => { beeps.count += 1; }, kitchenSoundOn: () => true }));
// The screen's pull of other computers' changes is the sync's own business here.
vi.mock('../../cloud/sync/pull', async (actual) => ({ ...await actual<object>(), pullChanges: async () => ({}) }));

const { Tables } = await import('./Tables');
const { BookingsPanel } = await import('./BookingsPanel');

const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;

const floorRecord = (over: Partial<FloorRecord> = {}): FloorRecord => ({
  settings: { waitAlertMinutes: 30 }, serverNow: new Date().toISOString(), billRequests: [], reservations: [], waiting: [], ...over,
});

let seen: SeenRequest[] = [];
let cloudFloor: FloorRecord | null = floorRecord();

beforeEach(async () => {
  await freshShop();
  beeps.count = 0;
  cloudFloor = floorRecord();
  ({ seen } = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/restaurant/floor')) return cloudFloor ? envelope(cloudFloor) : failure(500, 'down');
    if (req.path.startsWith('/restaurant/aggregators')) return envelope({ items: [{ platform: 'SWIGGY', displayName: null, isActive: true }] });
    if (req.method === 'POST' && req.path === '/restaurant/reservations') return envelope({ id: 'r_new' });
    return failure(404, 'Not here');
  }));
  await putRows('restaurantAreas', [row({ id: 'a_hall', name: 'Hall', sortOrder: 1 })]);
  await putRows('restaurantTables', [
    row({ id: 't1', name: 'T1', areaId: 'a_hall', seats: 4, sortOrder: 0 }),
    row({ id: 't2', name: 'T2', areaId: 'a_hall', seats: 2, sortOrder: 0 }),
  ]);
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const order = (fields: Partial<RestaurantOrder> & { id: string }) =>
  orderRow({ openedAt: new Date(Date.now() - 5 * 60_000).toISOString(), ...fields }) as unknown as LocalRow;

describe('the tables screen', () => {
  it('a free table makes a dine-in order for its seats and opens it; a busy one opens its own order', async () => {
    await putRows('restaurantOrders', [order({ id: 'o2', tableId: 't2' })]);
    const go = vi.fn();
    render(<Tables go={go} />);
    const busy = await screen.findByRole('button', { name: /^T2/ });
    expect(busy.textContent).toContain('5 min');
    fireEvent.click(busy);
    expect(go).toHaveBeenLastCalledWith({ name: 'runningOrder', id: 'o2' });

    fireEvent.click(screen.getByRole('button', { name: /^T1/ }));
    await waitFor(() => expect(go).toHaveBeenCalledTimes(2));
    const id = go.mock.calls[1][0].id as string;
    expect(go.mock.calls[1][0]).toEqual({ name: 'runningOrder', id });
    expect(await get('restaurantOrders', id)).toMatchObject({ orderType: 'DINE_IN', tableId: 't1', guests: 4, status: 'OPEN' });
  });

  it('marks a late table, and a free table booked within the hour', async () => {
    cloudFloor = floorRecord({ reservations: [{ id: 'r1', guestName: 'Meera', partySize: 4, tableId: 't1', status: 'BOOKED',
      reservedFor: new Date(Date.now() + 45 * 60_000).toISOString() }] });
    await putRows('restaurantOrders', [order({ id: 'o2', tableId: 't2', openedAt: new Date(Date.now() - 40 * 60_000).toISOString() })]);
    render(<Tables go={() => {}} />);
    expect((await screen.findByRole('button', { name: /^T2/ })).textContent).toContain('Open 40 min');
    await waitFor(() => expect(screen.getByRole('button', { name: /^T1/ }).textContent).toMatch(/Reserved .* · Meera/));
  });

  it('a QR dish arriving beeps once; two more in the next pull beep once more', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', tableId: 't1' })]);
    render(<Tables go={() => {}} />);
    await screen.findByRole('button', { name: /^T1/ });
    expect(beeps.count).toBe(0);

    const pending = (n: number) => Array.from({ length: n }, (_, i) => dishRow({ id: `d${i}`, orderId: 'o1', status: 'PENDING', source: 'QR' }));
    await act(async () => { await putRows('restaurantOrders', [order({ id: 'o1', tableId: 't1', items: pending(1) })]); });
    await screen.findByText('1 dish ordered from a table QR is waiting for you. Open the table to accept it.');
    expect(beeps.count).toBe(1);

    await act(async () => { await putRows('restaurantOrders', [order({ id: 'o1', tableId: 't1', items: pending(3) })]); });
    await screen.findByText('3 dishes ordered from a table QR are waiting for you. Open the table to accept them.');
    expect(beeps.count).toBe(2);
    expect(screen.getByRole('button', { name: /^T1/ }).textContent).toContain('3 QR waiting');
  });

  it('our own delivery cannot start without an address; an app delivery can, without address or phone', async () => {
    setTrade('restaurant');
    writeTradePrefs({ 'order.aggregators': true });
    const go = vi.fn();
    render(<Tables go={go} />);
    fireEvent.click(await screen.findByRole('button', { name: 'New delivery' }));
    const form = screen.getByRole('form', { name: 'New delivery' });
    const start = within(form).getByRole('button', { name: 'Start order' });
    fireEvent.change(within(form).getByLabelText('Phone'), { target: { value: '98765 43210' } });
    expect(start).toHaveProperty('disabled', true);

    fireEvent.click(await within(form).findByRole('button', { name: 'Swiggy' }));
    fireEvent.change(within(form).getByLabelText('Phone'), { target: { value: '' } });
    expect(within(form).queryByLabelText('Delivery address')).toBeNull();
    expect(start).toHaveProperty('disabled', false);
    fireEvent.change(within(form).getByLabelText('App order number'), { target: { value: 'no;way' } });
    expect(start).toHaveProperty('disabled', true);
    fireEvent.change(within(form).getByLabelText('App order number'), { target: { value: 'SW-1029' } });
    fireEvent.submit(form);
    await waitFor(() => expect(go).toHaveBeenCalled());
    expect(await get('restaurantOrders', go.mock.calls[0][0].id)).toMatchObject({
      orderType: 'DELIVERY', tokenNumber: 1, source: 'SWIGGY', aggregatorOrderRef: 'SW-1029', deliveryAddress: null, customerPhone: null,
    });
  });
});

describe('starting a takeaway or delivery order', () => {
  const form = (kind: QueueForm['kind'], over: Partial<QueueForm> = {}): QueueForm =>
    ({ kind, name: '', phone: '', address: 'MG Road', person: '', source: 'STAFF', appRef: '', ...over });

  it.each([
    [true, [1, 1, 2]],
    [false, [1, 2, 3]],
  ])('separate tokens %s: takeaway, delivery, takeaway get %j', async (separate, want) => {
    const got: unknown[] = [];
    for (const kind of ['TAKEAWAY', 'DELIVERY', 'TAKEAWAY'] as const) {
      const fields = await queueOrderFields(form(kind, { phone: '9876543210' }), separate, Date.now());
      got.push(fields.tokenNumber);
      await makeOrder(fields);
    }
    expect(got).toEqual(want);
  });

  it('a known phone brings the customer guest flag; a cancelled order keeps its token', async () => {
    await putRows('contacts', [row({ id: 'c1', name: 'Asha', phone: '+91 98765-43210', tradeFields: { foodPref: 'jain', allergy: 'peanuts' } })]);
    await putRows('restaurantOrders', [order({ id: 'gone', orderType: 'TAKEAWAY', tableId: null, tokenNumber: 1, status: 'CANCELLED',
      deletedAt: new Date().toISOString() })]);
    const fields = await queueOrderFields(form('TAKEAWAY', { name: ' Asha ', phone: '9876543210' }), false, Date.now());
    expect(fields).toMatchObject({ tokenNumber: 2, customerName: 'Asha', guestFlag: 'JAIN, ALLERGY: peanuts' });
    expect(fields).not.toHaveProperty('deliveryAddress');
    expect((await allRaw('restaurantOrders')).length).toBe(1);
  });
});

describe('the bookings panel', () => {
  it('names the first problem of a new booking, then sends it with the India time and clears the form', async () => {
    saveFloor(floorRecord());
    render(<BookingsPanel go={() => {}} onClose={() => {}} />);
    const form = screen.getByRole('form', { name: 'Book the table' });
    const book = within(form).getByRole('button', { name: 'Book the table' });
    fireEvent.click(book);
    expect(within(form).getByRole('alert').textContent).toBe("Type the guest's name");
    fireEvent.change(within(form).getByLabelText('Guest name'), { target: { value: 'Meera' } });
    fireEvent.change(within(form).getByLabelText('Number of people'), { target: { value: '0' } });
    fireEvent.click(book);
    expect(within(form).getByRole('alert').textContent).toBe('How many people?');
    fireEvent.change(within(form).getByLabelText('Number of people'), { target: { value: '6' } });
    fireEvent.change(within(form).getByLabelText('Date and time'), { target: { value: '' } });
    fireEvent.click(book);
    expect(within(form).getByRole('alert').textContent).toBe('Pick the date and time');
    fireEvent.change(within(form).getByLabelText('Date and time'), { target: { value: '2026-05-10T20:00' } });
    await within(form).findByRole('option', { name: 'T1 · Hall (4 seats)' });
    fireEvent.change(within(form).getByLabelText('Table'), { target: { value: 't1' } });
    fireEvent.click(book);
    await waitFor(() => expect(seen.some((r) => r.method === 'POST' && r.path === '/restaurant/reservations')).toBe(true));
    expect(seen.find((r) => r.method === 'POST')!.body).toEqual({
      guestName: 'Meera', phone: null, partySize: 6, reservedFor: '2026-05-10T20:00:00+05:30', tableId: 't1', note: null,
    });
    await waitFor(() => expect((within(form).getByLabelText('Guest name') as HTMLInputElement).value).toBe(''));
  });

  it('a failed fetch keeps the last list and says it may be old; a booking due now holds its table', async () => {
    saveFloor(floorRecord({ reservations: [{ id: 'r1', guestName: 'Meera', partySize: 4, tableId: 't1', status: 'BOOKED', phone: '98200',
      reservedFor: new Date(Date.now() + 10 * 60_000).toISOString() }] }));
    cloudFloor = null;
    render(<BookingsPanel go={() => {}} onClose={() => {}} />);
    await screen.findByText('Could not connect just now. This is the last list this computer heard.');
    expect(screen.getByText('Meera').parentElement!.textContent).toContain('4 people · T1 · Hall · 98200 · Table held now');
  });

  it('offline and never loaded: both notes, and every action waits for the connection', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const onClose = vi.fn();
    render(<BookingsPanel go={() => {}} onClose={onClose} />);
    expect(screen.getByText('No connection: you see the last list this computer heard. Booking, seating and the waiting list need the internet.')).toBeTruthy();
    expect(screen.getByText('The list has not been loaded on this computer yet. Connect once to see bookings.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Book the table' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Add to the waiting list' })).toHaveProperty('disabled', true);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });
});
