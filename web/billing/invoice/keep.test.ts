import { beforeEach, describe, expect, it } from 'vitest';
import { forgetKeptForTests, loadKept } from '../../cloud/kept';
import { newInstallId } from '../../cloud/ids';
import { meta, resetLocalDbForTests } from '../../cloud/localdb';
import { blankForm, blankRow, type InvoiceForm } from './form';
import { addHeldBill, heldKey, HELD_BILLS_MAX, loadHeldBills, parkedKey, readHeldBills, readParked, readUnsent, removeParked, restoreUnsent, takeHeldBill, unsentKey,
  writeHeldBills, writeParked, keepUnsent, type HeldBill, type KeptStore } from './keep';

const form = (name = ''): InvoiceForm => ({ ...blankForm('2026-11-28'), customer: name ? { id: name, displayName: name } : null });
const held = (id: string): HeldBill => ({ id, heldAt: '2026-11-28T10:00:00.000Z', customer: id, lines: 1, form: form(id) });
/** A restart of the window: what the page read is gone and the start reads the database again. */
async function restart(): Promise<void> {
  forgetKeptForTests();
  await loadKept(newInstallId, localStorage);
}

beforeEach(async () => {
  forgetKeptForTests();
  await resetLocalDbForTests();
  localStorage.clear();
  sessionStorage.clear();
});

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

  it('reading keeps only whole entries; a list the computer did not keep as written is reported', async () => {
    const text = JSON.stringify([held('a'), { id: 'x', heldAt: 'now', customer: '', lines: '1', form: form() }, { ...held('b'), form: { rows: 'no' } }]);
    expect(readHeldBills(text).map((b) => b.id)).toEqual(['a']);
    expect(readHeldBills('not json')).toEqual([]);
    expect(await writeHeldBills('s1', [held('a')])).toBe(true);
    const deaf: KeptStore = { keep: async () => undefined, drop: async () => undefined, stored: async () => undefined };
    expect(await writeHeldBills('s1', [held('a')], deaf)).toBe(false);
    const broken: KeptStore = { ...deaf, keep: async () => { throw new Error('quota'); } };
    expect(await writeHeldBills('s1', [held('a')], broken)).toBe(false);
  });

  it('held bills are in the local database and survive a restart; an older install\'s list in browser storage is carried over once', async () => {
    expect(await writeHeldBills('s1', [held('a'), held('b')])).toBe(true);
    expect(localStorage.getItem(heldKey('s1'))).toBeNull();
    localStorage.setItem(heldKey('s2'), JSON.stringify([held('old')]));
    await restart();
    expect(loadHeldBills('s1').map((b) => b.id)).toEqual(['a', 'b']);
    expect(loadHeldBills('s2').map((b) => b.id)).toEqual(['old']);
    expect(localStorage.getItem(heldKey('s2'))).toBeNull();
    expect(await meta(heldKey('s2'))).toHaveLength(1);
    // The last one taken out leaves no list behind.
    expect(await writeHeldBills('s1', [])).toBe(true);
    await restart();
    expect(loadHeldBills('s1')).toEqual([]);
  });
});

describe('parked and unsent bills', () => {
  it('a parked bill comes back with fresh row keys after a restart, one per shop, until it is removed; an unreadable one is none', async () => {
    const f = { ...form('Mehta'), rows: [{ ...blankRow(), quantity: '3' }] };
    expect(await writeParked('s1', f)).toBe(true);
    expect(await writeParked('s1', { ...f, notes: 'second' })).toBe(true);
    await restart();
    const back = readParked('s1')!;
    expect([back.rows[0].quantity, back.notes]).toEqual(['3', 'second']);
    expect(back.rows[0].key).not.toBe(f.rows[0].key);
    expect(readParked('s2')).toBeNull();
    await removeParked('s1');
    await restart();
    expect(readParked('s1')).toBeNull();
    sessionStorage.setItem(parkedKey('s2'), '{"rows": 5}');
    expect(readParked('s2')).toBeNull();
  });

  it('a bill an older install parked in the window\'s storage is read once and then gone from both places', async () => {
    sessionStorage.setItem(parkedKey('s1'), JSON.stringify({ ...form('Shah'), notes: 'old place' }));
    expect(readParked('s1')?.notes).toBe('old place');
    await removeParked('s1');
    expect(sessionStorage.getItem(parkedKey('s1'))).toBeNull();
    expect(readParked('s1')).toBeNull();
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
