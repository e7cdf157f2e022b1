// The stock tools that read the cloud's figures (reports, serials, expiry) and the move between
// godowns, which like stock in / out waits in the offline keep and is sent once under its key.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { installOfflineKeep, sendQueuedWrite } from '../cloud/api';
import { putRows } from '../cloud/localdb';
import { setReachable } from '../cloud/transport';
import { configureKeep, flushKeep, keepSaved, keepStatus, queueWrite, readKept, resetKeepForTests } from '../cloud/keep/keep';
import { isKeptReadPath, isQueueableWrite } from '../cloud/keep/rules';
import { localKeepStorage } from '../cloud/keep/store';
import { envelope, fakeFetch } from '../cloud/fakeCloud.testkit';
import { freshShop } from '../cloud/sync/sync.testkit';
import { StockTransfer } from './StockTransfer';
import { StockReports } from './StockReports';
import { SerialRegister, SerialUnitsView } from './SerialRegister';
import { ExpiryReturns } from './ExpiryReturns';
import { ReorderPlan } from './ReorderPlan';
import { godownKey } from './godowns';
import { ledgerSums } from './StockLedger';

const down = () => { throw new TypeError('Failed to fetch'); };
const saveBlobAs = vi.fn(async (_b: Blob, name: string) => ({ name, path: null }));
vi.mock('../cloud/desktop', async (orig) => ({ ...(await orig<object>()), saveBlobAs: (b: Blob, n: string) => saveBlobAs(b, n) }));

beforeEach(async () => {
  await freshShop('b1');
  resetKeepForTests();
  configureKeep({ storage: localKeepStorage });
  installOfflineKeep({ isKeptReadPath, readKept, isQueueableWrite, queueWrite });
  localStorage.clear();
});
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  setReachable(true);
  await keepSaved();
});

