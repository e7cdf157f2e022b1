// The item editor on screen, with no cloud reachable: the rate must be a slab, a code with several
// rates waits for its answer, and a new item is kept on this computer to sync.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, resetLocalDbForTests } from '../../cloud/localdb';
import { envelope, failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { pullChanges } from '../../cloud/sync/pull';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { GST_QUESTIONS_KEY } from '../../cloud/cache/shopLookups';
import { handOver } from './handoff';
import { ItemEditor } from './ItemEditor';
import { barcodeAnswerKey } from '../list/barcodeAnswer';
import { setTrade } from '../../trades/tradeStore';

const RICE = [{ kind: 'HSN', prefix: '1006', except: [], question: 'Is it sold in a labelled retail pack?',
  options: [{ variant: 'loose', label: 'Loose', rateBps: null, exempt: true }, { variant: 'packed', label: 'Labelled retail pack', rateBps: 500, exempt: false }] }];

beforeEach(async () => {
  await resetLocalDbForTests();
  localStorage.setItem(GST_QUESTIONS_KEY, JSON.stringify(RICE));
  vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

const save = () => screen.getByRole('button', { name: /^Save/ });
const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

// Room for a busy machine: each render waits on the local database and the effects of a whole form.
describe('the item editor', { timeout: 30000 }, () => {
  it('refuses a rate that is not a GST slab', async () => {
    render(<ItemEditor go={() => {}} />);
    type('Item name *', 'Steel tumbler');
    type('GST rate (%)', '12');
    expect(screen.getByLabelText('GST rate (%)').getAttribute('aria-invalid')).toBe('true');
    expect(save()).toHaveProperty('disabled', true);
    type('GST rate (%)', '18');
    expect(save()).toHaveProperty('disabled', false);
  });

  it('waits for the answer of a code with two rates, and the answer fills the rate', async () => {
    render(<ItemEditor go={() => {}} />);
    type('Item name *', 'Sona masoori rice');
    type('HSN / SAC code', '1006');
    await screen.findByRole('group', { name: 'GST rate question' }, { timeout: 10000 });
    expect(save()).toHaveProperty('disabled', true);
    expect(screen.getAllByText('Answer the GST question below to save — this HSN has more than one rate.').length).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('button', { name: 'Labelled retail pack · 5%' }));
    await waitFor(() => expect(save()).toHaveProperty('disabled', false), { timeout: 10000 });
    expect((screen.getByLabelText('GST rate (%)') as HTMLInputElement).value).toBe('5');
  });

  it('keeps a new item on this computer offline and says the opening stock waits for a connection', async () => {
    const go = vi.fn();
    render(<ItemEditor go={go} />);
    expect(await screen.findByText('Kept on this computer and sent once the item syncs.', undefined, { timeout: 10000 })).toBeTruthy();
    type('Item name *', 'Steel tumbler');
    type('GST rate (%)', '18');
    type('Opening quantity', '10');
    await act(async () => { fireEvent.click(save()); });
    await screen.findByText(/Opening stock and the reorder level need a connection/, undefined, { timeout: 10000 });
    const rows = await all('products');
    expect(rows.map((r) => [r.name, r._sync, r.defaultGstRateBps])).toEqual([['Steel tumbler', 'pending', 1800]]);
    expect(go).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(go).toHaveBeenCalledWith({ name: 'items' });
  });

  it('says so when an item to edit is not on this computer and the cloud cannot be asked', async () => {
    render(<ItemEditor go={() => {}} editId="pr_missing" />);
    expect(await screen.findByText(/This item is not on this computer and could not be checked right now/, undefined, { timeout: 10000 })).toBeTruthy();
  });

  it('fills the form on its first frame from a row the cloud just listed, before this computer or the cloud answer', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    // Neither the store nor the cloud answers during the test: what shows comes from the handed row.
    vi.stubGlobal('fetch', vi.fn(() => new Promise(() => {})));
    handOver([{ id: 'pr_kurta_m', name: 'Kurta · M · Navy', parentProductId: 'pr_kurta', variantSize: 'M', variantColour: 'Navy',
      sellingPricePaise: 89900, isGstExempt: false, defaultGstRateBps: 500, tracksBatches: false } as never]);
    render(<ItemEditor go={() => {}} editId="pr_kurta_m" />);
    expect((screen.getByLabelText('Item name *') as HTMLInputElement).value).toBe('Kurta · M · Navy');
    expect((screen.getByLabelText('Sale price (₹)') as HTMLInputElement).value).toBe('899');
    expect(screen.getByDisplayValue('Navy')).toBeTruthy();
  });

  it('opens the form of the loose twin after saving the packed one when asked to sell it both ways', async () => {
    const go = vi.fn();
    render(<ItemEditor go={go} />);
    type('Item name *', 'Sona masoori rice');
    type('HSN / SAC code', '1006');
    fireEvent.click(await screen.findByRole('button', { name: 'Labelled retail pack · 5%' }, { timeout: 10000 }));
    const tick = await screen.findByRole('checkbox', { name: /Sell this both ways\? Also add “Sona masoori rice \(loose\)”/ }, { timeout: 10000 });
    fireEvent.click(tick);
    await waitFor(() => expect(save()).toHaveProperty('disabled', false), { timeout: 10000 });
    await act(async () => { fireEvent.click(save()); });
    await waitFor(() => expect(go).toHaveBeenCalled(), { timeout: 10000 });
    expect(go).toHaveBeenCalledWith({ name: 'newItem', prefill: { name: 'Sona masoori rice (loose)', sellingPricePaise: null, unit: null, hsnCode: '1006', gstVariant: 'loose' } });
  }, 20_000);

  it.each([
    ['no answer yet', null, undefined, true],
    ['"yes"', 'yes', undefined, true],
    ['"no"', 'no', undefined, false],
    ['"no", with a barcode already typed in', 'no', '8901234567890', true],
  ])('a shop that answered %s about barcodes gets the barcode box as it asked', async (_what, kept, barcode, shows) => {
    setTrade('retail');
    try {
      if (kept) localStorage.setItem(barcodeAnswerKey(), kept);
      render(<ItemEditor go={() => {}} prefill={barcode ? { barcode } : undefined} />);
      await screen.findByLabelText('Item name *');
      await waitFor(() => expect(screen.queryByLabelText('Barcode') !== null).toBe(shows), { timeout: 10000 });
    } finally { setTrade(null); }
  });

  it('shows a field the shop adds in the open form once the sync brings it, in its order, and drops it once removed', async () => {
    await freshShop('b1');
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(true);
    const field = (id: string, label: string, sortOrder: number, more: Record<string, unknown> = {}) =>
      ({ id, entity: 'ITEM', label, fieldType: 'TEXT', printOnBill: false, sortOrder, deletedAt: null, ...more });
    const pages = [
      [field('cf_fabric', 'Fabric', 1), field('cf_shelf', 'Shelf', 0), field('cf_route', 'Route', 0, { entity: 'PARTY' })],
      [field('cf_shelf', 'Shelf', 0, { deletedAt: '2026-12-01T10:00:00.000Z' })],
    ];
    let n = 0;
    fakeFetch((req) => {
      if (!req.path.startsWith('/sync/changes')) return failure(404, 'Not here');
      n += 1;
      return envelope({ changes: { customFields: pages[n - 1] ?? [] }, nextCursor: { since: `2026-12-0${n}T00:00:00.000Z`, sinceId: `c${n}` }, hasMore: false });
    });
    render(<ItemEditor go={() => {}} />);
    await screen.findByLabelText('Item name *');
    expect(screen.queryByLabelText('Fabric')).toBeNull();
    await act(async () => { await pullChanges(async () => false); });
    await waitFor(() => expect(screen.getByLabelText('Fabric')).toBeTruthy(), { timeout: 10000 });
    const section = screen.getByRole('region', { name: 'Category & other names' });
    expect([...section.querySelectorAll('input[id^="item-cf-"]')].map((i) => i.id)).toEqual(['item-cf-cf_shelf', 'item-cf-cf_fabric']);
    expect(screen.queryByLabelText('Route')).toBeNull();
    await act(async () => { await pullChanges(async () => false); });
    await waitFor(() => expect(screen.queryByLabelText('Shelf')).toBeNull(), { timeout: 10000 });
    expect(screen.getByLabelText('Fabric')).toBeTruthy();
  });
});
