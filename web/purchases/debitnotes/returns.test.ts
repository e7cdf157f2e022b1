// What a bill still has to send back, and the drafts made line by line.
import { describe, expect, it } from 'vitest';
import { draftsErrorText, leftToReturn, makeDrafts, noteBody, overReturns, type BillLine, type DebitNote } from './returns';

const lines: BillLine[] = [
  { id: 'l1', lineNumber: 1, description: 'Sugar', quantity: '10', unit: 'BAG' },
  { id: 'l2', lineNumber: 2, description: '', quantity: '2.5' },
];
const note = (f: Partial<DebitNote>): DebitNote => ({ id: 'n', status: 'DRAFT', ...f });

describe('what can still go back', () => {
  it('nets earlier notes on the line (drafts too, not cancelled ones), or the cloud\'s count when it is larger', () => {
    const notes = [note({ purchaseBillLineId: 'l1', quantity: '3' }), note({ purchaseBillLineId: 'l1', quantity: '2', status: 'ISSUED' }),
      note({ purchaseBillLineId: 'l1', quantity: '5', status: 'CANCELLED' }), note({ purchaseBillLineId: 'l2', quantity: '0.5' })];
    expect([...leftToReturn(lines, notes)]).toEqual([['l1', 5000], ['l2', 2000]]);
    expect(leftToReturn([{ ...lines[0], returnedQuantity: '9' }], notes).get('l1')).toBe(1000);
    expect(leftToReturn([{ ...lines[0], returnedQuantity: '2' }], notes).get('l1')).toBe(5000);
  });

  it.each([
    ['within what is left', '5', null],
    ['exactly what is left, in thousandths', '5.000', null],
    ['over what is left', '5.001', 'Only 5 BAG of Sugar can go back on this bill.'],
  ])('a return of %s', (_, quantity, text) => {
    const left = leftToReturn(lines, [note({ purchaseBillLineId: 'l1', quantity: '5' })]);
    expect(overReturns([{ id: 'l1', quantity }], lines, left).get('l1') ?? null).toBe(text);
  });

  it('a line sent back in full says nothing is left, named by its number when it has no description', () => {
    const left = leftToReturn(lines, [note({ purchaseBillLineId: 'l2', quantity: '2.5' })]);
    expect(overReturns([{ id: 'l2', quantity: '1' }], lines, left).get('l2')).toBe('Nothing of Item 2 is left to go back on this bill.');
  });
});

describe('making the drafts', () => {
  it('stops at the first failure and reports what was made', async () => {
    const made: string[] = [];
    let n = 0;
    const r = await makeDrafts([{ id: 'a', quantity: '1' }, { id: 'b', quantity: '1' }, { id: 'c', quantity: '1' }],
      async () => { n += 1; if (n === 2) throw new Error('Only 1 of Oil can go back'); return note({ id: `n${n}` }); },
      (p) => made.push(p.id));
    expect(made).toEqual(['a']);
    expect(r.made).toBe(1);
    expect(draftsErrorText(r.made, 3, (r.error as Error).message)).toBe('1 of 3 drafts made. Only 1 of Oil can go back');
    expect(draftsErrorText(0, 3, 'No')).toBe('No');
  });

  it('the body carries the date and the serials only when there are some', () => {
    expect(noteBody('b1', { id: 'l1', quantity: '2' }, '  Damaged ', '', [])).toEqual({ originalPurchaseBillId: 'b1', purchaseBillLineId: 'l1', quantity: '2', reason: 'Damaged' });
    expect(noteBody('b1', { id: 'l1', quantity: '2' }, 'Damaged', '2026-12-17', ['S1', 'S2'])).toMatchObject({ debitNoteDate: '2026-12-17', serialNumbers: ['S1', 'S2'] });
  });
});
