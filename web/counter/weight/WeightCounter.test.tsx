import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { writeTradePrefs } from '../../trades/tradePrefs';
import { rememberBillingPrefs, completeBillingPrefs } from '../../billing/settings';
import type { Product } from '../../items/product';
import type { CartLine } from '../cart';
import { keepRateBoard } from '../../trades/jewellery/rateBoard';
import { WeightCounter } from './WeightCounter';
import { checkCard, ornamentLine, ornamentList } from './weightCard';

const BOARD = { day: '2026-12-15', items: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 700000, rateDay: '2026-12-15' }, { metal: 'SILVER', purity: '999', ratePerGramPaise: 9000, rateDay: '2026-12-15' }] };
const item = (id: string, name: string, tradeFields: Record<string, unknown> | null, extra: Partial<Product> = {}): Product =>
  ({ id, serverId: `s_${id}`, name, unit: 'PCS', tradeFields, ...extra }) as Product;
const RING = item('ring', 'Gold ring', { metal: 'GOLD', purity: '916', grossWt: '5.000', stoneWt: '0.500', netWt: '4.500', making: '1200', makingMode: 'FLAT', huid: 'AB12CD' });
const CHAIN = item('chain', 'Silver chain', { metal: 'SILVER', purity: '999', making: '20', makingMode: 'PER_GRAM' }, { unit: 'GMS' });
const BANGLE = item('bangle', 'Gold bangle', { metal: 'GOLD', purity: '18K', netWt: '10.000' });
const NOPURITY = item('np', 'Gold stud', { metal: 'GOLD', netWt: '1.000' });
const TEA = item('tea', 'Assam tea', null);
const ITEMS = [RING, CHAIN, BANGLE, NOPURITY, TEA];

const add = vi.fn();
function setup(over: Partial<Parameters<typeof WeightCounter>[0]> = {}) {
  const props = { shop: 'b1', items: ITEMS, business: { role: 'owner' }, trade: 'jewellery', sections: [], online: true, cartLines: [], search: '', tagAsk: null, add, ...over };
  const view = render(<WeightCounter {...props} />);
  return { ...view, again: (more: Partial<typeof props>) => view.rerender(<WeightCounter {...props} {...more} />) };
}

