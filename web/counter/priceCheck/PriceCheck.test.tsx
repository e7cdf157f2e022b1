import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { get, putRows, resetLocalDbForTests, type LocalRow } from '../../cloud/localdb';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { scanBeep } from '../../items/beep';
import type { FloorTool } from '../config';
import { keepRateBoard } from '../../trades/jewellery/rateBoard';
import { PriceCheck } from './PriceCheck';

vi.mock('../../items/beep', () => ({ scanBeep: vi.fn(), prepareBeep: vi.fn() }));

const row = (id: string, f: Record<string, unknown>): LocalRow => ({ id, serverId: `s_${id}`, _sync: 'synced', _error: null, updatedAt: '2026-12-01T00:00:00Z', ...f });
const products = [
  row('tea', { name: 'Assam tea 250 g', barcode: '8901030865279', unit: 'PCS', sellingPricePaise: 14000, mrpPaise: 15000 }),
  row('teab', { name: 'Assam tea bags', barcode: '8901030865200', unit: 'PCS', sellingPricePaise: 9000 }),
  row('shirt', { name: 'Cotton shirt', sku: 'SH-1', sellingPricePaise: 79900 }),
  row('shirt-m', { name: 'Cotton shirt M blue', parentProductId: 's_shirt', variantSize: 'M', variantColour: 'Blue', sellingPricePaise: 79900 }),
  row('shirt-l', { name: 'Cotton shirt L', parentProductId: 'shirt', variantSize: 'L', sellingPricePaise: 84900, isActive: false }),
  row('ring', { name: 'Gold ring 22K', barcode: 'RING1', unit: 'PCS', sellingPricePaise: 100, tradeFields: { metal: 'GOLD', purity: '22K', netWt: '2.000', making: '500', makingMode: 'FLAT' } }),
  row('fresh', { name: 'Fresh paneer', barcode: 'PAN1', serverId: null, _sync: 'pending', sellingPricePaise: 9000 }),
];

const close = vi.fn();
const onAddToBill = vi.fn();
const onAddNewItem = vi.fn();
const guard = vi.fn((_a: string, run: () => void) => run());

function setup(tools: FloorTool[] = ['priceCheck', 'labelList', 'addItem'], trade = 'kirana') {
  render(<PriceCheck shop="b1" trade={trade} sections={[]} tools={tools} can={() => 'yes'} guard={guard}
    onAddToBill={onAddToBill} onAddNewItem={onAddNewItem} close={close} />);
}
const box = () => screen.getByRole('searchbox', { name: 'Scan a barcode or type an item name' }) as HTMLInputElement;
async function typeAndEnter(text: string) {
  await screen.findByRole('searchbox');
  await waitFor(() => expect(screen.queryByText('Reading your items…')).toBeNull());
  fireEvent.change(box(), { target: { value: text } });
  fireEvent.keyDown(box(), { key: 'Enter' });
}
const card = (name: string) => screen.getByRole('region', { name });

beforeEach(async () => {
  vi.clearAllMocks();
  localStorage.clear();
  await resetLocalDbForTests();
  await putRows('products', products);
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.restoreAllMocks(); resetSessionForTests(); });

