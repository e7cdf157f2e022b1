// The purchase-order desk against a fake cloud: the list, the view's buttons by status, the bill
// handed only what is left, and the form's body.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import type { Route } from '../../shell/frame/route';
import { PurchaseOrders } from './PurchaseOrders';
import type { PurchaseOrder } from './orders';

configure({ asyncUtilTimeout: 10_000 });

const order = (fields: Partial<PurchaseOrder>): PurchaseOrder => ({
  id: 'po1', orderNumber: 'PO/1', orderDate: '2026-12-01', status: 'OPEN', vendorName: 'Gupta Traders', vendorGstin: null, contactId: 'c1',
  lines: [{ id: 'l1', description: 'Sugar', quantity: '10', unitCostPaise: 190_000, receivedQuantity: '0' }], committedPaise: 1_900_000, bills: [], ...fields,
});

function cloud(answer: (r: SeenRequest) => Response | null) {
  return fakeFetch((r) => answer(r) ?? (r.path.startsWith('/businesses') ? envelope([{ id: 'b1' }]) : envelope({ items: [] })));
}
const show = (go: (r: Route) => void = () => {}) => render(<PurchaseOrders go={go} onSignedOut={() => {}} business={{ id: 'b1' }} />);
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const list = (items: PurchaseOrder[], total = items.length, totalPages = 1) => envelope({ items, pagination: { total, totalPages } });

beforeEach(async () => { await freshShop('b1'); setTrade(null); setTradeSections(null); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

async function openOrder(o: PurchaseOrder, go?: (r: Route) => void) {
  const seen = cloud((r) => (r.path.startsWith('/purchase-orders/po1') && r.method === 'GET' ? envelope(o)
    : r.path.startsWith('/purchase-orders') && r.method === 'GET' ? list([o]) : null));
  show(go);
  fireEvent.keyDown(await screen.findByText('PO/1'), { key: 'Enter' });
  fireEvent.keyDown(screen.getByTestId('po-row'), { key: 'Enter' });
  await screen.findByText('Bills against this order');
  return seen;
}

describe('the purchase-order list', () => {
  it('shows a row per order and pages on', async () => {
    const { seen } = cloud((r) => (r.path.startsWith('/purchase-orders') ? list([order({ lines: [{ quantity: '1' }] })], 25, 2) : null));
    show();
    await screen.findByText('Showing 1 of 25 orders');
    expect(screen.getByText(/ · 1 item$/)).toBeTruthy();
    expect(screen.getByText('Unregistered')).toBeTruthy();
    expect(button('Previous').disabled).toBe(true);
    fireEvent.click(button('Next'));
    await waitFor(() => expect(seen.some((r) => r.path.includes('page=2'))).toBe(true));
  });

  it('an empty list offers to raise an order', async () => {
    cloud((r) => (r.path.startsWith('/purchase-orders') ? list([]) : null));
    show();
    await screen.findByText('No purchase orders yet');
    expect(screen.getByText('Moves no stock')).toBeTruthy();
  });
});

describe('one order', () => {
  it('an OPEN order with a bill booked offers no cancel; its bill is handed only what is left', async () => {
    const go = vi.fn();
    await openOrder(order({
      status: 'PARTIALLY_RECEIVED', receivedQuantity: '6',
      lines: [{ id: 'l1', description: 'Sugar', quantity: '10', unitCostPaise: 190_000, receivedQuantity: '6' }],
      bills: [{ id: 'pb1', billNumber: null, quantity: '6', totalPaise: 1_140_000 }],
    }), go);
    expect(screen.queryByRole('button', { name: 'Cancel this order' })).toBeNull();
    expect(screen.getByText('Unnumbered bill')).toBeTruthy();
    fireEvent.click(button('The goods came — write the bill'));
    expect(go).toHaveBeenCalledWith({ name: 'newPurchaseBill', fromOrder: expect.objectContaining({
      purchaseOrderId: 'po1', lines: [{ description: 'Sugar', quantity: '4', unitCostPaise: 190_000, productId: null, hsnCode: null }],
    }) });
  });

  it('a CLOSED order cannot be edited and has nothing to bill', async () => {
    await openOrder(order({ status: 'CLOSED', bills: [{ id: 'pb1', quantity: '10', totalPaise: 1 }] }));
    expect(button('Edit').disabled).toBe(true);
    expect(button('Edit').title).toBe('This order is fully received — there is nothing left to change.');
    expect(screen.queryByRole('button', { name: 'The goods came — write the bill' })).toBeNull();
  });

  it('cancels an open order with nothing billed, and shows the cloud\'s refusal', async () => {
    const { seen } = await openOrder(order({}));
    const sent = () => seen.filter((r) => r.path === '/purchase-orders/po1/cancel');
    vi.unstubAllGlobals();
    const again = cloud((r) => (r.path.endsWith('/cancel') ? failure(409, 'A bill is already booked') : r.path.startsWith('/purchase-orders/po1') ? envelope(order({})) : null));
    fireEvent.click(button('Cancel this order'));
    await screen.findByText('A bill is already booked');
    expect(sent()).toEqual([]);
    expect(again.seen.find((r) => r.path.endsWith('/cancel'))?.body).toEqual({ reason: 'Cancelled by the shop' });
  });
});

describe('the order form', () => {
  it('raises an order once per submission: a lost reply keeps its key, a refusal does not', async () => {
    let posts = 0;
    const { seen } = cloud((r) => {
      if (r.method === 'POST' && r.path === '/purchase-orders') {
        posts += 1;
        if (posts === 1) return failure(400, 'Try later');
        if (posts === 2) throw new TypeError('Failed to fetch');
        return envelope(order({}));
      }
      return r.path.startsWith('/purchase-orders') ? list([]) : null;
    });
    show();
    fireEvent.click(await screen.findByRole('button', { name: '+ New Purchase Order' }));
    const raise = button('Raise the order');
    expect(raise.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Search suppliers'), { target: { value: 'Gupta Traders' } });
    fireEvent.change(screen.getByLabelText('Description'), { target: { value: 'Sugar' } });
    fireEvent.change(screen.getByLabelText('Quantity *'), { target: { value: '10.0005' } });
    expect(raise.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Quantity *'), { target: { value: '10' } });
    fireEvent.click(raise);
    await screen.findByText('Try later');
    // The lost reply is sent again, under the same key, until the cloud answers.
    fireEvent.click(button('Raise the order'));
    await screen.findByText('No purchase orders yet');
    const sent = seen.filter((r) => r.method === 'POST' && r.path === '/purchase-orders');
    expect(sent.map((p) => p.body)).toEqual(Array(3).fill({ vendorName: 'Gupta Traders', lines: [{ description: 'Sugar', quantity: '10', unitCostPaise: 0 }] }));
    const key = (r: SeenRequest) => (r as unknown as { headers: Record<string, string> }).headers['idempotency-key'];
    expect(key(sent[0])).toBeTruthy();
    expect(key(sent[1])).not.toBe(key(sent[0]));
    expect(key(sent[2])).toBe(key(sent[1]));
  });
});