beforeEach(() => {
  vi.clearAllMocks();
  localStorage.clear();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const tagCloud = (tags: Record<string, object>) => fakeFetch((req) => {
  if (req.path === '/metal-rates') return envelope(BOARD);
  const m = /^\/jewellery\/tags\/by-no\/(.+)$/.exec(req.path);
  if (m && tags[decodeURIComponent(m[1])]) return envelope(tags[decodeURIComponent(m[1])]);
  return failure(404, 'Tag not in the tag register', { code: 'NOT_FOUND' });
});
const field = (name: string) => screen.getByRole('textbox', { name }) as HTMLInputElement;

describe('the ornament card', () => {
  const base = { board: BOARD, cartLines: [] as CartLine[], isStaff: false, capBps: null };
  it.each([
    ['no board', { board: null, item: RING }, 'Rate board not read yet — connect once to price this ornament.'],
    ['no ornament', { item: TEA }, 'This item is not an ornament.'],
    ['no rate', { item: BANGLE }, 'No GOLD 18K rate on the board. Set today’s rate on the Rate board first.'],
    ['no purity', { item: NOPURITY }, 'This ornament has no purity set.'],
    ['a bad weight', { item: RING, values: { netWt: '4.5555' } }, 'The net weight must be grams with up to 3 decimals, like 10.250'],
    ['net over gross', { item: RING, values: { netWt: '6.000' } }, 'The net weight cannot be more than the gross weight'],
    ['a staff discount over the cap', { item: RING, values: { makingDisc: '12.5' }, isStaff: true, capBps: 1000 }, 'You may give at most 10% off the making charge.'],
    ['the HUID of a cart line', { item: RING, cartLines: [{ key: 'l1', quantity: '1', tradeFields: { huid: 'ab12cd' } } as unknown as CartLine] }, 'One HUID is one piece: it can be on only one line, with quantity 1.'],
  ])('%s: the first problem shows', (_name, over, text) => {
    const c = { ...base, values: {}, ...over } as Parameters<typeof checkCard>[0];
    c.values = { ...(c.item.tradeFields as object), ...c.values };
    expect(checkCard(c).problem).toBe(text);
  });

  it('prices by the board, the owner past the staff cap, and makes a line of the card', () => {
    const values = { ...RING.tradeFields, makingDisc: '12.5' };
    const out = checkCard({ ...base, item: RING, values, capBps: 1000 });
    expect(out.problem).toBeNull();
    // 4.5 g at ₹7,000 = ₹31,500; making ₹1,200 less 12.5% = ₹1,050.
    expect(out.priced?.price.unitPricePaise).toBe(3_255_000);
    expect(ornamentLine(values, out.priced!, '1')).toMatchObject({ unitPricePaise: 3_255_000, detail: 'GOLD 916 4.500 g', quantity: '1', tradeFields: values });
    const chain = checkCard({ ...base, item: CHAIN, values: { ...CHAIN.tradeFields } });
    expect(chain.priced?.byGram).toBe(true);
    expect(ornamentLine({ ...CHAIN.tradeFields }, chain.priced!, ' 12.5 ')).toMatchObject({ unitPricePaise: 11_000, quantity: '12.5', detail: 'SILVER 999' });
  });

  it('lists by name or exact HUID, at most 40', () => {
    expect(ornamentList(ITEMS.filter((p) => p.tradeFields), 'GOLD').map((p) => p.id)).toEqual(['ring', 'bangle', 'np']);
    expect(ornamentList([RING, CHAIN], 'ab12cd').map((p) => p.id)).toEqual(['ring']);
    expect(ornamentList([RING, CHAIN], 'ab12').map((p) => p.id)).toEqual([]);
    expect(ornamentList(Array.from({ length: 45 }, (_, i) => item(`r${i}`, `Ring ${i}`, { metal: 'GOLD' })), '')).toHaveLength(40);
  });
});

describe('the weight counter', () => {
  it('offline with a saved board: shows its time and still prices an ornament onto the bill', async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    vi.useFakeTimers({ toFake: ['Date'] });
    // 04:35 UTC is 10:05 in India, the time the clerk reads whatever the computer's zone.
    vi.setSystemTime(new Date(Date.UTC(2026, 11, 15, 4, 35)));
    keepRateBoard('b1', BOARD);
    vi.useRealTimers();
    fakeFetch(() => { throw new Error('offline'); });
    setup({ online: false });
    expect(screen.getByText('Offline — rate as of 10:05')).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Tea/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Silver chain/ }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Grams' }), { target: { value: '20' } });
    expect(screen.getByText('SILVER 999 at ₹90.00/g')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Add to bill' }));
    expect(add).toHaveBeenCalledWith(CHAIN, expect.objectContaining({ unitPricePaise: 11_000, quantity: '20' }));
    vi.restoreAllMocks();
  });

  it('without any board says so and keeps Add to bill off', () => {
    fakeFetch(() => envelope({ day: '2026-12-15', items: [] }));
    setup();
    expect(screen.getByText('Rate board not read yet — connect once to price an ornament.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Gold ring/ }));
    expect((screen.getByRole('button', { name: 'Add to bill' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a second ornament with the HUID of a cart line cannot be added', () => {
    keepRateBoard('b1', BOARD);
    fakeFetch(() => envelope({ day: '2026-12-15', items: [] }));
    setup({ cartLines: [{ key: 'l1', quantity: '1', tradeFields: { huid: 'XY99ZZ' } } as unknown as CartLine] });
    fireEvent.click(screen.getByRole('button', { name: /Gold ring/ }));
    expect((screen.getByRole('button', { name: 'Add to bill' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.change(field('HUID'), { target: { value: ' xy99zz ' } });
    expect(screen.getByRole('alert').textContent).toBe('One HUID is one piece: it can be on only one line, with quantity 1.');
    expect((screen.getByRole('button', { name: 'Add to bill' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a tag fills the card; with the weight lock a staff member cannot change the weights and the owner can', async () => {
    keepRateBoard('b1', BOARD);
    writeTradePrefs({ 'staff.lockWeight': true }, 'b1');
    tagCloud({ T100: { status: 'IN_STOCK', tagNo: 'T100', productId: 's_ring', netWt: '4.200', grossWt: '4.700', stoneWt: '0.500', huid: null } });
    const view = setup({ business: { role: 'sales' } });
    view.again({ business: { role: 'sales' }, tagAsk: { code: 'T100', time: 1 } });
    expect(await screen.findByText('Tag T100 · 4.200 g')).toBeTruthy();
    expect(field('Net weight (g)').value).toBe('4.200');
    expect(field('HUID').value).toBe('');
    for (const name of ['Gross weight (g)', 'Stone weight (g)', 'Net weight (g)']) {
      expect(field(name).readOnly).toBe(true);
      expect(field(name).title).toBe('Your role cannot change this.');
    }
    expect(field('Making charge').readOnly).toBe(false);
    cleanup();

    const owner = setup();
    owner.again({ tagAsk: { code: 'T100', time: 2 } });
    await screen.findByText('Tag T100 · 4.200 g');
    expect(field('Net weight (g)').readOnly).toBe(false);
    fireEvent.change(field('Net weight (g)'), { target: { value: '4.100' } });
    fireEvent.change(field('Gross weight (g)'), { target: { value: '4.600' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add to bill' }));
    expect(add.mock.calls[0][1]).toMatchObject({ tradeFields: expect.objectContaining({ tagNo: 'T100', netWt: '4.100' }), detail: 'GOLD 916 4.100 g' });
  });

  it.each([
    ['a sold tag', { T1: { status: 'SOLD', tagNo: 'T1', soldOnBill: 'INV-0042', productId: 's_ring', netWt: '4.5' } }, 'T1', 'Tag T1 is already sold on bill INV-0042.'],
    ['a tag of an item not here', { T2: { status: 'IN_STOCK', tagNo: 'T2', productId: 's_other', netWt: '4.5' } }, 'T2', 'Tag T2 is for an item that is not on this computer yet.'],
    ['an unknown tag', {}, 'ZZ9', 'Tag ZZ9 is not in the tag register.'],
  ])('%s leaves the card closed with a warning', async (_name, tags, code, text) => {
    keepRateBoard('b1', BOARD);
    tagCloud(tags);
    const view = setup();
    view.again({ tagAsk: { code, time: 5 } });
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(screen.queryByRole('button', { name: 'Add to bill' })).toBeNull();
    expect(within(screen.getByRole('group', { name: 'Ornaments' })).getAllByRole('button').length).toBeGreaterThan(0);
  });

  it('offline, a tag is not looked up', () => {
    keepRateBoard('b1', BOARD);
    const cloud = fakeFetch(() => failure(500, 'no'));
    const view = setup({ online: false });
    view.again({ online: false, tagAsk: { code: 'T1', time: 9 } });
    expect(screen.getByRole('alert').textContent).toBe('Tag lookup needs a connection. Pick the ornament and type its weights.');
    expect(cloud.seen.filter((r) => r.path.startsWith('/jewellery'))).toHaveLength(0);
  });

  it('caps a staff member\'s making discount by the billing preference', () => {
    keepRateBoard('b1', BOARD);
    rememberBillingPrefs({ ...completeBillingPrefs({}), jewelStaffMakingDiscMaxBps: 500 }, 'b1');
    fakeFetch(() => envelope({ day: '2026-12-15', items: [] }));
    setup({ business: { role: 'staff' } });
    fireEvent.click(screen.getByRole('button', { name: /Gold ring/ }));
    fireEvent.change(field('Discount on making %'), { target: { value: '6' } });
    expect(screen.getByRole('alert').textContent).toBe('You may give at most 5% off the making charge.');
  });
});
