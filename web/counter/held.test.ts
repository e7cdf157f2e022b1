import { describe, expect, it } from 'vitest';
import { ApiError } from '../cloud/errors';
import type { Product } from '../items/product';
import { cartFromPhoneBill, HELD_BILLS_MAX, holdCart, phoneQuantity, readHeldBills, readPhoneBills, takeHeld, type PhoneBill } from './held';
import { heldCount, mergeHeld } from './HeldBills';

const tea = { id: 'p1', serverId: 'pr_tea', name: 'Tea', sellingPricePaise: 14000, unit: 'PCS', defaultGstRateBps: 500 } as unknown as Product;
const rice = { id: 'p2', serverId: 'pr_rice', name: 'Rice', sellingPricePaise: 6000, unit: 'KG', defaultGstRateBps: 0 } as unknown as Product;
const cart = (n: number) => ({ lines: [{ key: `k${n}`, quantity: '1', item: { id: 'p1', name: 'Tea' } }], customerId: null }) as never;

describe('held bills', () => {
  it('holds up to ten, newest first; the eleventh is refused and the list stays; a recall takes one out once', async () => {
    for (let i = 0; i < HELD_BILLS_MAX; i += 1) expect(await holdCart('s', cart(i), i === 0 ? 'Asha' : '', `h${i}`, new Date(1000 * i))).not.toBeNull();
    expect(await holdCart('s', cart(99), '', 'h99')).toBeNull();
    const list = readHeldBills('s');
    expect(list.map((h) => h.id)).toEqual(['h9', 'h8', 'h7', 'h6', 'h5', 'h4', 'h3', 'h2', 'h1', 'h0']);
    expect(list[9]).toMatchObject({ customer: 'Asha', lines: 1 });
    expect((await takeHeld('s', 'h3'))?.lines[0].key).toBe('k3');
    expect(await takeHeld('s', 'h3')).toBeNull();
    expect(readHeldBills('s')).toHaveLength(9);
  });

  it.each([['2.500', '2.5'], ['3.0', '3'], ['2', '2'], ['0.250', '0.25'], ['10', '10']])('a phone quantity %s arrives as %s', (q, want) => {
    expect(phoneQuantity(q)).toBe(want);
  });

  it('matches a phone bill by cloud or local ids; unknown items, bad or zero quantities are named as missing', () => {
    const bill: PhoneBill = { id: 'hb1', createdAt: '2026-12-15T10:00:00.000Z', sessionId: 'cs_1', contactId: 'ct_9', lines: [
      { productId: 'pr_rice', quantity: '2.500', name: 'Rice' }, { productId: 'p1', quantity: '1', name: 'Tea' },
      { productId: 'pr_gone', quantity: '1', name: 'Soap' }, { productId: 'pr_tea', quantity: '0.000', name: 'Tea again' },
      { productId: 'pr_tea', quantity: '1.2345', name: 'Tea too fine' },
    ] };
    const m = cartFromPhoneBill(bill, [tea, rice], [{ id: 'c1', serverId: 'ct_9' }]);
    expect(m.cart.lines.map((l) => [l.item.name, l.quantity])).toEqual([['Rice', '2.5'], ['Tea', '1']]);
    expect(m.missing).toEqual(['Soap', 'Tea again', 'Tea too fine']);
    expect(m.cart.customerId).toBe('c1');
  });

  it.each([
    [null, true, 'noShift'], [{ id: 'cs_1', closed: true }, true, 'noShift'], [{ id: 'cs_1', closed: false }, false, 'offline'],
    [{ id: null, closed: false }, true, 'unread'],
  ])('phone bills for shift %j online %s read as %s', async (shift, online, kind) => {
    expect((await readPhoneBills(shift, online, async () => { throw new Error('not asked'); })).kind).toBe(kind);
  });

  it('phone bills: a list counts with the held ones, a 404 is an older cloud, anything else an error', async () => {
    const ok = await readPhoneBills({ id: 'cs_1', closed: false }, true, async (sid) => ({ heldBills: [
      { id: 'hb1', createdAt: '2026-12-15T10:05:00.000Z', sessionId: sid, lines: [] }] }));
    await holdCart('s', cart(1), '', 'h1', new Date('2026-12-15T10:00:00.000Z'));
    expect(heldCount(readHeldBills('s'), ok)).toBe(2);
    expect(mergeHeld(readHeldBills('s'), ok).map((e) => e.id)).toEqual(['hb1', 'h1']);
    expect((await readPhoneBills({ id: 'cs_1', closed: false }, true, async () => { throw new ApiError(404, 'no'); })).kind).toBe('older');
    expect((await readPhoneBills({ id: 'cs_1', closed: false }, true, async () => { throw new ApiError(500, 'no'); })).kind).toBe('error');
  });
});
