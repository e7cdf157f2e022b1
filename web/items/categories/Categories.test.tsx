// The categories screen carries the category-wise sales and stock card below its list.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { Categories } from './Categories';

afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

describe('the categories screen', () => {
  it('shows the category summary read from the cloud under the list', async () => {
    await freshShop('b1');
    await putRows('itemCategories', [{ id: 'c1', serverId: 'c1', name: 'Snacks', parentId: null, _sync: 'synced' }] as never);
    const { seen } = fakeFetch((r) => (r.path.startsWith('/item-categories/summary')
      ? envelope({ rows: [{ categoryId: 'c1', name: 'Snacks', parentId: null, itemCount: 3, stockQuantity: '40', stockValuePaise: 120000, soldQuantity: '12', salesPaise: 36000 }] })
      : envelope({ items: [] })));
    render(<Categories go={() => {}} />);
    const card = await screen.findByRole('region', { name: 'Category-wise sales & stock' }, { timeout: 5000 });
    await waitFor(() => expect(within(card).getByText('Snacks')).toBeTruthy(), { timeout: 5000 });
    expect(within(card).getByText('12')).toBeTruthy();
    expect(seen.some((r) => r.path.startsWith('/item-categories/summary?from='))).toBe(true);
  }, 20_000);
});
