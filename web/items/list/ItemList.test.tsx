// The item list against a fake cloud: the kept items show at once and the cloud's page replaces
// them; offline the kept matches show whatever the stock filter; the total follows the search.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { ItemList } from './ItemList';

const kept = (id: string, name: string) => ({ id, serverId: id, name, unit: 'PCS', hsnCode: '1006', _sync: 'synced', isActive: true });
const business = { id: 'b1', industryType: 'kirana' };
const names = () => [...document.querySelectorAll('.item-row b')].map((b) => b.textContent);

beforeEach(async () => {
  await freshShop('b1');
  await putRows('products', [kept('p1', 'Rice 1 kg'), kept('p2', 'Rice 5 kg'), kept('p3', 'Tea 250 g')] as never);
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

describe('the item list', () => {
  it('shows the kept items at once, then the cloud page with its total', async () => {
    let answer: (r: Response) => void = () => {};
    fakeFetch((r) => {
      if (r.path.startsWith('/products')) return new Promise<Response>((res) => { answer = res; });
      if (r.path.startsWith('/inventory-items/stock-value')) return envelope({ productCount: 40, serviceCount: 2 });
      return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
    });
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(names()).toEqual(['Rice 1 kg', 'Rice 5 kg', 'Tea 250 g']), { timeout: 5000 });
    expect(screen.getByTestId('item-footer').textContent).toBe('3 items synced to this computer');
    answer(envelope({ items: [kept('p9', 'Basmati 1 kg')], pagination: { total: 40, totalPages: 2 } }));
    await waitFor(() => expect(names()).toEqual(['Basmati 1 kg']), { timeout: 5000 });
    expect(screen.getByTestId('item-footer').textContent).toBe('Showing 1 of 40 items');
    fireEvent.change(screen.getByLabelText('Search items'), { target: { value: 'rice' } });
    // With a search the figure card counts goods and services from the stock value reply.
    await waitFor(() => expect(screen.getByText('42')).toBeTruthy(), { timeout: 5000 });
  }, 20_000);

  it('offline with the low-stock filter it shows the kept matches', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(names()).toHaveLength(3), { timeout: 5000 });
    fireEvent.click(screen.getByRole('button', { name: 'Low Stock' }));
    fireEvent.change(screen.getByLabelText('Search items'), { target: { value: 'rice' } });
    await waitFor(() => expect(names()).toEqual(['Rice 1 kg', 'Rice 5 kg']), { timeout: 5000 });
  }, 20_000);

  it('the category filter keeps the items of a category and of its sub-categories, here and in the cloud\'s ask', async () => {
    await putRows('itemCategories', [
      { id: 'c_grain', serverId: 'c_grain', name: 'Grain', parentId: null, _sync: 'synced' },
      { id: 'c_rice', serverId: 'c_rice', name: 'Rice', parentId: 'c_grain', _sync: 'synced' },
      { id: 'c_drink', serverId: 'c_drink', name: 'Drinks', parentId: null, _sync: 'synced' },
    ] as never);
    await putRows('products', [{ ...kept('p1', 'Rice 1 kg'), categoryId: 'c_rice' }, { ...kept('p2', 'Rice 5 kg'), categoryId: 'c_grain' },
      { ...kept('p3', 'Tea 250 g'), categoryId: 'c_drink' }] as never);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(names()).toHaveLength(3), { timeout: 5000 });
    const pick = screen.getByLabelText('Category') as HTMLSelectElement;
    await waitFor(() => expect([...pick.options].map((o) => o.textContent)).toEqual(['All categories', 'Drinks', 'Grain', '— Rice']), { timeout: 5000 });
    for (const [id, want] of [['c_grain', ['Rice 1 kg', 'Rice 5 kg']], ['c_rice', ['Rice 1 kg']], ['c_drink', ['Tea 250 g']], ['', ['Rice 1 kg', 'Rice 5 kg', 'Tea 250 g']]] as const) {
      fireEvent.change(pick, { target: { value: id } });
      await waitFor(() => expect(names()).toEqual(want), { timeout: 5000 });
    }

    const { seen } = fakeFetch(() => envelope({ items: [], pagination: { total: 0, totalPages: 1 } }));
    setReachable(true);
    window.dispatchEvent(new Event('online'));
    fireEvent.change(pick, { target: { value: 'c_rice' } });
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/products') && r.path.includes('categoryId=c_rice'))).toBe(true), { timeout: 5000 });
  }, 20_000);

  it('a garment shop picks by brand, season and who it is for among the rows shown; a pharmacy shows salt, schedule and maker', async () => {
    await putRows('products', [{ ...kept('p1', 'Kurta'), brand: 'Fabindia', season: 'Summer', gender: 'Women' },
      { ...kept('p2', 'Shirt'), brand: 'Arrow', season: 'Summer', gender: 'Men' }, { ...kept('p3', 'Shorts'), brand: 'Arrow', gender: 'Kids' }] as never);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    const shop = render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'garments' }} />);
    await waitFor(() => expect(names()).toHaveLength(3), { timeout: 5000 });
    const options = (label: string) => [...(screen.getByLabelText(label) as HTMLSelectElement).options].map((o) => o.textContent);
    expect([options('Brand'), options('Season'), options('Who it is for')]).toEqual([['All', 'Arrow', 'Fabindia'], ['All', 'Summer'], ['All', 'Kids', 'Men', 'Women']]);
    fireEvent.change(screen.getByLabelText('Brand'), { target: { value: 'Arrow' } });
    expect(names()).toEqual(['Shirt', 'Shorts']);
    fireEvent.change(screen.getByLabelText('Season'), { target: { value: 'Summer' } });
    expect(names()).toEqual(['Shirt']);
    shop.unmount();

    await putRows('products', [{ ...kept('p4', 'Dolo 650'), saltComposition: 'Paracetamol 650 mg', drugSchedule: 'H', tradeFields: { manufacturer: 'Micro Labs' } }] as never);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'pharmacy' }} />);
    const row = (await screen.findByText('Dolo 650', undefined, { timeout: 5000 })).closest('.item-row')!;
    const cells = [...row.querySelectorAll('[role=cell]')].map((c) => c.textContent);
    expect(cells.slice(3, 6)).toEqual(['Paracetamol 650 mg', 'H', 'Micro Labs']);
    expect(screen.queryByLabelText('Brand')).toBeNull();
  }, 20_000);

  it('while the kept rows answer a search as it is typed, the cloud is asked once, for the text typed when typing pauses', async () => {
    const { seen } = fakeFetch((r) => envelope(r.path.startsWith('/products') ? { items: [kept('p1', 'Rice 1 kg')], pagination: { total: 1, totalPages: 1 } } : {}));
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={business} />);
    const asks = () => seen.filter((r) => r.path.startsWith('/products')).map((r) => new URLSearchParams(r.path.split('?')[1]).get('search'));
    await waitFor(() => expect(screen.getByTestId('item-footer').textContent).toBe('Showing 1 of 1 item'), { timeout: 5000 });
    const box = screen.getByLabelText('Search items');
    for (const text of ['r', 'ri', 'ric', 'rice']) fireEvent.change(box, { target: { value: text } });
    expect(names()).toEqual(['Rice 1 kg', 'Rice 5 kg']);
    await waitFor(() => expect(asks()).toEqual([null, 'rice']), { timeout: 5000 });
    await waitFor(() => expect(names()).toEqual(['Rice 1 kg']), { timeout: 5000 });
  }, 20_000);
});

