// The item list of each trade: the heading's words and buttons, the marks and prices a row carries,
// the fits selects of a parts shop and the empty state.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { formatMoney } from '../../shell/format';
import { ItemList } from './ItemList';

const kept = (id: string, name: string, more: Record<string, unknown> = {}) =>
  ({ id, serverId: id, name, unit: 'PCS', hsnCode: '1006', defaultGstRateBps: 500, _sync: 'synced', isActive: true, ...more });
// The same items in every shop: which marks show is the trade's choice.
const ITEMS = [
  kept('p1', 'Chicken roll', { tradeFields: { foodMark: 'nonveg' } }),
  kept('p2', 'Insulin pen', { tradeFields: { coldChain: true } }),
  kept('p3', 'Paracetamol', { unit: 'TAB', unitRates: [{ unit: 'STRIP', factor: '10' }] }),
  kept('p4', 'Wheat', { gstVariant: 'loose' }),
  kept('p5', 'Atta 5 kg', { gstVariant: 'packed' }),
  kept('p6', 'Silver coin', { unit: 'GMS', tradeFields: { metal: 'SILVER', purity: '925' } }),
  kept('p7', 'Gold ring', { tradeFields: { metal: 'GOLD', purity: '18K' } }),
  kept('p8', 'Tea', { gstRateChanges: [{ from: '2099-04-01', rateBps: 1800, exempt: false }] }),
];
const rowOf = (name: string) => screen.getByText(name).closest('.item-row') as HTMLElement;

beforeEach(async () => {
  await freshShop('b1');
  await putRows('products', ITEMS as never);
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

function cloud() {
  return fakeFetch((r) => {
    if (r.path.startsWith('/inventory-items/stock-value')) return envelope({ productCount: ITEMS.length, serviceCount: 0 });
    if (r.path.startsWith('/inventory-items')) return envelope({ items: [{ productId: 'p3', quantityOnHand: 25 }] });
    if (r.path.startsWith('/metal-rates')) return envelope({ day: '2026-12-15', items: [{ metal: 'SILVER', purity: '925', ratePerGramPaise: 9_000 }] });
    if (r.path.startsWith('/products')) return new Promise<Response>(() => {});
    return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
  });
}

describe('the marks each trade puts on the rows', () => {
  it.each([
    ['kirana', [], ['food', 'cold', 'pack', 'jewel', 'strip']],
    ['restaurant', ['food'], ['cold', 'pack', 'jewel', 'strip']],
    ['pharmacy', ['cold', 'strip'], ['food', 'pack', 'jewel']],
    ['mandi', ['pack'], ['food', 'cold', 'jewel', 'strip']],
    ['jewellery', ['jewel'], ['food', 'cold', 'pack', 'strip']],
  ] as const)('a %s shop shows %j and not %j', async (industryType, shown, hidden) => {
    cloud();
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType }} />);
    await waitFor(() => expect(screen.getByText('Tea')).toBeTruthy(), { timeout: 5000 });
    if (industryType !== 'mandi') await waitFor(() => expect(rowOf('Paracetamol').textContent).toContain('25 TAB'), { timeout: 5000 });
    if (industryType === 'jewellery') await waitFor(() => expect(rowOf('Silver coin').textContent).toContain(formatMoney(9_000)), { timeout: 5000 });
    const seen = {
      food: () => {
        const dot = rowOf('Chicken roll').querySelector('[aria-label="Non-veg"]') as HTMLElement | null;
        return dot !== null && dot.style.background === 'var(--danger)';
      },
      cold: () => rowOf('Insulin pen').textContent!.includes('Cold chain')
        && !!screen.queryByTitle('Cold chain - keep at 2 to 8 degrees (insulin, vaccines)'),
      pack: () => rowOf('Wheat').textContent!.includes('Loose or in bags') && rowOf('Atta 5 kg').textContent!.includes('Labelled retail pack'),
      jewel: () => !!screen.queryByRole('columnheader', { name: 'Price by rate board' })
        && rowOf('Gold ring').textContent!.includes('by rate board')
        && !!rowOf('Gold ring').querySelector('[title="Set the day rate for its metal and purity on the Rate board"]'),
      strip: () => rowOf('Paracetamol').textContent!.includes('Opened strip: 5 of 10 TAB left'),
    };
    expect(Object.fromEntries(Object.entries(seen).map(([k, f]) => [k, f()])))
      .toEqual(Object.fromEntries([...shown.map((k) => [k, true]), ...hidden.map((k) => [k, false])]));
    // A coming change of rate shows with today's in every trade.
    expect(rowOf('Tea').textContent).toContain('GST 5% now · 18% from');
    expect(!!screen.queryByRole('columnheader', { name: 'Sale Price' })).toBe(industryType !== 'jewellery');
  }, 20_000);
});