describe('the price check', () => {
  it('a scan shows the price, MRP and unit with the hit beep, and touches nothing until Add to bill', async () => {
    const cloud = fakeFetch(() => failure(404, 'Not here'));
    setup();
    await typeAndEnter('8901030865279');
    const c = await waitFor(() => card('Assam tea 250 g'));
    expect(c.querySelector('.pc-price')?.textContent).toBe('₹140.00');
    expect(within(c).getByText('₹150.00')).toBeTruthy();
    expect(within(c).getByText('PCS')).toBeTruthy();
    expect(scanBeep).toHaveBeenCalledWith(true);
    expect(box().value).toBe('');
    expect(onAddToBill).not.toHaveBeenCalled();
    expect(cloud.seen.filter((r) => r.method !== 'GET')).toHaveLength(0);
    fireEvent.click(within(c).getByRole('button', { name: 'Add to bill' }));
    expect(close).toHaveBeenCalled();
    expect(onAddToBill.mock.calls[0][0].id).toBe('tea');
  });

  it('Enter takes the one item listed, does nothing among several, and keeps a code that matches nothing', async () => {
    fakeFetch(() => failure(404, 'Not here'));
    setup();
    await typeAndEnter('assam');
    expect(screen.getAllByRole('button', { name: /Assam tea/ })).toHaveLength(2);
    expect(scanBeep).not.toHaveBeenCalled();
    expect(screen.queryByRole('region')).toBeNull();

    fireEvent.change(box(), { target: { value: 'tea bags' } });
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect(card('Assam tea bags')).toBeTruthy();

    await typeAndEnter('NOPE-42');
    expect(screen.getByText('No item with the code NOPE-42.')).toBeTruthy();
    expect(scanBeep).toHaveBeenLastCalledWith(false);
    expect(box().value).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Add this item' }));
    expect(close).toHaveBeenCalled();
    expect(onAddNewItem).toHaveBeenCalledWith('NOPE-42');
  });

  it('offers no Add this item when adding items is not a floor tool', async () => {
    fakeFetch(() => failure(404, 'Not here'));
    setup(['priceCheck', 'labelList']);
    await screen.findByRole('searchbox');
    await waitFor(() => expect(screen.queryByText('Reading your items…')).toBeNull());
    fireEvent.change(box(), { target: { value: 'QQ1' } });
    expect(screen.getByText('Nothing matches. Check the spelling or scan the code.')).toBeTruthy();
    fireEvent.keyDown(box(), { key: 'Enter' });
    expect(screen.getByText('No item with the code QQ1.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Add this item' })).toBeNull();
  });

  it('lists the live sizes and colours of an item, chooses one, and offers labels only for an item without them', async () => {
    fakeFetch(() => failure(404, 'Not here'));
    setup();
    await typeAndEnter('SH-1');
    const c = card('Cotton shirt');
    const sizes = within(c).getAllByRole('button').filter((b) => b.classList.contains('pc-variant'));
    expect(sizes.map((b) => b.textContent)).toEqual(['M · Blue ₹799.00']);
    expect(within(c).queryByRole('textbox', { name: 'How many labels' })).toBeNull();
    fireEvent.click(sizes[0]);
    expect(within(card('Cotton shirt M blue')).getByRole('textbox', { name: 'How many labels' })).toBeTruthy();
  });

  it('puts labels on the list with the cloud id and a new client id; refuses a bad count, an unsent item and a skipped line', async () => {
    let skipped: unknown[] = [];
    const cloud = fakeFetch((req) => (req.method === 'POST' && req.path === '/pos/labels' ? envelope({ skipped, items: [] }, 201) : failure(404, 'Not here')));
    setup();
    await typeAndEnter('8901030865279');
    const count = within(card('Assam tea 250 g')).getByRole('textbox', { name: 'How many labels' }) as HTMLInputElement;
    const add = () => fireEvent.click(within(card('Assam tea 250 g')).getByRole('button', { name: 'Add to label list' }));
    for (const bad of ['', '0', '000']) {
      fireEvent.change(count, { target: { value: bad } });
      add();
      expect(screen.getByRole('alert').textContent).toBe('Type how many labels: 1 to 999.');
    }
    fireEvent.change(count, { target: { value: '12a34' } });
    expect(count.value).toBe('123');
    fireEvent.change(count, { target: { value: '12' } });
    add();
    expect((await screen.findByRole('status')).textContent).toBe('12 labels added to the label list.');
    const sent = cloud.seen.find((r) => r.method === 'POST')!.body as { lines: Array<{ productId: string; qty: number; clientId: string }> };
    expect(sent.lines).toHaveLength(1);
    expect(sent.lines[0]).toMatchObject({ productId: 's_tea', qty: 12 });
    expect(sent.lines[0].clientId).toMatch(/^[0-9a-f-]{36}$/);

    skipped = [{ productId: 's_tea' }];
    fireEvent.change(count, { target: { value: '1' } });
    add();
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('This item has not been sent yet. Try again in a moment.'));

    await typeAndEnter('PAN1');
    fireEvent.click(within(card('Fresh paneer')).getByRole('button', { name: 'Add to label list' }));
    expect(screen.getByRole('alert').textContent).toBe('This item has not been sent yet. Try again in a moment.');
    expect(cloud.seen.filter((r) => r.method === 'POST')).toHaveLength(2);
  });

  it('changes the catalogue price through the guard and the cloud', async () => {
    const cloud = fakeFetch((req) => (req.method === 'PATCH' && req.path === '/products/s_tea'
      ? envelope({ id: 's_tea', name: 'Assam tea 250 g', sellingPricePaise: 14500, updatedAt: '2026-12-15T10:00:00.000Z' }) : failure(404, 'Not here')));
    setup();
    await typeAndEnter('8901030865279');
    fireEvent.click(within(card('Assam tea 250 g')).getByRole('button', { name: 'Change price' }));
    expect(guard.mock.calls[0][0]).toBe('editItemPrice');
    fireEvent.change(screen.getByRole('textbox', { name: /New price/ }), { target: { value: '145' } });
    fireEvent.click(screen.getAllByRole('button', { name: 'Change price' }).at(-1)!);
    expect((await screen.findByText('Price changed.')).getAttribute('role')).toBe('status');
    expect(cloud.seen.find((r) => r.method === 'PATCH')?.body).toEqual({ sellingPricePaise: 14500 });
    await waitFor(async () => expect((await get('products', 'tea'))?.sellingPricePaise).toBe(14500));
  });

  it('prices a jewellery item from the saved rate board and offers no Change price', async () => {
    fakeFetch(() => failure(404, 'Not here'));
    keepRateBoard('b1', { day: '2026-12-15', items: [{ metal: 'GOLD', purity: '916', ratePerGramPaise: 700000, rateDay: '2026-12-15' }] });
    setup(['priceCheck'], 'jewellery');
    await typeAndEnter('RING1');
    const c = card('Gold ring 22K');
    // 2 g at ₹7,000 a gram and ₹500 making.
    expect(c.querySelector('.pc-price')?.textContent).toBe('₹14,500.00');
    expect(within(c).queryByRole('button', { name: 'Change price' })).toBeNull();
  });
});
