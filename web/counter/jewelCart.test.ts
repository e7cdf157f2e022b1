import { describe, expect, it } from 'vitest';
import { ornamentLine } from './jewelCart';
import { pricedRow, withOrnamentParts } from '../billing/invoice/jewelLines';
import { jewelBillState } from '../trades/jewellery/billRules';
import type { CartLine } from './cart';
import type { InvoiceFormRow } from '../billing/invoice/form';

const board = { day: '2026-12-15', items: [{ metal: 'GOLD', purity: '22K', ratePerGramPaise: 600_000, rateDay: '2026-12-15' }] };
const ring = { metal: 'GOLD', purity: '22K', netWt: '1', making: '100' };
const stateOf = (fields: Record<string, unknown>, b: typeof board | null = board) => jewelBillState({
  lines: [{ key: 'a', productFields: fields, lineFields: null, qty: '1' }], billDay: '2026-12-15', today: '2026-12-15', board: b,
  online: true, isStaff: false, capBps: null, money: String, moment: String, day: String,
}).lines.get('a')!;

describe('an ornament on the counter and the editor', () => {
  const line: CartLine = { key: 'a', item: { id: 'p1', name: 'Ring', sellingPricePaise: 100, priceIncludesTax: true, tradeFields: ring }, quantity: '1' };

  it('a cart line takes the worked price, its parts and the break-up, and is the same line once priced', () => {
    const priced = ornamentLine(line, stateOf(ring));
    expect(priced).toMatchObject({ unitPricePaise: 610_000, item: { priceIncludesTax: false }, tradeFields: { ratePaise: 600_000, metalPaise: 600_000, makingPaise: 10_000 } });
    expect(priced.blocked).toBeUndefined();
    expect(ornamentLine(priced, stateOf(ring))).toBe(priced);
  });

  it('a line that no longer prices loses its old price and is held back', () => {
    const priced = ornamentLine(line, stateOf(ring));
    const held = ornamentLine(priced, stateOf(ring, { ...board, items: [] }));
    expect(held.unitPricePaise).toBeUndefined();
    expect(held.tradeFields).toBeUndefined();
    expect(held.blocked).toBe('No Gold 22K rate on the board — set today\'s rate first.');
  });

  it('an editor row is billed at the worked price, exclusive of GST, and blank when it does not price; the draft carries the parts', () => {
    const row = { key: 1, product: null, quantity: '1', priceOverride: '99', inclusive: true } as unknown as InvoiceFormRow;
    const priced = pricedRow(row, 610_000);
    expect(priced).toMatchObject({ priceOverride: '6100.00', inclusive: false });
    expect(pricedRow(priced, 610_000)).toBe(priced);
    expect(pricedRow(priced, null).priceOverride).toBe('');
    const parts = { ratePaise: 600_000, metalPaise: 600_000, makingPaise: 10_000, stonePaise: 0, wastagePaise: 0, makingDiscPaise: 0 };
    const draft = { lines: [{ tradeFields: { metal: 'GOLD' } }, {}] };
    const other = { ...row, key: 2 };
    expect(withOrnamentParts(draft, [row, other], new Map([[1, parts]]))?.lines).toEqual([{ tradeFields: { metal: 'GOLD', ...parts } }, {}]);
  });
});
