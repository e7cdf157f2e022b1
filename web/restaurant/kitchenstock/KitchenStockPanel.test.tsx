// The kitchen stock panel against a small fake cloud: wastage of a cooked dish answers with its
// ingredients, a challan needs its number and refreshes today's list, the sheet and its failure,
// the food cost list, and the panel offline.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { putRows, type LocalRow } from '../../cloud/localdb';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { istDay } from '../../shell/format';
import { KitchenStockPanel } from './KitchenStockPanel';

const row = (fields: Record<string, unknown>): LocalRow =>
  ({ serverId: fields.id, _sync: 'synced', _error: null, updatedAt: '2026-03-03T00:00:00.000Z', deletedAt: null, ...fields }) as LocalRow;
const PRODUCTS = [
  { id: 'pr_tikka', name: 'Paneer tikka', unit: 'PLT' },
  { id: 'pr_paneer', name: 'Paneer', unit: 'KGS', notForSale: true },
  { id: 'pr_milk', name: 'Milk', unit: 'LTR', notForSale: true },
];

let seen: SeenRequest[] = [];
let challans: Array<{ entryId: string; label: string; items: Array<{ name: string; quantity: string }> }> = [];
let sheetFails = false;

beforeEach(async () => {
  await freshShop();
  challans = [];
  sheetFails = false;
  ({ seen } = fakeFetch((req) => {
    const url = new URL(req.path, 'http://x');
    if (req.method === 'POST' && url.pathname === '/restaurant/wastage') {
      return envelope({ itcReview: true, items: [{ name: 'Paneer', quantity: '0.4' }, { name: 'Butter', quantity: '0.04' }] }, 201);
    }
    if (req.method === 'POST' && url.pathname === '/restaurant/challans') {
      const b = req.body as { challanNumber: string; lines: unknown[] };
      if (b.challanNumber === 'DC-1') return failure(409, 'Challan DC-1 is already in stock.');
      challans.push({ entryId: `e${challans.length}`, label: `Challan ${b.challanNumber}`, items: [{ name: 'Milk', quantity: '20' }] });
      return envelope({ challanNumber: b.challanNumber, items: [{ name: 'Milk', quantity: '20' }] }, 201);
    }
    if (url.pathname === '/restaurant/challans') return envelope({ items: challans });
    if (url.pathname === '/restaurant/reports/consumption') {
      if (sheetFails) return failure(400, 'The day cannot be after today');
      return envelope({ items: url.searchParams.get('day') === '2026-01-01' ? [] : [
        { productId: 'pr_paneer', name: 'Paneer', unit: 'KGS', opening: '5', received: '0', used: '1', wasted: '0.3', otherOut: '0', closing: '3.7' },
      ] });
    }
    if (url.pathname === '/restaurant/reports/food-cost') {
      return envelope({ items: [{ productId: 'pr_tikka', name: 'Paneer tikka', costPaise: 6325, pricePaise: 20000, foodCostBps: 3163, complete: true, missing: [] }] });
    }
    return failure(404, 'Not here');
  }));
  await putRows('products', PRODUCTS.map(row));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const tab = (name: string) => fireEvent.click(screen.getByRole('tab', { name }));
const posts = (path: string) => seen.filter((r) => r.method === 'POST' && r.path.startsWith(path));
const optionsOf = (select: HTMLElement) => within(select).getAllByRole('option').map((o) => o.textContent);

describe('wastage', () => {
  it('a cooked dish thrown away answers with its ingredients and the credit review, and the rows start again', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    const item = screen.getByLabelText('Item');
    await waitFor(() => expect(optionsOf(item)).toEqual(['Pick an item', 'Milk', 'Paneer', 'Paneer tikka']));
    const record = screen.getByRole('button', { name: 'Record wastage' }) as HTMLButtonElement;
    fireEvent.change(item, { target: { value: 'pr_tikka' } });
    expect(screen.getByText('PLT')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '0' } });
    expect(record.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '2' } });
    fireEvent.change(screen.getByLabelText('Note (optional)'), { target: { value: '   ' } });
    fireEvent.click(record);
    expect(await screen.findByText(/^Wastage recorded: Paneer 0.4, Butter 0.04 This shop takes input tax credit/)).toBeTruthy();
    expect(posts('/restaurant/wastage')[0].body).toEqual({ kind: 'COOKED_DISH', lines: [{ productId: 'pr_tikka', quantity: '2' }], note: null });
    expect((screen.getByLabelText('Item') as HTMLSelectElement).value).toBe('');
    expect(screen.getAllByLabelText('Item')).toHaveLength(1);
  }, 20_000);

  it('adds rows up to 50 and removes them', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    const add = screen.getByRole('button', { name: '+ Add an item' }) as HTMLButtonElement;
    for (let i = 1; i < 50; i++) fireEvent.click(add);
    expect(screen.getAllByLabelText('Item')).toHaveLength(50);
    expect(add.disabled).toBe(true);
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[0]);
    expect(add.disabled).toBe(false);
  }, 20_000);
});

