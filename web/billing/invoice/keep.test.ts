import { describe, expect, it } from 'vitest';
import { blankForm, blankRow, type InvoiceForm } from './form';
import { addHeldBill, HELD_BILLS_MAX, readHeldBills, readParked, readUnsent, restoreUnsent, takeHeldBill, unsentKey, writeHeldBills, writeParked, keepUnsent, type HeldBill } from './keep';

const form = (name = ''): InvoiceForm => ({ ...blankForm('2026-11-28'), customer: name ? { id: name, displayName: name } : null });
const held = (id: string): HeldBill => ({ id, heldAt: '2026-11-28T10:00:00.000Z', customer: id, lines: 1, form: form(id) });

describe('held bills', () => {
  it('at most 10 are held; the same id replaces its entry even when full; a take-back hands back the rest', () => {
    const ten = Array.from({ length: HELD_BILLS_MAX }, (_, i) => held(`b${i}`));
    expect(addHeldBill(ten, held('new'))).toBeNull();
    expect(addHeldBill(ten, { ...held('b3'), lines: 4 })!.find((b) => b.id === 'b3')!.lines).toBe(4);
    expect(addHeldBill([held('a')], held('b'))!.map((b) => b.id)).toEqual(['b', 'a']);
    const taken = takeHeldBill(ten, 'b2')!;
    expect([taken.bill.id, taken.rest.length]).toEqual(['b2', 9]);
    // Swapping the current bill in: the list is full again, but never over.
    expect(addHeldBill(taken.rest, held('current'))).toHaveLength(HELD_BILLS_MAX);
    expect(takeHeldBill(ten, 'gone')).toBeNull();
  });

  it('reading keeps only whole entries; a list the computer did not keep as written is reported', () => {
    const text = JSON.stringify([held('a'), { id: 'x', heldAt: 'now', customer: '', lines: '1', form: form() }, { ...held('b'), form: { rows: 'no' } }]);
    expect(readHeldBills(text).map((b) => b.id)).toEqual(['a']);
    expect(readHeldBills('not json')).toEqual([]);
    expect(writeHeldBills('s1', [held('a')])).toBe(true);
    const deaf = { setItem: () => undefined, getItem: () => null, removeItem: () => undefined } as unknown as Storage;
    expect(writeHeldBills('s1', [held('a')], deaf)).toBe(false);
  });
});

describe('parked and unsent bills', () => {
  it('a parked bill comes back with fresh row keys; an unreadable one is none', () => {
    const f = { ...form('Mehta'), rows: [{ ...blankRow(), quantity: '3' }] };
    writeParked('s1', f);
    const back = readParked('s1')!;
    expect(back.rows[0].quantity).toBe('3');
    expect(back.rows[0].key).not.toBe(f.rows[0].key);
    sessionStorage.setItem('vq.parked-bill:s2', '{"rows": 5}');
    expect(readParked('s2')).toBeNull();
  });

  it('the unsent keep is offered for 7 days; brought back, it has its quantities and prices but no items and no customer', () => {
    const f: InvoiceForm = { ...form('Mehta'), notes: 'Deliver by noon',
      rows: [{ ...blankRow(), product: { id: 'p1', name: 'Soap' }, quantity: '4', priceOverride: '40.00', free: '1' }] };
    keepUnsent('s1', f);
    const saved = JSON.parse(localStorage.getItem(unsentKey('s1'))!);
    const at = Date.parse(saved.savedAt);
    expect(readUnsent('s1', at + 7 * 86_400_000 + 60_000)).toBeNull();
    const u = readUnsent('s1', at + 86_400_000)!;
    const back = restoreUnsent(form(), u, '2026-11-29');
    expect(back.customer).toBeNull();
    expect(back.rows.map((r) => [r.product, r.quantity, r.priceOverride, r.free, r.showFree])).toEqual([[null, '4', '40.00', '1', true]]);
    expect(back.notes).toBe('Deliver by noon');
    keepUnsent('s1', form());
    expect(localStorage.getItem(unsentKey('s1'))).toBeNull();
  });
});
