// The item list against a fake cloud: the kept items show at once and the cloud's page replaces
// them; offline the kept matches show whatever the stock filter; the total follows the search.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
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
});
