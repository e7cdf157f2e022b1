// Stock in / out and the count against a fake cloud: an entry made offline waits in the offline
// keep and goes once under its key; count figures never queue and wait in the local database until
// the count takes them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { installOfflineKeep, sendQueuedWrite } from '../cloud/api';
import { openDB } from 'idb';
import { COUNT_FIGURES, DB_NAME, putRows } from '../cloud/localdb';
import { setReachable } from '../cloud/transport';
import { configureKeep, flushKeep, keepSaved, keepStatus, queueWrite, readKept, resetKeepForTests } from '../cloud/keep/keep';
import { isKeptReadPath, isQueueableWrite } from '../cloud/keep/rules';
import { localKeepStorage } from '../cloud/keep/store';
import { envelope, failure, fakeFetch } from '../cloud/fakeCloud.testkit';
import { freshShop } from '../cloud/sync/sync.testkit';
import { StockInOut } from './StockInOut';
import { CountSheet, StockCountList } from './StockCount';
import { readWaiting, writeWaiting } from './countLines';
import { setTrade } from '../trades/tradeStore';

const down = () => { throw new TypeError('Failed to fetch'); };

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

describe('stock in / out', () => {
  it.each([
    ['kirana', ['Damaged', 'Expired', 'Theft / missing', 'Wastage', 'Own use', 'Sample', 'Other']],
    ['jewellery', ['Damaged', 'Theft / missing', 'Given to karigar', 'Sent for hallmarking', 'Melted / remade', 'Given on approval', 'Sample', 'Other']],
    ['contractor', ['Issued to site', 'Own use', 'Damaged', 'Theft / missing', 'Wastage', 'Other']],
  ])('stock out of a %s shop offers its trade\'s own reasons, in its order', async (trade, want) => {
    setTrade(trade);
    try {
      fakeFetch(() => envelope({ items: [] }));
      render(<StockInOut />);
      fireEvent.click(screen.getByRole('button', { name: '− Stock out' }));
      const select = await screen.findByLabelText('Why is it going out?');
      await waitFor(() => expect([...select.querySelectorAll('option')].map((o) => o.textContent).filter(Boolean)).toEqual(want));
    } finally { setTrade(null); }
  }, 20_000);

  it('offline, the entry is kept on this computer and later sent once under the key it was kept with', async () => {
    await putRows('products', [{ id: 'pr_rice', serverId: 'pr_rice', name: 'Rice 1 kg', unit: 'PCS', _sync: 'synced', isActive: true } as never]);
    fakeFetch(down);
    setReachable(false);
    render(<StockInOut />);
    fireEvent.change(screen.getByLabelText('Type the item name, or scan its barcode'), { target: { value: 'Rice' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Rice 1 kg' }, { timeout: 5000 }));
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '24' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add stock' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Yes' }));
    expect(await screen.findByText(/^Saved on this computer\./, undefined, { timeout: 5000 })).toBeTruthy();
    const waiting = keepStatus('b1')!.waiting;
    expect(waiting).toHaveLength(1);

    const { seen } = fakeFetch(() => envelope({ lines: 1 }, 201));
    setReachable(true);
    await act(async () => { await flushKeep('b1', sendQueuedWrite); });
    await act(async () => { await flushKeep('b1', sendQueuedWrite); });
    const posts = seen.filter((r) => r.method === 'POST' && r.path === '/inventory/stock-entries');
    expect(posts).toHaveLength(1);
    expect(posts[0].headers['idempotency-key']).toBeTruthy();
    expect(posts[0].body).toEqual({ direction: 'IN', lines: [{ productId: 'pr_rice', quantity: '24' }] });
  }, 20_000);

  it('a refused entry keeps its lines and says to check the history first', async () => {
    await putRows('products', [{ id: 'pr_oil', serverId: 'pr_oil', name: 'Oil 1 L', _sync: 'synced', isActive: true } as never]);
    fakeFetch((r) => (r.path.startsWith('/godowns') ? envelope({ items: [] }) : failure(422, 'Not enough stock of Oil 1 L to take out')));
    render(<StockInOut />);
    fireEvent.click(screen.getByRole('button', { name: '− Stock out' }));
    fireEvent.change(screen.getByLabelText('Why is it going out?'), { target: { value: 'DAMAGED' } });
    fireEvent.change(screen.getByLabelText('Type the item name, or scan its barcode'), { target: { value: 'Oil' } });
    fireEvent.click(await screen.findByRole('button', { name: 'Oil 1 L' }, { timeout: 5000 }));
    fireEvent.click(screen.getByRole('button', { name: 'Take out' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Yes' }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent)
      .toBe('Not enough stock of Oil 1 L to take out Check the item history before trying again — it may already have gone through.');
    expect(screen.getByLabelText('Quantity')).toBeTruthy();
    expect(keepStatus('b1')?.waiting ?? []).toHaveLength(0);
  }, 20_000);
});

const COUNT = {
  count: { id: 'c1', name: 'All items', status: 'OPEN' },
  lines: [{ productId: 'pr_rice', name: 'Rice 1 kg', countedQty: null, systemQty: '21' }],
  totals: { counted: 0, lines: 1, differing: 0, shortageValuePaise: 0, excessValuePaise: 0 },
  canPost: true,
};
const counted = (qty: string) => ({
  ...COUNT, lines: [{ ...COUNT.lines[0], countedQty: qty, difference: String(Number(qty) - 21), differenceValuePaise: -5000 }],
  totals: { ...COUNT.totals, counted: 1, differing: 1, shortageValuePaise: 5000 },
});

describe('the count sheet', () => {
  it('figures typed while the cloud is away wait here, are never queued, and go when the count is opened again', async () => {
    fakeFetch(() => envelope(COUNT));
    const first = render(<CountSheet id="c1" onClose={() => {}} />);
    const box = await screen.findByLabelText('Counted Rice 1 kg', undefined, { timeout: 5000 });
    fakeFetch(down);
    setReachable(false);
    fireEvent.change(box, { target: { value: '20' } });
    expect(await readWaiting('c1')).toEqual({ pr_rice: '20' });
    expect((screen.getByRole('button', { name: 'Save counts' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Post adjustments' }) as HTMLButtonElement).disabled).toBe(true);
    expect(keepStatus('b1')?.waiting ?? []).toHaveLength(0);
    first.unmount();

    const { seen } = fakeFetch((r) => envelope(r.method === 'PUT' ? counted('20') : COUNT));
    setReachable(true);
    render(<CountSheet id="c1" onClose={() => {}} />);
    await waitFor(() => expect(screen.getByTestId('count-head').textContent).toContain('1 of 1 counted · 1 differ'), { timeout: 5000 });
    expect(seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ lines: [{ productId: 'pr_rice', countedQty: '20' }] }]);
    expect(await readWaiting('c1')).toEqual({});
    expect(screen.getByText('-1')).toBeTruthy();
  }, 20_000);

  it('a cloud that refuses the time of typing gets the same figures again without it, and never again later', async () => {
    const { seen } = fakeFetch((r) => {
      if (r.method !== 'PUT') return envelope(COUNT);
      const line = (r.body as { lines: Array<Record<string, unknown>> }).lines[0];
      return 'countedAt' in line ? failure(400, 'Unknown field countedAt') : envelope(counted(String(line.countedQty ?? '0')));
    });
    render(<CountSheet id="c1" onClose={() => {}} />);
    const box = await screen.findByLabelText('Counted Rice 1 kg', undefined, { timeout: 5000 });
    for (const qty of ['2.5', '']) {
      fireEvent.change(box, { target: { value: qty } });
      fireEvent.click(screen.getByRole('button', { name: 'Save counts' }));
      await waitFor(async () => expect(await readWaiting('c1')).toEqual({}), { timeout: 5000 });
    }
    const sent = seen.filter((r) => r.method === 'PUT').map((r) => (r.body as { lines: Array<Record<string, unknown>> }).lines[0]);
    expect(sent.map((l) => ['countedAt' in l, l.countedQty])).toEqual([[true, '2.5'], [false, '2.5'], [false, null]]);
  }, 20_000);

  it('a save the cloud refuses keeps the figure waiting and shows why', async () => {
    await writeWaiting('c1', {});
    fakeFetch((r) => (r.method === 'PUT' ? failure(409, 'This count is closed.') : envelope(COUNT)));
    render(<CountSheet id="c1" onClose={() => {}} />);
    fireEvent.change(await screen.findByLabelText('Counted Rice 1 kg', undefined, { timeout: 5000 }), { target: { value: '7' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save counts' }));
    expect((await screen.findByRole('alert', undefined, { timeout: 5000 })).textContent).toBe('This count is closed.');
    expect(await readWaiting('c1')).toEqual({ pr_rice: '7' });
  }, 20_000);
});

describe('where count figures wait', () => {
  const countOf = (id: string, productId: string, name: string) => ({
    ...COUNT, count: { ...COUNT.count, id }, lines: [{ productId, name, countedQty: null, systemQty: '5' }],
  });
  const cloud = () => fakeFetch((r) => envelope(r.path.includes('/c2') ? countOf('c2', 'pr_oil', 'Oil 1 L') : countOf('c1', 'pr_rice', 'Rice 1 kg')));
  const rawRow = async (id: string) => {
    const db = await openDB(DB_NAME);
    try { return await db.get(COUNT_FIGURES, id); } finally { db.close(); }
  };
  const typeOffline = async (id: string, label: string, qty: string) => {
    cloud();
    setReachable(true);
    const view = render(<CountSheet id={id} onClose={() => {}} />);
    const box = await screen.findByLabelText(label, undefined, { timeout: 5000 });
    fakeFetch(down);
    setReachable(false);
    fireEvent.change(box, { target: { value: qty } });
    await writeWaiting('flush', {});
    view.unmount();
  };

  it('figures typed offline are rows of the local database, not browser keys, and the sheet opened again sends them', async () => {
    await typeOffline('c1', 'Counted Rice 1 kg', '12.5');
    expect(await rawRow('c1')).toEqual({ id: 'c1', figures: { pr_rice: '12.5' } });
    expect(Object.keys(localStorage).filter((k) => k.startsWith('vq.w5f.count.'))).toEqual([]);
    const { seen } = cloud();
    setReachable(true);
    render(<CountSheet id="c1" onClose={() => {}} />);
    await waitFor(() => expect(seen.filter((r) => r.method === 'PUT').map((r) => r.body))
      .toEqual([{ lines: [{ productId: 'pr_rice', countedQty: '12.5' }] }]), { timeout: 5000 });
    await waitFor(async () => expect(await rawRow('c1')).toBeUndefined(), { timeout: 5000 });
  }, 20_000);

  it('two counts keep their own figures', async () => {
    await typeOffline('c1', 'Counted Rice 1 kg', '3');
    await typeOffline('c2', 'Counted Oil 1 L', '9');
    expect([await readWaiting('c1'), await readWaiting('c2')]).toEqual([{ pr_rice: '3' }, { pr_oil: '9' }]);
  }, 20_000);

  it('figures left under the old browser keys move into the database once, the keys go, and the count takes them', async () => {
    localStorage.setItem('vq.w5f.count.c1', JSON.stringify({ pr_rice: '20' }));
    localStorage.setItem('vq.w5f.count.c2', JSON.stringify({ pr_oil: '4', pr_dal: null }));
    localStorage.setItem('vq.w5f.count.c3', 'not json');
    await writeWaiting('c2', { pr_oil: '6' });
    const { seen } = fakeFetch((r) => envelope(r.method === 'PUT' ? counted('20') : COUNT));
    render(<CountSheet id="c1" onClose={() => {}} />);
    await waitFor(() => expect(screen.getByTestId('count-head').textContent).toContain('1 of 1 counted'), { timeout: 5000 });
    expect(seen.filter((r) => r.method === 'PUT').map((r) => r.body)).toEqual([{ lines: [{ productId: 'pr_rice', countedQty: '20' }] }]);
    expect(Object.keys(localStorage).filter((k) => k.startsWith('vq.w5f.count.'))).toEqual([]);
    // Figures already in the database are newer than the old keys.
    expect(await readWaiting('c2')).toEqual({ pr_oil: '6', pr_dal: null });
    expect([await readWaiting('c1'), await readWaiting('c3')]).toEqual([{}, {}]);
  }, 20_000);
});

describe('starting a count and the size grid', () => {
  it('"One category" asks for the category before it starts, and sends it', async () => {
    await putRows('itemCategories', [{ id: 'cat_tea', serverId: 'cat_tea', name: 'Tea', _sync: 'synced' }] as never);
    const { seen } = fakeFetch((r) => (r.method === 'POST' ? envelope({ id: 'c1' }, 201) : r.path.startsWith('/inventory/counts/c1') ? envelope(COUNT) : envelope({ items: [] })));
    render(<StockCountList />);
    fireEvent.change(screen.getByLabelText('Start a count'), { target: { value: 'CATEGORY' } });
    const start = screen.getByRole('button', { name: 'Start count' }) as HTMLButtonElement;
    expect(start.disabled).toBe(true);
    const pick = await screen.findByLabelText('Category') as HTMLSelectElement;
    await waitFor(() => expect([...pick.options].map((o) => o.textContent)).toEqual(['Choose a category', 'Tea']));
    fireEvent.change(pick, { target: { value: 'cat_tea' } });
    fireEvent.click(start);
    await screen.findByTestId('count-head');
    expect(seen.find((r) => r.method === 'POST')?.body).toEqual({ scope: 'CATEGORY', categoryId: 'cat_tea' });
  });

  it('sizes and colours of one article are counted in a grid that shows the system figure and the settled difference', async () => {
    const v = (productId: string, variantSize: string, variantColour: string, countedQty: string | null, difference: string | null) => ({
      productId, name: `Kurta ${variantSize} ${variantColour}`, parentProductId: 'kurta', parentName: 'Kurta', variantSize, variantColour,
      countedQty, systemQty: '4', difference,
    });
    fakeFetch(() => envelope({ ...COUNT, lines: [v('k1', 'M', 'Red', '3', '-1'), v('k2', 'L', 'Red', null, null), v('k3', 'M', 'Blue', null, null), COUNT.lines[0]] }));
    render(<CountSheet id="c1" onClose={() => {}} />);
    const grid = await screen.findByTestId('count-grid');
    expect([...grid.querySelectorAll('th')].map((t) => t.textContent)).toEqual(['Colour', 'M', 'L']);
    const rows = [...grid.querySelectorAll('tbody tr')];
    expect(rows.map((r) => r.firstElementChild?.textContent)).toEqual(['Red', 'Blue']);
    expect(rows[0]!.textContent).toContain('system 4');
    expect(rows[0]!.textContent).toContain('-1');
    expect(rows[1]!.querySelectorAll('input')).toHaveLength(1);
    fireEvent.change(screen.getByLabelText('Counted Kurta M Red'), { target: { value: '5' } });
    expect(grid.textContent).not.toContain('-1');
    expect(screen.getByLabelText('Counted Rice 1 kg')).toBeTruthy();
  });
});