describe('a search over many kept items', () => {
  it('shows the page asked for and counts every match; rows filled again by a later search open their own item', async () => {
    const many = Array.from({ length: 45 }, (_, i) => kept(`m${String(i).padStart(2, '0')}`, `Soap ${String(i).padStart(2, '0')}`));
    await putRows('products', [...many, kept('t1', 'Tea 1 kg')] as never);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    const opened: unknown[] = [];
    render(<ItemList go={(r) => opened.push(r)} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(names()).toHaveLength(20), { timeout: 5000 });
    const box = screen.getByLabelText('Search items');
    fireEvent.change(box, { target: { value: 'soap' } });
    await waitFor(() => expect(screen.getByTestId('item-footer').textContent).toBe('45 items synced to this computer'), { timeout: 5000 });
    expect(names()).toEqual(many.slice(0, 20).map((m) => m.name));
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    await waitFor(() => expect(names()).toEqual(many.slice(40).map((m) => m.name)), { timeout: 5000 });
    // A new search starts again at the first page, in the rows the last one drew.
    fireEvent.change(box, { target: { value: 'soap 1' } });
    await waitFor(() => expect(names()).toEqual(many.slice(10, 20).map((m) => m.name)), { timeout: 5000 });
    expect(screen.getByTestId('item-footer').textContent).toBe('10 items synced to this computer');
    fireEvent.change(box, { target: { value: 'tea 1' } });
    await waitFor(() => expect(names()).toEqual(['Tea 1 kg']), { timeout: 5000 });
    fireEvent.click(screen.getByText('Tea 1 kg'));
    expect(opened).toEqual([{ name: 'editItem', id: 't1' }]);
  }, 20_000);
});