describe('the heading', () => {
  it.each([
    ['pharmacy', null, ['Import medicines', 'Bulk edit', '+ Add medicine']],
    ['kirana', null, ['Import Items', 'Bulk edit']],
    ['pharmacy', ['reports.view'], []],
  ] as const)('a %s shop with boxes %j offers %j', async (industryType, myBoxes, buttons) => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    const went: unknown[] = [];
    render(<ItemList go={(r) => went.push(r)} onSignedOut={() => {}} business={{ id: 'b1', industryType, ...(myBoxes ? { myBoxes } : {}) }} />);
    await waitFor(() => expect(screen.getByText('Tea')).toBeTruthy(), { timeout: 5000 });
    if (industryType === 'pharmacy') expect(screen.getByText('Medicines with batch and expiry, live stock, GST rate, HSN and low-stock alerts.')).toBeTruthy();
    for (const name of ['Import medicines', 'Import Items', 'Bulk edit', '+ Add medicine']) {
      expect(!!screen.queryByRole('button', { name: new RegExp(`^(⤓ )?${name.replace('+', '\\+')}$`) })).toBe((buttons as readonly string[]).includes(name));
    }
    if (buttons.length === 0) return;
    fireEvent.click(screen.getByRole('button', { name: /Import/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Bulk edit' }));
    expect(went).toEqual([{ name: 'dataTools' }, { name: 'bulkEdit' }]);
  }, 20_000);
});

describe('a parts shop', () => {
  it('keeps the parts that fit the make and then the model picked', async () => {
    await putRows('products', [
      kept('a1', 'Brake pad', { autoPart: { fits: ['maruti/swift', 'hyundai/i20'] } }),
      kept('a2', 'Wiper', { autoPart: { fits: ['maruti/dzire'] } }),
      kept('a3', 'Engine oil'),
    ] as never);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'automobile', sections: ['parts'] }} />);
    await waitFor(() => expect(screen.getByText('Engine oil')).toBeTruthy(), { timeout: 5000 });
    const names = () => [...document.querySelectorAll('.item-row b')].map((b) => b.textContent).filter((n) => ['Brake pad', 'Wiper', 'Engine oil'].includes(n!));
    const model = screen.getByLabelText('Fits model') as HTMLSelectElement;
    expect(model.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Fits make'), { target: { value: 'maruti' } });
    expect(names()).toEqual(['Brake pad', 'Wiper']);
    expect(model.disabled).toBe(false);
    fireEvent.change(model, { target: { value: 'dzire' } });
    expect(names()).toEqual(['Wiper']);
    // A new make starts again with any model.
    fireEvent.change(screen.getByLabelText('Fits make'), { target: { value: 'hyundai' } });
    expect([model.value, names()]).toEqual(['', ['Brake pad']]);
    fireEvent.change(screen.getByLabelText('Fits make'), { target: { value: '' } });
    expect(names()).toEqual(['Brake pad', 'Engine oil', 'Wiper']);
  }, 20_000);

  it('a shop without the parts section has no fits selects', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<ItemList go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'kirana' }} />);
    await waitFor(() => expect(screen.getByText('Tea')).toBeTruthy(), { timeout: 5000 });
    expect(screen.queryByLabelText('Fits make')).toBeNull();
  }, 20_000);
});

describe('no items yet', () => {
  it('shows the trade\'s example, words and the three tips, and adds the first item', async () => {
    await freshShop('b1');
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    const went: unknown[] = [];
    render(<ItemList go={(r) => went.push(r)} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'pharmacy' }} />);
    const empty = await screen.findByTestId('items-empty', undefined, { timeout: 5000 });
    for (const text of ['Your medicine list is empty', 'e.g. Dolo 650, strip of 15 · HSN 3004 · Rs 30',
      'Low-stock alerts', 'Services need no stock', 'The HSN sets the rate']) expect(empty.textContent).toContain(text);
    fireEvent.click(screen.getByRole('button', { name: 'Add a medicine' }));
    expect(went).toEqual([{ name: 'newItem' }]);
  }, 20_000);
});
