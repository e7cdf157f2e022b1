// The trade section and the custom fields of the item form: the title in the trade's words, the
// values a kept item round-trips without a change, what a cleared box sends, and an offline new
// medicine that keeps its salt, schedule and the shop's own field.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { all, applyServerRows, normalise, resetLocalDbForTests } from '../../cloud/localdb';
import { setTradePrefsCloud } from '../../trades/tradeCloud';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import type { Product } from '../product';
import { itemCustomFields } from './CustomFieldInputs';
import { editPatch, formFromRow } from './itemForm';
import { ItemEditor } from './ItemEditor';
import { tradeItemTitle } from './TradeItemFields';

describe('the trade section title', () => {
  it.each([
    ['pharmacy', [], 'Medicine details'],
    ['garments', ['articleNo'], 'Garment details'],
    ['automobile', ['autoPart.*'], 'Part details'],
    ['automobile', ['brand'], 'Vehicle details'],
    ['restaurant', ['foodMark'], 'Dish details'],
    ['kirana', ['brand'], 'More about this item'],
    [null, [], 'More about this item'],
  ])('%s with item fields %j reads %s', (trade, item, title) => {
    expect(tradeItemTitle(trade, { item })).toBe(title);
  });
});

describe('custom fields of items', () => {
  it('keeps the item ones in sort order, then by label, at most ten', () => {
    const rows = [
      { id: 'a', serverId: 'cf_a', entity: 'ITEM', label: 'Shelf', fieldType: 'TEXT', sortOrder: 2 },
      { id: 'b', entity: 'PARTY', label: 'Birthday', fieldType: 'DATE', sortOrder: 0 },
      { id: 'c', entity: 'ITEM', label: 'Colour code', fieldType: 'NUMBER', sortOrder: 2 },
      { id: 'd', entity: 'ITEM', label: 'Gone', fieldType: 'TEXT', sortOrder: 0, deletedAt: '2026-01-01' },
      ...Array.from({ length: 12 }, (_, i) => ({ id: `x${i}`, entity: 'ITEM', label: `Extra ${String(i).padStart(2, '0')}`, fieldType: 'TEXT', sortOrder: 5 })),
    ];
    const out = itemCustomFields(rows);
    expect(out.map((f) => f.id)).toEqual(['c', 'cf_a', 'x0', 'x1', 'x2', 'x3', 'x4', 'x5', 'x6', 'x7']);
    expect(out[0]!.fieldType).toBe('NUMBER');
  });
});

const PART: Product = {
  id: 'pr_9', name: 'Brake pad', tracksBatches: false, isGstExempt: false, defaultGstRateBps: 1800,
  customFields: { cf_a: 'R4' }, brand: 'Bosch', drugSchedule: null, gender: null,
  autoPart: { partNo: 'BP-11', otherNos: ['X1', 'X2'], fits: ['fit_swift'], warrantyMonths: 6 },
  tradeFields: { rack: 'B2' },
} as unknown as Product;

describe('an edit of the trade section and custom fields', () => {
  const opts = { tradeFieldsOn: true, variantItem: false, online: true };
  it('sends nothing for a kept item opened and saved unchanged', () => {
    expect(editPatch(PART, formFromRow(PART, '2026-12-15'), opts)).toEqual({});
  });

  it.each([
    ['a cleared custom field', { customFields: { cf_a: ' ' } }, { customFields: null }],
    ['a cleared brand', { brand: '' }, { brand: null }],
    ['a schedule and gender chosen', { drugSchedule: 'H1', gender: 'Kids' }, { drugSchedule: 'H1', gender: 'Kids' }],
    ['one more part number', { autoPart: { ...formFromRow(PART, '').autoPart, otherNos: 'X1, X2, X3' } },
      { autoPart: { partNo: 'BP-11', otherNos: ['X1', 'X2', 'X3'], fits: ['fit_swift'], warrantyMonths: 6 } }],
    ['a trade field emptied', { tradeFields: null }, { tradeFields: null }],
  ])('%s', (_what, change, patch) => {
    expect(editPatch(PART, { ...formFromRow(PART, '2026-12-15'), ...change }, opts)).toEqual(patch);
  });
});

describe('the item editor of a chemist', { timeout: 30000 }, () => {
  beforeEach(async () => {
    await resetLocalDbForTests();
    setTradePrefsCloud({ getBusinessPreferences: async () => ({ tradePrefs: {} }), updateTradePrefs: async () => ({}) });
    setTrade('pharmacy');
    setTradeSections([]);
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
    await applyServerRows('customFields', [normalise({ id: 'cf_shelf', entity: 'ITEM', label: 'Shelf', fieldType: 'TEXT', sortOrder: 1 })]);
  });
  afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); setTradePrefsCloud(null); });

  it('keeps the salt, schedule and the shop field of a new medicine made offline', async () => {
    render(<ItemEditor go={() => {}} />);
    await screen.findByRole('region', { name: 'Medicine details' }, { timeout: 10000 });
    const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
    type('Item name *', 'Azithral 500');
    type('GST rate (%)', '5');
    type('Salt / composition', 'Azithromycin 500mg');
    fireEvent.change(screen.getByLabelText('Drug schedule'), { target: { value: 'H1' } });
    // The shop's own fields come from the local database a moment after the form.
    await screen.findByLabelText('Shelf', undefined, { timeout: 10000 });
    type('Shelf', '  A3 ');
    await act(async () => { fireEvent.click(screen.getByRole('button', { name: /^Save/ })); });
    await waitFor(async () => expect((await all('products')).length).toBe(1), { timeout: 10000 });
    const [row] = await all('products');
    expect([row!.saltComposition, row!.drugSchedule, row!.customFields]).toEqual(['Azithromycin 500mg', 'H1', { cf_shelf: 'A3' }]);
  }, 20_000);
});
