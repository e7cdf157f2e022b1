// The purchase-order desk against a fake cloud: the list, the view's buttons by status, the bill
// handed only what is left, and the form's body.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import type { Route } from '../../shell/frame/route';
import { PurchaseOrders } from './PurchaseOrders';
import type { PurchaseOrder } from './orders';

configure({ asyncUtilTimeout: 10_000 });

// The quick item form stands in as a dialog whose "Done" hands back the item made or edited.
const quick: Array<{ name?: string; id?: string }> = [];
vi.mock('../../items/editor/ItemQuickEdit', () => ({
  ItemQuickEdit: ({ id, name, onDone }: { id?: string; name?: string; onDone: (row: Record<string, unknown>) => void }) => {
    quick.push({ name, id });
    const row = id
      ? { id: 'loc_1', serverId: 'pr_new', name: 'Jaggery 1 kg', unit: 'KGS', hsnCode: '1701', purchasePricePaise: 9_900 }
      : { id: 'pr_new', name: 'Jaggery', unit: 'PCS', hsnCode: '1701', purchasePricePaise: 6_000 };
    return (
      <div role="dialog" aria-label={id ? 'Edit Item' : 'Add Item'}>
        <button type="button" onClick={() => onDone(row)}>Done</button>
      </div>
    );
  },
}));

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

beforeEach(async () => { await freshShop('b1'); setTrade(null); setTradeSections(null); quick.length = 0; });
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

describe('the order form\'s items', () => {
  const item = (id: string, name: string, more: Record<string, unknown> = {}) =>
    ({ id, serverId: id, name, hsnCode: '6109', unit: 'PCS', defaultGstRateBps: 500, sellingPricePaise: 49900, purchasePricePaise: 30000,
      isActive: true, _sync: 'synced', ...more });
  beforeEach(async () => {
    await putRows('products', [
      item('pr_kurta', 'Cotton kurta'),
      item('pr_kurta_m', 'Cotton kurta · M · Red', { parentProductId: 'pr_kurta', variantSize: 'M', variantColour: 'Red' }),
      item('pr_kurta_l', 'Cotton kurta · L · Red', { parentProductId: 'pr_kurta', variantSize: 'L', variantColour: 'Red' }),
      item('pr_scarf', 'Silk scarf', { hsnCode: '6214', purchasePricePaise: 0 }),
    ] as never);
  });
  const raised = (seen: SeenRequest[]) => seen.filter((r) => r.method === 'POST' && r.path === '/purchase-orders').map((r) => (r.body as { lines: unknown[] }).lines);
  const openForm = async () => {
    const c = cloud((r) => (r.method === 'POST' && r.path === '/purchase-orders' ? envelope(order({}))
      : r.path.startsWith('/purchase-orders') ? list([]) : null));
    show();
    fireEvent.click(await screen.findByRole('button', { name: '+ New Purchase Order' }));
    fireEvent.change(screen.getByLabelText('Search suppliers'), { target: { value: 'Gupta Traders' } });
    return c.seen;
  };
  const pickItem = async (text: string, name: string) => {
    const boxes = screen.getAllByRole('combobox', { name: 'Item' });
    fireEvent.change(boxes.at(-1)!, { target: { value: text } });
    fireEvent.click(await screen.findByRole('option', { name: new RegExp(`^${name}(?! ·)`) }, { timeout: 10_000 }));
  };

  it('for a cloth shop an article opens its sizes and colours: one line per variant at the line\'s rate; cancelling leaves the line bare', async () => {
    setTrade('garments');
    const seen = await openForm();
    fireEvent.change(screen.getByLabelText('Agreed rate (₹)'), { target: { value: '250' } });
    await pickItem('kurta', 'Cotton kurta');
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Cotton kurta — sizes and colours' })).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('button', { name: 'Edit item' })).toBeNull();
    await pickItem('kurta', 'Cotton kurta');
    const sheet = await screen.findByRole('dialog', { name: 'Cotton kurta — sizes and colours' });
    fireEvent.change(within(sheet).getByLabelText('Quantity of M Red'), { target: { value: '3' } });
    fireEvent.change(within(sheet).getByLabelText('Quantity of L Red'), { target: { value: '2' } });
    fireEvent.click(within(sheet).getByRole('button', { name: 'Add 2 lines' }));
    expect(screen.getAllByTestId('po-line')).toHaveLength(2);
    fireEvent.click(button('Raise the order'));
    await screen.findByText('No purchase orders yet');
    expect(raised(seen)).toEqual([[
      { productId: 'pr_kurta_m', description: 'Cotton kurta · M · Red', hsnCode: '6109', quantity: '3', unitCostPaise: 25_000 },
      { productId: 'pr_kurta_l', description: 'Cotton kurta · L · Red', hsnCode: '6109', quantity: '2', unitCostPaise: 25_000 },
    ]]);
  }, 30_000);

  it('in another trade the article goes on the line as it is, its purchase price as the agreed rate', async () => {
    setTrade('retail');
    await openForm();
    await pickItem('kurta', 'Cotton kurta');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect((screen.getByLabelText('Agreed rate (₹)') as HTMLInputElement).value).toBe('300.00');
    // Changing to an item with no purchase price clears the rate the first one filled.
    fireEvent.click(button('change'));
    await pickItem('scarf', 'Silk scarf');
    expect((screen.getByLabelText('Agreed rate (₹)') as HTMLInputElement).value).toBe('');
    expect(screen.getByText('6214')).toBeTruthy();
  }, 30_000);

  it('"+ New item" makes the item with the typed name and puts it on the line; "Edit item" brings back its new name and unit', async () => {
    setTrade('retail');
    const seen = await openForm();
    fireEvent.change(screen.getByLabelText('Description'), { target: { value: 'Jaggery cubes' } });
    fireEvent.click(button('+ New item'));
    expect(quick.at(-1)).toEqual({ name: 'Jaggery cubes', id: undefined });
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Add Item' })).getByRole('button', { name: 'Done' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByText('Jaggery')).toBeTruthy();
    expect((screen.getByLabelText('Agreed rate (₹)') as HTMLInputElement).value).toBe('60.00');
    fireEvent.change(screen.getByLabelText('Agreed rate (₹)'), { target: { value: '55' } });
    fireEvent.click(button('Edit item'));
    expect(quick.at(-1)).toEqual({ name: undefined, id: 'pr_new' });
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Edit Item' })).getByRole('button', { name: 'Done' }));
    expect(screen.getByText('Jaggery 1 kg')).toBeTruthy();
    fireEvent.click(button('Raise the order'));
    await screen.findByText('No purchase orders yet');
    // The typed description and agreed rate stay through the edit.
    expect(raised(seen)).toEqual([[{ productId: 'pr_new', description: 'Jaggery cubes', hsnCode: '1701', quantity: '1', unitCostPaise: 5_500 }]]);
  }, 30_000);
});
