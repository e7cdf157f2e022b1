// The sale-order desk against a fake cloud: the list's due tabs and order, the view's step button,
// price-change notice, advance (one key for a retried press) and bill, the WhatsApp phone rule, and
// the editor's one retry of a refused customer reference.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createLocal } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { istDay } from '../../shell/format';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import type { Route } from '../../shell/frame/route';
import { SalesOrders } from './SalesOrders';
import type { SalesOrder } from './orders';

const dayFromToday = (n: number) => istDay(Date.now() + n * 86_400_000);
const business = { id: 'b1', tradeName: 'Asha Bakers' };
const order = (fields: Partial<SalesOrder>): SalesOrder => ({
  id: 'so1', status: 'draft', workStep: 'NEW', orderNumber: 'SO/1', orderDate: dayFromToday(0), contactId: 'c1', customerName: 'Asha',
  itemName: 'Cake', totalPaise: 60_000, taxablePaise: 57_143, gstPaise: 2_857, advancePaise: 0, balancePaise: 60_000, advances: [],
  lines: [{ productId: 'p1', quantity: '1' }], ...fields,
});

type Answer = (r: SeenRequest) => Response | null;
function cloud(answer: Answer) {
  return fakeFetch((r) => answer(r)
    ?? (r.path.startsWith('/invoices/preview') ? envelope({ totals: { totalPaise: 60_000, roundOffPaise: 0 }, lines: [] })
      : r.path.startsWith('/businesses') ? envelope([business]) : envelope({ items: [] })));
}
function show(route: Partial<Route>, go: (r: Route) => void = () => {}) {
  return render(<SalesOrders route={{ name: 'salesOrders', ...route }} go={go} onSignedOut={() => {}} business={business} />);
}
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

// The machine may be busy: the screens get honest time to settle.
configure({ asyncUtilTimeout: 10_000 });

