import { describe, expect, it } from 'vitest';
import { cleanCode, composeFormat, editorView, invoiceSeriesOf, largestNumberThatFits, nextFiscalYear, parseFormat, type NumberingSeries } from './format';

// 10 December 2026, India time: financial year 2026-27.
const NOW = Date.parse('2026-12-10T06:00:00.000Z');
const series = (over: Partial<NumberingSeries> = {}): NumberingSeries => ({
  documentType: 'invoice', fiscalYear: '2026-27', series: 'INV', numberFormat: 'KR/{FY}/{N:3}', nextNumber: 1, ...over,
});

describe('formats and their parts', () => {
  it.each([
    ['{SERIES}/{FY}/{N:4}', { code: 'INV', year: '{FY}', sep: '/', digits: 4 }],
    ['KR-{YYYY}-{N:2}', { code: 'KR', year: '{YYYY}', sep: '-', digits: 2 }],
    ['{FYSHORT}/{N:9}', { code: '', year: '{FYSHORT}', sep: '/', digits: 9 }],
    ['{N:1}', { code: '', year: '', sep: '/', digits: 1 }],
    ['INV-{FY}/{N:3}', null],
    ['KR/{FY}', null],
    ['KR/2026-27/{N:3}', null],
    ['KR/{FY}/{N}', null],
  ])('%s reads back as %o', (format, parts) => {
    expect(parseFormat(format, 'INV')).toEqual(parts);
    if (parts && !format.includes('{SERIES}')) expect(composeFormat(parts as never)).toBe(format);
  });

  it('composes the non-empty parts with the separator; a typed code keeps upper-case letters and digits, at most 8', () => {
    expect(composeFormat({ code: ' KR ', year: '{FYSHORT}', sep: '/', digits: 3 })).toBe('KR/{FYSHORT}/{N:3}');
    expect(composeFormat({ code: '', year: '', sep: '-', digits: 5 })).toBe('{N:5}');
    expect(cleanCode('kr 1')).toBe('KR1');
    expect(cleanCode('abcdefghij-9')).toBe('ABCDEFGH');
  });

  it('finds the largest number that fits and the next financial year', () => {
    expect(largestNumberThatFits('KR/{FY}/{N:3}', '2026-27', 16, 'INV')).toBe(99999);
    expect(largestNumberThatFits('{N:1}', '2026-27', 16, 'INV')).toBe(9999999);
    expect(largestNumberThatFits('LONGCODE/{FY}/{N:1}', '2026-27', 16, 'INV')).toBe(0);
    expect(nextFiscalYear('2026-27')).toBe('2027-28');
    expect(nextFiscalYear('2099-00')).toBe('2100-01');
  });
});

describe('the editor view', () => {
  const view = (over: Partial<Parameters<typeof editorView>[0]> = {}) => editorView({
    series: series(), maxLength: 16, highWaterMark: 0, parts: parseFormat('KR/{FY}/{N:3}', 'INV'), ownFormat: '', nextText: '', now: NOW, ...over,
  });

  it('a fitting format says how far it lasts, with Indian grouping, and is unchanged until something is typed', () => {
    const v = view();
    expect(v.preview).toBe('KR/2026-27/001');
    expect(v.message).toBe('14 characters. This format lasts up to bill 99,999 this year.');
    expect([v.bad, v.changed, v.canSave]).toEqual([false, false, false]);
    const typed = view({ nextText: '40' });
    expect([typed.canSave, typed.update]).toEqual([true, { documentType: 'invoice', fiscalYear: '2026-27', series: 'INV', nextNumber: 40 }]);
    // A blank or zero box leaves the number as it was.
    expect(view({ nextText: '0' }).changed).toBe(false);
  });

  it.each([
    ['an own format without a number part', { parts: null, ownFormat: 'KR/{FY}' }, 'Only letters, numbers, - and / are allowed, and it needs a number part.'],
    ['a space in an own format', { parts: null, ownFormat: 'K R/{N:2}' }, 'Only letters, numbers, - and / are allowed, and it needs a number part.'],
    ['a format past 16 characters', { parts: { code: 'SHOPKR12', year: '{FY}', sep: '/', digits: 4 } }, 'That is 21 characters — GST allows at most 16. Shorten your code or the year.'],
    ['a next number already used', { highWaterMark: 120, nextText: '100' }, 'Numbers up to 120 are already used this year — start at 121 or higher.'],
  ] as const)('%s is refused and cannot be saved', (_name, over, message) => {
    const v = view(over as never);
    expect([v.message, v.bad, v.canSave]).toEqual([message, true, false]);
  });

  it('once numbers of this year are issued, it works on next year: the same low numbers are allowed from 1 April', () => {
    const locked = series({ highWaterMark: 120, nextNumber: 121, nextYear: { fiscalYear: '2027-28', nextNumber: 1, numberFormat: 'KR/{FY}/{N:3}' } });
    const v = view({ series: locked, highWaterMark: 120, nextText: '100' });
    expect([v.locked, v.used, v.canSave]).toEqual([true, false, true]);
    expect(v.message).toBe('14 characters. This format lasts up to bill 99,999 in a year.');
    expect(v.update).toEqual({ documentType: 'invoice', fiscalYear: '2027-28', series: 'INV', nextNumber: 100 });
    // Without the cloud's next year: next year's label, number 1 and this format.
    const bare = view({ series: series({ locked: true }), parts: parseFormat('KR/{FYSHORT}/{N:3}', 'INV') });
    expect(bare.update).toEqual({ documentType: 'invoice', fiscalYear: '2027-28', series: 'INV', numberFormat: 'KR/{FYSHORT}/{N:3}' });
  });

  it('the standard format is recognised as composed, and a {SERIES} format is not changed by opening it', () => {
    const std = series({ numberFormat: '{SERIES}/{FY}/{N:4}', defaultFormat: '{SERIES}/{FY}/{N:4}' });
    const v = view({ series: std, parts: parseFormat(std.numberFormat, 'INV') });
    expect([v.standard, v.changed, v.preview]).toEqual([true, false, 'INV/2026-27/0001']);
  });
});

describe('the invoice series of the numbering reply', () => {
  it('takes the invoice entry, its highest number from the list, and 16 characters when no limit is given', () => {
    const entry = { documentType: 'invoice', series: 'INV', fiscalYear: '2026-27', numberFormat: 'INV/{FY}/{N:4}', nextNumber: 8, next: 'INV/2026-27/0008' };
    const got = invoiceSeriesOf({ invoiceNext: entry, series: [{ ...entry, series: 'INVD1', highWaterMark: 3 }, { ...entry, highWaterMark: 7 }] })!;
    expect([got.highWaterMark, got.maxLength, got.series.next]).toEqual([7, 16, 'INV/2026-27/0008']);
    expect(invoiceSeriesOf({ invoiceNext: 'INV', series: [] })).toBeNull();
  });
});
