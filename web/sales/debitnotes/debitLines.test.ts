import { describe, expect, it } from 'vitest';
import { debitLinesFromInputs, debitNoteBody, formOfNote, type DebitLineInput } from './debitLines';

const input = (extra: string, quantity = '', description = ''): DebitLineInput => ({ extra, quantity, description });

describe('the lines of a debit note', () => {
  it.each([
    ['an extra of 12.3 with no quantity sends no quantity key', input('12.3'), { originalInvoiceLineId: 'ln', additionalUnitPricePaise: 1230 }],
    ['a typed quantity and description are sent trimmed', input(' 5 ', ' 1.5 ', '  Freight  '),
      { originalInvoiceLineId: 'ln', additionalUnitPricePaise: 500, quantity: '1.5', description: 'Freight' }],
  ])('%s', (_, typed, sent) => {
    expect(debitLinesFromInputs({ ln: typed })).toEqual({ lines: [sent], invalid: [] });
  });

  it.each([
    ['an extra of 0', input('0')],
    ['an extra with three decimals', input('12.345')],
    ['a negative extra', input('-4')],
    ['a quantity of 0', input('5', '0')],
    ['a quantity that is not a number', input('5', 'two')],
  ])('%s makes the line invalid', (_, typed) => {
    expect(debitLinesFromInputs({ ln: typed })).toEqual({ lines: [], invalid: ['ln'] });
  });

  it('leaves out a line with only a quantity, and cuts a description at 500 characters', () => {
    const out = debitLinesFromInputs({ a: input('', '3'), b: input('1', '', 'x'.repeat(600)) });
    expect(out.invalid).toEqual([]);
    expect(out.lines.map((l) => l.originalInvoiceLineId)).toEqual(['b']);
    expect(out.lines[0].description).toHaveLength(500);
  });

  it('sends the bill only for a new note and leaves out an empty date and remark', () => {
    const lines = [{ originalInvoiceLineId: 'ln', additionalUnitPricePaise: 100 }];
    expect(debitNoteBody({ reason: ' Rate billed short ', date: '', notes: '  ', inputs: {} }, lines, 'in_1'))
      .toEqual({ reason: 'Rate billed short', lines, originalInvoiceId: 'in_1' });
    expect(debitNoteBody({ reason: 'x', date: '2026-12-01', notes: ' Late freight ', inputs: {} }, lines, null))
      .toEqual({ reason: 'x', lines, debitNoteDate: '2026-12-01', notes: 'Late freight' });
  });

  it('reads a saved note back into the form, the billed quantity left blank', () => {
    const form = formOfNote({
      id: 'n', status: 'DRAFT', debitNoteNumber: null, reason: 'Rate billed short', debitNoteDate: '2026-12-01T10:00:00Z', notes: null,
      lines: [
        { originalInvoiceLineId: 'a', additionalUnitPricePaise: 1230, quantity: '2', quantityTyped: false, description: null },
        { originalInvoiceLineId: 'b', additionalUnitPricePaise: 50, quantity: '1.5', quantityTyped: true, description: 'Packing' },
      ],
    });
    expect(form).toEqual({
      reason: 'Rate billed short', date: '2026-12-01', notes: '',
      inputs: { a: { extra: '12.30', quantity: '', description: '' }, b: { extra: '0.50', quantity: '1.5', description: 'Packing' } },
    });
  });
});