describe('the near-expiry figure and the batches to act on', () => {
  it.each([
    ['pharmacy', false, true],
    ['retail', false, false],
    ['retail', true, true],
    ['transport', true, false],
  ] as const)('a %s shop (a kept item on batches: %s) shows the figure and its filter: %s', async (industryType, onBatches, shown) => {
    await putRows('products', [{ ...kept('p1', 'Syrup'), tracksBatches: onBatches }] as never);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType }} />);
    await waitFor(() => expect(names()).toContain('Syrup'), { timeout: 5000 });
    expect(!!screen.queryByTitle('Show the batches')).toBe(shown);
    expect(!!screen.queryByRole('button', { name: 'Near Expiry' })).toBe(shown);
  }, 20_000);

  it.each([
    ['pharmacy', true],
    ['retail', false],
  ] as const)('a %s shop shows the batch column: %s, with each stock row\'s batch and when it expires', async (industryType, shown) => {
    await putRows('products', [kept('p4', 'Amoxy 250'), kept('p5', 'Cough syrup'), kept('p6', 'Cotton roll'), kept('p7', 'Zinc tablets')] as never);
    fakeFetch((r) => {
      if (r.path.startsWith('/inventory-items/stock-value')) return envelope({ productCount: 4, serviceCount: 0 });
      if (r.path.startsWith('/inventory-items')) return envelope({ items: [
        { productId: 'p4', quantityOnHand: 5, batchNo: 'A1', batchExpiry: '2020-01-31' },
        { productId: 'p5', quantityOnHand: 2, batchNo: 'S9', batchExpiry: '2099-12-31T00:00:00.000Z' },
        { productId: 'p6', quantityOnHand: 8, batchNo: 'C3', batchExpiry: null },
        { productId: 'p7', quantityOnHand: 1 },
      ] });
      if (r.path.startsWith('/products')) return new Promise<Response>(() => {});
      return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
    });
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType }} />);
    const cellOf = (name: string) => [...screen.getByText(name).closest('.item-row')!.querySelectorAll('[role=cell]')].at(-2)!;
    await waitFor(() => expect(screen.getByText('Zinc tablets').closest('.item-row')!.textContent).toContain('1 PCS'), { timeout: 5000 });
    expect(!!screen.queryByRole('columnheader', { name: 'Batch · Expiry' })).toBe(shown);
    if (!shown) return;
    expect(cellOf('Amoxy 250').textContent).toBe('A1expired 31 Jan 2020');
    expect((cellOf('Amoxy 250').querySelector('div') as HTMLElement).style.color).toBe('var(--danger)');
    expect([cellOf('Cough syrup'), cellOf('Cotton roll'), cellOf('Zinc tablets')].map((c) => c.textContent)).toEqual(['S9exp 31 Dec 2099', 'C3no expiry', '—']);
    expect((cellOf('Cough syrup').querySelector('div') as HTMLElement).style.color).toBe('');
  }, 20_000);

  it('counts near and expired batches, opens the batches panel and asks the cloud for the near-expiry items', async () => {
    const { seen } = fakeFetch((r) => {
      if (r.path.startsWith('/inventory/batches/summary')) return envelope({ nearExpiry: 2, expired: 1, nearExpiryDays: 90 });
      if (r.path.startsWith('/inventory/batches/near-expiry')) return envelope({ days: 90, items: [
        { batchId: 'b1', batchNo: 'SOON', expDate: '2026-12-25', productName: 'Cough syrup', quantityInStock: '2', daysLeft: 10 }] });
      if (r.path.startsWith('/inventory/batches/expired')) return envelope({ items: [
        { batchId: 'b2', batchNo: 'GONE', expDate: '2026-12-01', productName: 'Eye drops', quantityInStock: '4', daysLeft: -5 }] });
      if (r.path.startsWith('/inventory-items/stock-value')) return envelope({ productCount: 3, serviceCount: 0, nearExpiryCount: 2, expiredCount: 1 });
      if (r.path.startsWith('/inventory-items')) return envelope({ items: [] });
      return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
    });
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'pharmacy' }} />);
    const card = await screen.findByTitle('Show the batches');
    await waitFor(() => expect(card.textContent).toContain('2 within 90 days · 1 expired'), { timeout: 5000 });
    expect(card.textContent).toContain('3');
    expect(screen.queryByRole('region', { name: 'Batches to act on' })).toBeNull();
    fireEvent.keyDown(card, { key: 'Enter' });
    const panel = await screen.findByRole('region', { name: 'Batches to act on' }, { timeout: 5000 });
    await waitFor(() => expect(panel.textContent).toContain('Cough syrup'), { timeout: 5000 });
    expect(panel.textContent).toContain('Eye drops');
    fireEvent.click(within(panel).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('region', { name: 'Batches to act on' })).toBeNull();
    fireEvent.click(card);
    await screen.findByRole('region', { name: 'Batches to act on' }, { timeout: 5000 });

    fireEvent.click(await screen.findByRole('button', { name: 'Near Expiry (3)' }, { timeout: 5000 }));
    await waitFor(() => expect(seen.some((r) => r.path.startsWith('/products') && r.path.includes('stockView=near-expiry'))).toBe(true), { timeout: 5000 });
  }, 20_000);
});
