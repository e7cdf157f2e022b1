import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { get, putRows, type LocalRow } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import type { KitchenTicket, OrderDish, RestaurantOrder } from '../orders';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { kitchenView, newTicketWatcher, readyChange } from './kitchenView';

const beeps = vi.hoisted(() => ({ count: 0, on: true }));
vi.mock('../floor/sound', async (actual) => ({
  ...await actual<object>(), kitchenBeep: () => { beeps.count += 1; }, kitchenSoundOn: () => beeps.on,
}));
vi.mock('../../cloud/sync/pull', async (actual) => ({ ...await actual<object>(), pullChanges: async () => ({}) }));

const { Kitchen } = await import('./Kitchen');

const MIN = 60_000;
const ago = (minutes: number) => new Date(Date.now() - minutes * MIN).toISOString();
const kot = (id: string, orderId: string, n: number, minutes: number, fields: Partial<KitchenTicket> = {}): KitchenTicket =>
  ({ id, orderId, kotNumber: n, stationId: 'st_hot', status: 'OPEN', createdAt: ago(minutes), ...fields });
const sent = (id: string, orderId: string, kotId: string, fields: Partial<OrderDish> = {}) =>
  dishRow({ id, orderId, kotId, status: 'SENT', sentAt: ago(1), stationId: 'st_hot', ...fields });
const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;
const order = (fields: Partial<RestaurantOrder> & { id: string }) => orderRow(fields) as unknown as LocalRow;
const cards = () => screen.queryAllByRole('region').map((c) => c.getAttribute('aria-label'));

let seen: SeenRequest[] = [];
// The cloud takes every entity sent, unless a test says otherwise.
const takeAll = (body: unknown) => {
  const b = body as { orders?: Array<{ id: string }>; kots?: Array<{ id: string }>; items?: Array<{ id: string }> };
  return envelope({ applied: [...b.orders ?? [], ...b.kots ?? [], ...b.items ?? []].map((e) => e.id) });
};
let syncAnswer: (body: unknown) => Response = takeAll;