describe('stock in by challan', () => {
  it('offers no dishes, needs a number, and lists the challan among today\'s after it is put in', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    tab('Stock in by challan');
    expect(await screen.findByText('No challans today.')).toBeTruthy();
    const item = screen.getByLabelText('Item');
    await waitFor(() => expect(optionsOf(item)).toEqual(['Pick an item', 'Milk', 'Paneer']));
    fireEvent.change(item, { target: { value: 'pr_milk' } });
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '20' } });
    const put = screen.getByRole('button', { name: 'Put into stock' }) as HTMLButtonElement;
    expect(put.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Challan number'), { target: { value: ' DC-7 ' } });
    fireEvent.change(screen.getByLabelText('Supplier (optional)'), { target: { value: 'Nandini Dairy' } });
    fireEvent.click(put);
    expect(await screen.findByText('Challan DC-7 received: 1 items in stock.')).toBeTruthy();
    expect(posts('/restaurant/challans')[0].body).toEqual({ challanNumber: 'DC-7', supplierName: 'Nandini Dairy', lines: [{ productId: 'pr_milk', quantity: '20' }] });
    expect(await screen.findByText('Challan DC-7')).toBeTruthy();
    expect(seen.filter((r) => r.method === 'GET' && r.path.startsWith('/restaurant/challans')).every((r) => r.path.includes(`day=${istDay()}`))).toBe(true);
  });

  it('shows the cloud\'s refusal in the panel and keeps the rows; switching tabs clears it', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    tab('Stock in by challan');
    const item = screen.getByLabelText('Item');
    await waitFor(() => expect(optionsOf(item).length).toBe(3));
    fireEvent.change(item, { target: { value: 'pr_milk' } });
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '1' } });
    fireEvent.change(screen.getByLabelText('Challan number'), { target: { value: 'DC-1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Put into stock' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Challan DC-1 is already in stock.');
    expect((screen.getByLabelText('Item') as HTMLSelectElement).value).toBe('pr_milk');
    tab('Wastage (stock thrown away)');
    expect(screen.queryByRole('alert')).toBeNull();
  });
});

describe('the sheets', () => {
  it('the day\'s consumption as the cloud gives it; an empty day says so; a failure shows empty with its message', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    tab('Daily consumption');
    const cells = await screen.findByRole('cell', { name: 'Paneer (KGS)' });
    expect(within(cells.closest('tr')!).getAllByRole('cell').map((c) => c.textContent)).toEqual(['Paneer (KGS)', '5', '0', '1', '0.3', '0', '3.7']);
    const day = screen.getByLabelText('Day') as HTMLInputElement;
    expect(day.value).toBe(istDay());
    expect(day.max).toBe(istDay());
    fireEvent.change(day, { target: { value: '2026-01-01' } });
    expect(await screen.findByText('No stock moved on this day.')).toBeTruthy();
    sheetFails = true;
    fireEvent.change(day, { target: { value: '2026-01-02' } });
    expect((await screen.findByRole('alert')).textContent).toBe('The day cannot be after today');
    expect(screen.getByText('No stock moved on this day.')).toBeTruthy();
  });

  it('the food cost of each dish: cost, menu price and percent', async () => {
    render(<KitchenStockPanel onClose={() => {}} />);
    tab('Food cost');
    expect(await screen.findByText('₹63.25 / ₹200.00 / 31.6%')).toBeTruthy();
    expect(screen.getByText('Paneer tikka')).toBeTruthy();
  });
});

describe('offline', () => {
  it('says the internet is needed, keeps every action off and asks the cloud nothing', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const onClose = vi.fn();
    render(<KitchenStockPanel onClose={onClose} />);
    expect(screen.getByText('Stock entries and the sheets need the internet.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Record wastage' }) as HTMLButtonElement).disabled).toBe(true);
    tab('Stock in by challan');
    fireEvent.change(screen.getByLabelText('Challan number'), { target: { value: 'DC-9' } });
    expect((screen.getByRole('button', { name: 'Put into stock' }) as HTMLButtonElement).disabled).toBe(true);
    tab('Daily consumption');
    expect((screen.getByRole('button', { name: 'Print' }) as HTMLButtonElement).disabled).toBe(true);
    tab('Food cost');
    expect(screen.getByText('Needs the internet.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalled();
    expect(seen).toEqual([]);
  });
});