describe('moving stock between godowns', () => {
  it('offline, the move is kept here and later sent once, with its key, from the kept godown to the other', async () => {
    localStorage.setItem(godownKey('list'), JSON.stringify([{ id: 'gd_shop', name: 'Shop', isDefault: true }, { id: 'gd_back', name: 'Back room' }]));
    await putRows('products', [{ id: 'pr_rice', serverId: 'pr_rice', name: 'Rice 1 kg', unit: 'PCS', _sync: 'synced', isActive: true } as never]);
    fakeFetch(down);
    setReachable(false);
    render(<StockTransfer />);
    expect((screen.getByLabelText('From godown') as HTMLSelectElement).value).toBe('gd_shop');
    fireEvent.change(screen.getByLabelText('Type the item name, or scan its barcode'), { target: { value: 'Rice' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Rice 1 kg' }, { timeout: 5000 }));
    expect(screen.getByText('Choose two different godowns.')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('To godown'), { target: { value: 'gd_shop' } });
    expect((screen.getByRole('button', { name: 'Move stock' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('To godown'), { target: { value: 'gd_back' } });
    fireEvent.change(screen.getByLabelText('Quantity to move'), { target: { value: '4.500' } });
    fireEvent.click(screen.getByRole('button', { name: 'Move stock' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Yes' }));
    expect(await screen.findByText('Saved on this computer. The move is sent when the connection returns.', undefined, { timeout: 5000 })).toBeTruthy();
    expect(keepStatus('b1')!.waiting.map((w) => w.label)).toEqual(['Stock moved between godowns']);

    const { seen } = fakeFetch(() => envelope({ lines: 1 }, 201));
    setReachable(true);
    await act(async () => { await flushKeep('b1', sendQueuedWrite); });
    await act(async () => { await flushKeep('b1', sendQueuedWrite); });
    const posts = seen.filter((r) => r.method === 'POST' && r.path === '/inventory/transfers');
    expect(posts).toHaveLength(1);
    expect(posts[0].headers['idempotency-key']).toBeTruthy();
    expect(posts[0].body).toEqual({ fromGodownId: 'gd_shop', toGodownId: 'gd_back', lines: [{ productId: 'pr_rice', quantity: '4.500' }] });
  }, 20_000);

  it('a shop with one godown is offered no move', () => {
    localStorage.setItem(godownKey('list'), JSON.stringify([{ id: 'gd_shop', name: 'Shop' }]));
    fakeFetch(down);
    setReachable(false);
    const { container } = render(<StockTransfer />);
    expect(container.textContent).toBe('');
  });

  it('the ledger leaves moves between godowns out of the in and out sums', () => {
    const row = (type: string, quantityDelta: string) => ({ id: type + quantityDelta, type, quantityDelta, balanceAfter: '0' });
    expect(ledgerSums([row('STOCK_IN', '24'), row('TRANSFER_OUT', '-5'), row('TRANSFER_IN', '5'), row('SALE', '-3'), row('ADJUSTMENT', '-1')] as never))
      .toEqual({ in: '24', out: '3', correction: '−1' });
  });
});

describe('stock reports', () => {
  it('a loss report with nothing written off shows so, and the stock moved out on purpose apart', async () => {
    fakeFetch(() => envelope({ totalValuePaise: 0, itcToReviewPaise: 0, byReason: [], movedOut: [{ reason: 'KARIGAR', entries: 2, valuePaise: 150000 }], items: [] }));
    render(<StockReports />);
    expect(await screen.findByText('Nothing written off.', undefined, { timeout: 5000 })).toBeTruthy();
    expect(screen.getByText('Moved out, not lost')).toBeTruthy();
    const row = screen.getByText('Given to karigar').closest('tr')!;
    expect([...row.querySelectorAll('td')].map((td) => td.textContent)).toEqual(['Given to karigar', '2', '₹1,500.00']);
    expect(screen.queryByText(/input credit/)).toBeNull();
  }, 20_000);

  it('losses by reason count the entries without a cost, and the input credit note shows with credit to review', async () => {
    fakeFetch(() => envelope({ totalValuePaise: 5000, itcToReviewPaise: 900, byReason: [{ reason: 'DAMAGED', entries: 3, missingCost: 1, valuePaise: 5000 }], movedOut: [], items: [{ name: 'Oil 1 L', reason: 'DAMAGED', quantity: '2.500', unit: 'LTR', valuePaise: 5000 }] }));
    render(<StockReports />);
    expect(await screen.findByText('3 entries · 1 with no cost price', undefined, { timeout: 5000 })).toBeTruthy();
    expect(screen.getByText(/^About ₹9.00 of input credit/)).toBeTruthy();
    expect(screen.getByText('2.5 LTR')).toBeTruthy();
  }, 20_000);

  it.each([
    ['Overstock', { items: [{ name: '=HYPERLINK("x")', onHand: '12.000', overstockLevel: '10', extra: '2', extraValuePaise: -4500 }] },
      'Overstock', [['=HYPERLINK("x")', '12', '10', '2', -4500]]],
    ['Stock age', { buckets: [{ bucket: '0-30', items: 2, valuePaise: 9900 }], items: [] }, 'Stock age', [['0-30 days', 2, 9900]]],
  ])('%s exports through the shared report table: figures go as numbers, the money column marked', async (tab, reply, title, rows) => {
    saveBlobAs.mockClear();
    const { seen } = fakeFetch((r) => (r.path === '/insights/render' ? new Response('x', { status: 200, headers: { 'Content-Type': 'text/csv' } }) : envelope(reply)));
    render(<StockReports />);
    fireEvent.click(await screen.findByRole('button', { name: tab }, { timeout: 5000 }));
    fireEvent.click(await screen.findByRole('button', { name: 'CSV' }, { timeout: 5000 }));
    await waitFor(() => expect(saveBlobAs).toHaveBeenCalledTimes(1), { timeout: 5000 });
    const sent = seen.find((r) => r.path === '/insights/render')!.body as { title: string; format: string; rows: unknown[][]; columns: Array<{ money?: boolean }> };
    expect([sent.title, sent.format, sent.rows]).toEqual([title, 'csv', rows]);
    expect(sent.columns.at(-1)).toEqual({ label: 'Value', money: true });
    expect(saveBlobAs.mock.calls[0][1]).toMatch(new RegExp(`^morvanta-${title.toLowerCase().replace(' ', '-')}-\\d{4}-\\d{2}-\\d{2}\\.csv$`));
  }, 20_000);

  it('the stock value is read again at sale price with GST when asked', async () => {
    const { seen } = fakeFetch(() => envelope({ stockValuePaise: 123400, itemsValued: 4, itemsMissingCost: 2 }));
    render(<StockReports />);
    fireEvent.click(await screen.findByRole('button', { name: 'Stock value' }, { timeout: 5000 }));
    fireEvent.click(screen.getByRole('button', { name: 'At sale price' }));
    fireEvent.click(screen.getByLabelText('Include GST'));
    await waitFor(() => expect(seen.map((r) => r.path)).toContain('/inventory-items/stock-value?basis=sale&withGst=true'), { timeout: 5000 });
    expect(await screen.findByText('4 items valued · 2 have no price and are not counted')).toBeTruthy();
  }, 20_000);
});

describe('serial look-up', () => {
  it('looks up the first code of three or more characters only', async () => {
    const { seen } = fakeFetch((r) => envelope(r.path.startsWith('/inventory/serials/lookup')
      ? { items: [{ id: 's1', serialNo: 'AB1', status: 'SOLD', product: { name: 'Phone X' }, customerName: 'Asha', events: [{ at: '2026-12-01T10:00:00.000Z', kind: 'SOLD', documentNumber: 'INV-9', partyName: 'Asha' }] }] }
      : { products: [] }));
    render(<SerialRegister />);
    const box = screen.getByLabelText('Serial or IMEI number');
    fireEvent.change(box, { target: { value: 'ab' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect((screen.getByRole('button', { name: 'Find' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(box, { target: { value: 'AB1 CD2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Find' }));
    const found = await screen.findByTestId('serial-found', undefined, { timeout: 5000 });
    expect(found.textContent).toContain('Phone X · Sold');
    expect(found.textContent).toContain('Sold to Asha');
    expect(found.textContent).toContain('Sold · INV-9 Asha');
    expect(seen.filter((r) => r.path.startsWith('/inventory/serials/lookup')).map((r) => r.path)).toEqual(['/inventory/serials/lookup?q=AB1']);
    expect(await screen.findByText('No item tracks serial numbers yet. Turn it on when you add the item.')).toBeTruthy();
  }, 20_000);

  it('a unit received today has been 0 days in stock; a phone shop edits its second IMEI', async () => {
    const unit = { id: 's1', serialNo: 'IMEI111', status: 'IN_STOCK', receivedAt: new Date().toISOString(), imei2: null };
    const { seen } = fakeFetch(() => envelope({ items: [unit] }));
    render(<SerialUnitsView view={{ productId: 'pr_phone', name: 'Phone X', status: 'IN_STOCK' }} mode="phone" onClose={() => {}} />);
    const row = (await screen.findByText('IMEI111', undefined, { timeout: 5000 })).closest('tr')!;
    expect([...row.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent)).toEqual(['IMEI111', '', '0']);
    fireEvent.click(screen.getByRole('button', { name: 'Edit' }));
    fireEvent.change(screen.getByLabelText('IMEI 2'), { target: { value: ' 222 ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(seen.filter((r) => r.method === 'PATCH').map((r) => [r.path, r.body])).toEqual([['/inventory/serials/s1', { imei2: '222' }]]), { timeout: 5000 });
  }, 20_000);
});

describe('expiry and returns', () => {
  const desk = (returnable: boolean) => ({
    counts: { expired: 1, soon: 0 },
    items: [{ supplierId: 'v1', supplierName: 'Sharma Pharma', rows: [{ key: 'bt1', kind: 'batch', batchId: 'bt1', productName: 'Syrup', batchNo: 'B7', expired: true, expDate: '2026-11-30', daysLeft: -15, quantityInStock: '10', unit: 'BTL', valuePaise: 45000, returnable, billNumber: returnable ? 'PB-4' : null }] }],
  });

  it('a ticked row asking to return more than its stock keeps the button off; a right quantity sends the batch', async () => {
    const { seen } = fakeFetch((r) => envelope(r.method === 'POST' ? { items: [{ debitNoteId: 'dn1', error: null }] } : desk(true)));
    render(<ExpiryReturns />);
    fireEvent.click(await screen.findByRole('checkbox', undefined, { timeout: 5000 }));
    const make = screen.getByRole('button', { name: 'Make 1 draft return' }) as HTMLButtonElement;
    const qty = screen.getByLabelText('Quantity to return');
    for (const [typed, off] of [['11', true], ['0', true], ['x', true], ['', false], ['4', false]] as const) {
      fireEvent.change(qty, { target: { value: typed } });
      expect([typed, make.disabled]).toEqual([typed, off]);
    }
    fireEvent.click(make);
    expect(await screen.findByText(/^1 draft return made They wait under Return to supplier/, undefined, { timeout: 5000 })).toBeTruthy();
    expect(seen.filter((r) => r.method === 'POST').map((r) => r.body)).toEqual([{ items: [{ batchId: 'bt1', quantity: '4' }] }]);
  }, 20_000);

  it('a row without a purchase bill cannot be ticked and says to return it by hand', async () => {
    fakeFetch(() => envelope(desk(false)));
    render(<ExpiryReturns />);
    const row = await screen.findByTestId('expiry-row', undefined, { timeout: 15000 });
    expect(row.textContent).toContain('Syrup · B7 · EXPIRED');
    expect(row.textContent).toContain('no purchase bill — return by hand');
    expect((screen.getByRole('checkbox') as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('1 expired')).toBeTruthy();
  }, 20_000);
});

describe('reorder', () => {
  it('plans with at most 180 supplier days, drafts the ticked lines and confirms a draft', async () => {
    const plan = {
      items: [{ productId: 'oil', name: 'Oil 1 L', supplier: { name: 'Sharma Traders' }, onHand: '2.000', avgDaily: '1.500', packSize: '12', packs: 2, suggested: '24' },
        { productId: 'salt', name: 'Salt 1 kg', supplier: { name: 'Sharma Traders' }, onHand: '0', avgDaily: '1', packSize: null, packs: null, suggested: '7' }],
      articles: [],
    };
    const { seen } = fakeFetch((r) => {
      if (r.path.startsWith('/inventory/reorder/draft-orders')) return envelope({ orders: [{ id: 'po1', orderNumber: 'PO-7', vendorName: 'Sharma Traders' }], noSupplier: [] });
      if (r.path.startsWith('/purchase-orders/')) return envelope({ id: 'po1', status: 'CONFIRMED' });
      return envelope(plan);
    });
    render(<ReorderPlan />);
    fireEvent.change(screen.getByLabelText('Supplier takes (days)'), { target: { value: '500' } });
    await waitFor(() => expect(seen.map((r) => r.path)).toContain('/inventory/reorder?leadDays=180&salesDays=30'), { timeout: 5000 });
    expect(await screen.findByText('2 packs')).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Order Salt 1 kg'));
    fireEvent.change(screen.getByLabelText('Order quantity of Oil 1 L'), { target: { value: '36' } });
    fireEvent.click(screen.getByRole('button', { name: 'Make draft purchase orders' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Confirm' }, { timeout: 5000 }));
    await screen.findByRole('button', { name: 'Confirmed' }, { timeout: 5000 });
    expect(seen.filter((r) => r.method === 'POST').map((r) => [r.path, r.body])).toEqual([
      ['/inventory/reorder/draft-orders', { leadDays: 180, items: [{ productId: 'oil', quantity: '36' }] }],
      ['/purchase-orders/po1/confirm', {}],
    ]);
  }, 20_000);
});