beforeEach(async () => {
  await freshShop();
  beeps.count = 0;
  beeps.on = true;
  localStorage.removeItem('vq.kitchenSound');
  syncAnswer = takeAll;
  ({ seen } = fakeFetch((req) => {
    if (req.method === 'POST' && req.path === '/restaurant/sync') return syncAnswer(req.body);
    return failure(404, 'Not here');
  }));
  await putRows('restaurantTables', [row({ id: 't1', name: 'T1', areaId: null, seats: 4, sortOrder: 0 })]);
  await putRows('restaurantStations', [
    row({ id: 'st_hot', name: 'Hot kitchen', categoryIds: [], isDefault: true }),
    row({ id: 'st_bar', name: 'Bar', categoryIds: [], isDefault: false }),
  ]);
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

describe('which tickets the kitchen sees', () => {
  const now = Date.parse('2026-03-03T12:00:00.000Z');
  const at = (m: number) => new Date(now - m * MIN).toISOString();
  const ticket = (id: string, orderId: string, minutes: number, fields: Partial<KitchenTicket> = {}) =>
    ({ id, orderId, kotNumber: 1, stationId: 'st_hot', status: 'OPEN' as const, createdAt: at(minutes), ...fields });
  const orders = [
    orderRow({ id: 'o1', kots: [ticket('k_new', 'o1', 5), ticket('k_old', 'o1', 721), ticket('k_edge', 'o1', 720), ticket('k_done', 'o1', 2, { status: 'READY' })] }),
    orderRow({ id: 'o2', tableId: 't2', kots: [ticket('k_bar', 'o2', 30, { stationId: 'st_bar' })] }),
    orderRow({ id: 'o3', tableId: 't3', status: 'BILLED', kots: [ticket('k_billed', 'o3', 3)] }),
    orderRow({ id: 'o4', tableId: 't4', status: 'BILL_PRINTED', kots: [ticket('k_printed', 'o4', 4)] }),
    orderRow({ id: 'o5', tableId: 't5', status: 'CANCELLED', deletedAt: at(1), kots: [ticket('k_merged', 'o5', 6)] }),
  ];
  const ids = (station: string | null, showOld: boolean) => kitchenView(orders, station, showOld, now).shown.map((v) => v.ticket.id);

  it.each([
    ['all stations, old hidden', null, false, ['k_edge', 'k_bar', 'k_new', 'k_printed'], 1],
    ['all stations, old shown in date order', null, true, ['k_old', 'k_edge', 'k_bar', 'k_new', 'k_printed'], 1],
    ['one station', 'st_bar', false, ['k_bar'], 0],
    ['another station with an old ticket', 'st_hot', false, ['k_edge', 'k_new', 'k_printed'], 1],
  ] as const)('%s', (_what, station, showOld, want, old) => {
    expect(ids(station, showOld)).toEqual(want);
    expect(kitchenView(orders, station, showOld, now).oldCount).toBe(old);
  });

  it('marks a ticket ready with its sent dishes only; a single dish leaves the ticket open', () => {
    const dishes = [
      dishRow({ id: 'd1', orderId: 'o1', kotId: 'k1', status: 'SENT', quantity: '2' }),
      dishRow({ id: 'd2', orderId: 'o1', kotId: 'k1', status: 'READY' }),
      dishRow({ id: 'd3', orderId: 'o1', kotId: 'k1', status: 'VOID' }),
    ];
    const view = { ticket: ticket('k1', 'o1', 1, { kotNumber: 7 }) };
    expect(readyChange(view, dishes, true)).toEqual({
      kots: [{ id: 'k1', orderId: 'o1', kotNumber: 7, status: 'READY' }],
      items: [{ id: 'd1', orderId: 'o1', productId: 'p_dal', quantity: '2', status: 'READY' }],
    });
    expect(readyChange(view, [dishes[0]], false).kots).toEqual([]);
  });

  it('beeps for tickets not shown before, never on the first drawing or after a station change', () => {
    const saw = newTicketWatcher();
    expect(saw(['a', 'b'], null)).toBe(false);
    expect(saw(['a', 'b'], null)).toBe(false);
    expect(saw(['b'], null)).toBe(false);
    expect(saw(['b', 'c'], null)).toBe(true);
    expect(saw(['x'], 'st_bar')).toBe(false);
    expect(saw(['x', 'y'], 'st_bar')).toBe(true);
    expect(saw(['a', 'b', 'c', 'x', 'y'], null)).toBe(false);
  });
});

describe('the kitchen screen', () => {
  it('shows each ticket with its place, age, guest flag and dishes, oldest first', async () => {
    await putRows('restaurantOrders', [
      order({ id: 'o1', guestFlag: 'JAIN', kots: [kot('k1', 'o1', 12, 25)],
        items: [sent('d1', 'o1', 'k1', { name: 'Dal fry', quantity: '2', note: 'Less oil' }), sent('d2', 'o1', 'k1', { name: 'Naan', status: 'READY' }),
          sent('d3', 'o1', 'k1', { name: 'Kebab', status: 'VOID', voidReason: 'Guest left' })] }),
      order({ id: 'o2', orderType: 'TAKEAWAY', tableId: null, tokenNumber: 4, kots: [kot('k2', 'o2', 13, 11)], items: [sent('d4', 'o2', 'k2')] }),
      order({ id: 'o3', tableId: null, orderType: 'DELIVERY', tokenNumber: 5, kots: [kot('k3', 'o3', 14, 2)], items: [sent('d5', 'o3', 'k3')] }),
    ]);
    render(<Kitchen go={() => {}} />);
    await waitFor(() => expect(cards()).toEqual(['KOT 12 · Table T1', 'KOT 13 · Token 4 · Takeaway', 'KOT 14 · Token 5 · Delivery']));
    const first = screen.getByRole('region', { name: 'KOT 12 · Table T1' });
    expect(within(first).getByText('25 min').className).toContain('late');
    expect(within(screen.getByRole('region', { name: /^KOT 13/ })).getByText('11 min').className).toContain('slow');
    expect(within(screen.getByRole('region', { name: /^KOT 14/ })).getByText('2 min').className).toContain('fresh');
    expect(within(first).getByText('!! JAIN')).toBeTruthy();
    expect(within(first).getByText('2 × Dal fry')).toBeTruthy();
    expect(within(first).getByText('Less oil')).toBeTruthy();
    expect(within(first).getByText('1 × Kebab').className).toContain('void');
    expect(within(first).getByText('Cancelled — stop')).toBeTruthy();
    // One button for the sent dish; the ready one only says so.
    expect(within(first).getAllByRole('button', { name: 'Ready' })).toHaveLength(1);
    expect(within(first).getAllByText('Ready')).toHaveLength(2);
    expect(within(first).getByRole('button', { name: 'All ready' })).toBeTruthy();
  });

  it('a ticket whose dishes are all cancelled is an alert to clear, without the guest flag', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', guestFlag: 'ALLERGY: peanuts', kots: [kot('k1', 'o1', 3, 1)],
      items: [sent('d1', 'o1', 'k1', { status: 'VOID', voidReason: 'x' })] })]);
    render(<Kitchen go={() => {}} />);
    const card = await screen.findByRole('region', { name: 'KOT 3 · Table T1' });
    expect(card.className).toContain('cancelled');
    expect(within(card).getByRole('alert').textContent).toBe('Cancelled — do not cook');
    expect(within(card).queryByText(/peanuts/)).toBeNull();
    fireEvent.click(within(card).getByRole('button', { name: 'Clear' }));
    await waitFor(() => expect(cards()).toEqual([]));
    expect(screen.getByText('Nothing waiting. New tickets appear here as they are sent.')).toBeTruthy();
  });

  it.each([
    [1, '1 ticket older than 12 hours is hidden.', 'Showing 1 ticket older than 12 hours.'],
    [2, '2 tickets older than 12 hours are hidden.', 'Showing 2 tickets older than 12 hours.'],
  ])('%i old ticket(s): hidden, counted, and brought back in date order', async (n, hidden, shown) => {
    const olds = Array.from({ length: n }, (_, i) => kot(`k_old${i}`, 'o1', 50 + i, 721 + i));
    await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k_new', 'o1', 60, 3), ...olds] })]);
    render(<Kitchen go={() => {}} />);
    await screen.findByText(hidden);
    expect(cards()).toEqual(['KOT 60 · Table T1']);
    fireEvent.click(screen.getByRole('button', { name: 'Show old tickets' }));
    expect(screen.getByText(shown)).toBeTruthy();
    expect(cards()).toEqual([...olds.map((k) => `KOT ${k.kotNumber} · Table T1`).reverse(), 'KOT 60 · Table T1']);
    fireEvent.click(screen.getByRole('button', { name: 'Hide old tickets' }));
    expect(cards()).toEqual(['KOT 60 · Table T1']);
  });

  it('a single dish marked ready keeps its card; "All ready" marks the ticket and removes it', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 8, 4)],
      items: [sent('d1', 'o1', 'k1'), sent('d2', 'o1', 'k1', { productId: 'p_naan', name: 'Naan' })] })]);
    render(<Kitchen go={() => {}} />);
    const card = await screen.findByRole('region', { name: 'KOT 8 · Table T1' });
    fireEvent.click(within(card).getAllByRole('button', { name: 'Ready' })[0]);
    await waitFor(() => expect(within(card).getAllByRole('button', { name: 'Ready' })).toHaveLength(1));
    let stored = await get('restaurantOrders', 'o1') as unknown as RestaurantOrder;
    expect(stored.items.map((d) => d.status)).toEqual(['READY', 'SENT']);
    expect(stored.kots[0].status).toBe('OPEN');
    expect(cards()).toEqual(['KOT 8 · Table T1']);

    fireEvent.click(within(card).getByRole('button', { name: 'All ready' }));
    await waitFor(() => expect(cards()).toEqual([]));
    stored = await get('restaurantOrders', 'o1') as unknown as RestaurantOrder;
    expect(stored.items.map((d) => d.status)).toEqual(['READY', 'READY']);
    expect(stored.kots[0].status).toBe('READY');
    // Sent at once: the computer is online and the cloud reachable.
    const last = seen.filter((r) => r.path === '/restaurant/sync').at(-1)?.body as { kots: unknown[]; items: Array<{ id: string; status: string }> };
    expect(last.kots).toEqual([expect.objectContaining({ id: 'k1', status: 'READY' })]);
    expect(last.items).toEqual([expect.objectContaining({ id: 'd2', status: 'READY' })]);
  });

  it('a change the cloud refuses shows its message', async () => {
    syncAnswer = () => failure(409, 'This table was already billed');
    await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 8, 4)], items: [sent('d1', 'o1', 'k1')] })]);
    render(<Kitchen go={() => {}} />);
    const card = await screen.findByRole('region', { name: 'KOT 8 · Table T1' });
    fireEvent.click(within(card).getByRole('button', { name: 'All ready' }));
    await waitFor(() => expect(seen.filter((r) => r.path === '/restaurant/sync')).toHaveLength(1));
    expect((await screen.findByText('This table was already billed')).getAttribute('role')).toBe('alert');
  });

  it('a ticket whose order was billed leaves the screen though it was never marked ready', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 8, 4)], items: [sent('d1', 'o1', 'k1')] })]);
    render(<Kitchen go={() => {}} />);
    await screen.findByRole('region', { name: 'KOT 8 · Table T1' });
    await act(async () => { await putRows('restaurantOrders', [order({ id: 'o1', status: 'BILLED', kots: [kot('k1', 'o1', 8, 4)], items: [sent('d1', 'o1', 'k1')] })]); });
    await waitFor(() => expect(cards()).toEqual([]));
  });

  it('beeps once for a new ticket, not on opening, and not when the station filter changes', async () => {
    await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 1, 5), kot('k2', 'o1', 2, 4, { stationId: 'st_bar' })] })]);
    render(<Kitchen go={() => {}} />);
    await waitFor(() => expect(cards()).toHaveLength(2));
    expect(beeps.count).toBe(0);

    fireEvent.click(screen.getByRole('button', { name: 'Bar' }));
    expect(cards()).toEqual(['KOT 2 · Table T1']);
    fireEvent.click(screen.getByRole('button', { name: 'All' }));
    expect(cards()).toHaveLength(2);
    expect(beeps.count).toBe(0);

    await act(async () => {
      await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 1, 5), kot('k2', 'o1', 2, 4, { stationId: 'st_bar' }), kot('k3', 'o1', 3, 0)] })]);
    });
    await waitFor(() => expect(cards()).toHaveLength(3));
    expect(beeps.count).toBe(1);

    // With the sound off a new ticket is silent.
    beeps.on = false;
    await act(async () => {
      await putRows('restaurantOrders', [order({ id: 'o1', kots: [kot('k1', 'o1', 1, 5), kot('k2', 'o1', 2, 4, { stationId: 'st_bar' }), kot('k3', 'o1', 3, 0), kot('k4', 'o1', 4, 0)] })]);
    });
    await waitFor(() => expect(cards()).toHaveLength(4));
    expect(beeps.count).toBe(1);
  });

  it('the sound switch is kept on this computer, and switching it on beeps', async () => {
    const go = vi.fn();
    render(<Kitchen go={go} />);
    await screen.findByText('Nothing waiting. New tickets appear here as they are sent.');
    fireEvent.click(screen.getByRole('button', { name: 'Sound on' }));
    expect(localStorage.getItem('vq.kitchenSound')).toBe('0');
    expect(beeps.count).toBe(0);
    fireEvent.click(screen.getByRole('button', { name: 'Sound off' }));
    expect(localStorage.getItem('vq.kitchenSound')).toBe('1');
    expect(beeps.count).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'Tables' }));
    expect(go).toHaveBeenCalledWith({ name: 'tables' });
  });
});