beforeEach(async () => { await freshShop('b1'); setTrade(null); setTradeSections(null); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('the sale-order list', () => {
  it('counts open orders by due day, filters by tab and sorts by deliver-by', async () => {
    const rows = [
      order({ id: 'a', orderNumber: 'SO/A', deliveryDueDate: dayFromToday(8) }),
      order({ id: 'b', orderNumber: 'SO/B', deliveryDueDate: dayFromToday(0) }),
      order({ id: 'c', orderNumber: 'SO/C', deliveryDueDate: dayFromToday(7) }),
      order({ id: 'd', orderNumber: 'SO/D', deliveryDueDate: dayFromToday(-1), workStep: 'DELIVERED' }),
      order({ id: 'e', orderNumber: 'SO/E' }),
    ];
    const { seen } = cloud((r) => (r.path.startsWith('/sales-orders') ? envelope({ items: rows, pagination: { totalPages: 1 } }) : null));
    show({});
    await screen.findByRole('tab', { name: 'Due today (1)' });
    expect(screen.getByRole('tab', { name: 'Next 7 days (1)' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: 'Overdue (0)' })).toBeTruthy();
    const numbers = () => screen.getAllByTestId('order-row').map((tr) => within(tr).getAllByRole('cell')[0].textContent?.slice(0, 4));
    expect(numbers()).toEqual(['SO/A', 'SO/B', 'SO/C', 'SO/D', 'SO/E']);
    fireEvent.change(screen.getByRole('combobox', { name: 'Sort by' }), { target: { value: 'due' } });
    expect(numbers()).toEqual(['SO/D', 'SO/B', 'SO/C', 'SO/A', 'SO/E']);
    fireEvent.click(screen.getByRole('tab', { name: 'Next 7 days (1)' }));
    expect(numbers()).toEqual(['SO/C']);
    expect(seen.find((r) => r.path.startsWith('/sales-orders'))?.path).toBe('/sales-orders?limit=50&page=1');
    expect(screen.queryByRole('tab', { name: 'Day-wise schedule' })).toBeNull();
  }, 20_000);
});

describe('the sale-order view', () => {
  it.each([
    [null, null, 'READY', 'Mark Delivered', 'Ready'],
    ['retail', ['optical'], 'NEW', 'Send to lab', 'New'],
    [null, null, 'DELIVERED', null, 'Delivered'],
  ] as const)('trade %s %s at %s offers %s', async (trade, sections, step, label, pill) => {
    setTrade(trade); setTradeSections(sections ? [...sections] : null);
    const { seen } = cloud((r) => (r.path === '/sales-orders/so1' ? envelope(order({ workStep: step })) : null));
    show({ id: 'so1' });
    await screen.findByRole('heading', { name: 'Sale Order SO/1' });
    expect(screen.getAllByText(pill).length).toBeGreaterThan(0);
    if (!label) {
      expect(screen.queryByRole('button', { name: /^Mark / })).toBeNull();
      return;
    }
    fireEvent.click(button(label));
    await waitFor(() => expect(seen.some((r) => r.method === 'POST' && r.path === '/sales-orders/so1/step')).toBe(true));
    expect(seen.find((r) => r.path === '/sales-orders/so1/step')?.body).toEqual({ step: step === 'NEW' ? 'CONFIRMED' : 'DELIVERED' });
  }, 20_000);

  it('a preview one paisa off shows the price-change notice and no GST on the paper', async () => {
    cloud((r) => (r.path === '/sales-orders/so1' ? envelope(order({}))
      : r.path === '/invoices/preview' ? envelope({ totals: { totalPaise: 60_001, roundOffPaise: 0 }, lines: [{ gstRateBps: 500, lineTotalPaise: 60_001 }] }) : null));
    show({ id: 'so1' });
    await screen.findByText(/Prices have changed since this order was saved: today it would come to ₹600.01/);
    expect(screen.queryByRole('columnheader', { name: 'GST' })).toBeNull();
  }, 20_000);

  it('a retried advance keeps its key, and billing opens the draft invoice', async () => {
    let down = true;
    const go = vi.fn();
    const { seen } = cloud((r) => {
      if (r.path === '/sales-orders/so1/advance') {
        // The cloud is down through the first press and its quick retries; the clerk presses again.
        if (down) return failure(503, 'The cloud could not finish that');
        return envelope(order({}), 201);
      }
      if (r.path === '/sales-orders/so1/convert-to-invoice') return envelope({ invoiceId: 'in_9' }, 201);
      return r.path === '/sales-orders/so1' ? envelope(order({})) : null;
    });
    show({ id: 'so1' }, go);
    fireEvent.click(await screen.findByRole('button', { name: 'Take advance' }));
    fireEvent.change(screen.getByLabelText('Advance amount (₹)'), { target: { value: '500' } });
    fireEvent.change(screen.getByLabelText('Paid by'), { target: { value: 'UPI' } });
    fireEvent.click(button('Save advance'));
    await within(screen.getByRole('region', { name: 'Advance' })).findByRole('alert', {}, { timeout: 15_000 });
    const tries = seen.filter((r) => r.path === '/sales-orders/so1/advance').length;
    down = false;
    fireEvent.click(button('Save advance'));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Save advance' })).toBeNull());
    const sent = seen.filter((r) => r.path === '/sales-orders/so1/advance');
    expect(sent.length).toBeGreaterThan(tries);
    expect(new Set(sent.map((r) => JSON.stringify(r.body)))).toEqual(new Set([JSON.stringify({ amountPaise: 50_000, source: 'UPI' })]));
    expect(sent[0].headers['idempotency-key']).toBeTruthy();
    expect(new Set(sent.map((r) => r.headers['idempotency-key'])).size).toBe(1);

    fireEvent.click(await screen.findByRole('button', { name: 'Convert to invoice' }));
    fireEvent.click(button('Yes, make the draft invoice'));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' }));
  }, 20_000);

  it.each([
    ['09825011122', false],
    ['982501112', true],
  ])('a customer phone %s disables WhatsApp: %s', async (phone, disabled) => {
    const contact = await createLocal('contacts', { displayName: 'Asha', type: 'CUSTOMER', phone });
    cloud((r) => (r.path === '/sales-orders/so1' ? envelope(order({ contactId: contact.id })) : null));
    show({ id: 'so1' });
    await waitFor(() => {
      expect(button('WhatsApp: order ready').disabled).toBe(disabled);
      expect(screen.queryByText(/This customer has no phone number/) !== null).toBe(disabled);
    });
  }, 20_000);
});

describe('the sale-order editor', () => {
  it.each([
    ['refused once, saved as orderNumber', [failure(400, 'customerReference is not allowed'), envelope(order({ id: 'so7' }), 201)], 'so7'],
    ['refused twice, the error shows', [failure(400, 'customerReference is not allowed'), failure(400, 'customerReference is not allowed')], null],
  ])('a new order with a reference %s', async (_n, replies, opened) => {
    const go = vi.fn();
    const answers = [...replies];
    const { seen } = cloud((r) => {
      if (r.method === 'POST' && r.path === '/sales-orders') return answers.shift()!;
      if (r.path.startsWith('/contacts')) return envelope({ items: [{ id: 'c1', displayName: 'Asha' }] });
      if (r.path.startsWith('/products')) return envelope({ items: [{ id: 'p1', name: 'Cake', sellingPricePaise: 60_000 }] });
      if (r.path === '/invoices/preview') return envelope({ totals: { totalPaise: 60_000, roundOffPaise: 0 }, lines: [{ gstRateBps: 500, lineTotalPaise: 60_000 }] });
      return null;
    });
    show({ mode: 'new' }, go);
    fireEvent.change(screen.getByRole('combobox', { name: 'Search customers' }), { target: { value: 'Asha' } });
    fireEvent.click(await screen.findByRole('option', { name: /Asha/ }));
    fireEvent.change(screen.getByLabelText("Customer's order number"), { target: { value: ' PO-9 ' } });
    fireEvent.change(screen.getAllByRole('combobox', { name: 'Search items' })[0], { target: { value: 'Cake' } });
    fireEvent.click(await screen.findByRole('option', { name: /Cake/ }));
    await waitFor(() => expect(button('Save order').disabled).toBe(false));
    fireEvent.click(button('Save order'));
    await waitFor(() => expect(seen.filter((r) => r.method === 'POST' && r.path === '/sales-orders')).toHaveLength(2));
    const [first, second] = seen.filter((r) => r.method === 'POST' && r.path === '/sales-orders').map((r) => r.body as Record<string, unknown>);
    expect(first).toMatchObject({ kind: 'SALE_ORDER', contactId: 'c1', customerReference: 'PO-9', lines: [{ productId: 'p1', quantity: '1' }] });
    expect(second.customerReference).toBeUndefined();
    expect(second.orderNumber).toBe('PO-9');
    if (opened) await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'salesOrders', id: opened }));
    else await screen.findByText('customerReference is not allowed');
  }, 20_000);
});
