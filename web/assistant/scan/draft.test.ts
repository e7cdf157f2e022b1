import { describe, expect, it } from 'vitest';
import {
  applyAnswers, applyAutofill, compareRupees, expensePrefill, findSupplier, nextQuestion, packConversion, packWord, parsePackQty,
  rowNeedsCheck, scanChecks, scanDestination, scanDraftKind, scanHeader, scanQuestions, scanRows, type ScanDraft,
} from './draft';

const line = (over: object = {}) => ({ description: ' Rice 25kg ', hsnCode: '1006.30', quantity: '12.500', unit: 'Bag', unitCostPaise: 12300,
  gstRateBps: 500, lineTotalPaise: 153750, ...over });
const draft = (over: Partial<ScanDraft> = {}): ScanDraft => ({ version: 2, documentKind: 'PURCHASE_BILL', relevance: 'BUSINESS',
  lines: [line(), line({ unitCostPaise: 12345 })], questions: [], checks: [], ...over });

describe('rows of a scanned bill', () => {
  it('shows quantities and costs without needless zeros, and HSN as digits', () => {
    const [a, b] = scanRows(draft());
    expect(a).toMatchObject({ description: 'Rice 25kg', hsnCode: '100630', quantity: '12.5', unitCost: '123', gstRate: '5', discount: '' });
    expect(b.unitCost).toBe('123.45');
    expect(rowNeedsCheck(a)).toBe(false);
  });

  it.each([
    ['a low match marks the item', { matchedProductId: 'p1', matchConfidence: 'low' }, ['item'], []],
    ['a medium match does not', { matchedProductId: 'p1', matchConfidence: 'medium' }, [], []],
    ['missing figures', { description: '', quantity: null, unitCostPaise: null, hsnCode: 'n/a', gstRateBps: null },
      ['description', 'hsnCode', 'quantity', 'unitCost', 'gstRate'], []],
    ['a discount', { discountPaise: 500 }, ['discount'], []],
    ['cloud names mapped, the rest as notes', { needsReview: ['Unit_Price', 'QTY', 'colour'] }, ['quantity', 'unitCost'], ['colour']],
  ])('%s', (_n, over, review, notes) => {
    const [r] = scanRows(draft({ lines: [line(over)] }));
    expect(r.review).toEqual(review);
    expect(r.notes).toEqual(notes);
  });

  it('reads the header, dates only when they begin as a date', () => {
    expect(scanHeader(draft({ supplier: { name: ' Shree Traders ', gstin: '24aaacs1234f1z5' }, invoiceDate: '2026-03-04T10:00', dueDate: '04/05/2026' })))
      .toMatchObject({ supplierName: 'Shree Traders', supplierGstin: '24AAACS1234F1Z5', billDate: '2026-03-04', dueDate: '' });
    expect(scanDraftKind({ draftV2: draft() })).toBe('v2');
    expect(scanDraftKind({ draftV2: { version: 1, lines: [] }, draft: { vendorName: 'x' } })).toBe('v1');
    expect(scanDraftKind({ draftV2: null, draft: null })).toBe('none');
  });
});

describe('the questions', () => {
  const asked = draft({ relevance: 'UNCLEAR', questions: [{ code: 'BILL_DATE' }, { code: 'PACK_SIZE', lineIndex: 1 }, { code: 'PACK_SIZE', lineIndex: 9 },
    { code: 'PACK_SIZE', lineIndex: 0 }, { code: 'PACK_SIZE', lineIndex: 0 }, { code: 'NEW_THING' }, { code: 'WHICH_SUPPLIER' }] });

  it('orders them, dropping unknown codes, duplicates and packs of lines that do not exist', () => {
    expect(scanQuestions(asked)).toEqual([{ code: 'WHAT_IS_THIS' }, { code: 'PACK_SIZE', lineIndex: 0 }, { code: 'PACK_SIZE', lineIndex: 1 },
      { code: 'WHICH_SUPPLIER' }, { code: 'BILL_DATE' }]);
  });

  it('a company expense skips every pack question and opens the expense form', () => {
    expect(nextQuestion(asked, { pack: {} })).toEqual({ code: 'WHAT_IS_THIS' });
    expect(nextQuestion(asked, { what: 'expense', pack: {} })).toBeNull();
    expect(scanDestination(asked, 'expense')).toBe('expense');
  });

  it('goods go through the packs; a skipped one counts as answered', () => {
    expect(nextQuestion(asked, { what: 'goods', pack: {} })).toEqual({ code: 'PACK_SIZE', lineIndex: 0 });
    expect(nextQuestion(asked, { what: 'goods', pack: { 0: null } })).toEqual({ code: 'PACK_SIZE', lineIndex: 1 });
    const done = applyAnswers({ ...asked, lines: [line({ needsReview: ['packSize'] }), line()] }, { what: 'goods', pack: { 0: '24', 1: null } });
    expect(done.relevance).toBe('BUSINESS');
    expect(done.lines![0]).toMatchObject({ packQty: '24', packUnit: 'PCS', needsReview: [] });
    expect(done.lines![1].packQty).toBeUndefined();
    expect(scanQuestions(done).map((q) => q.code)).toEqual(['WHICH_SUPPLIER', 'BILL_DATE']);
  });

  it.each([
    ['PURCHASE_BILL', undefined, 'purchaseBill'], ['EXPENSE_RECEIPT', undefined, 'expense'], ['EWAY_BILL', undefined, 'ask'],
    ['EWAY_BILL', 'goods', 'purchaseBill'], ['PURCHASE_BILL', 'skip', 'close'],
  ] as const)('%s answered %s goes to %s', (kind, what, to) => expect(scanDestination(draft({ documentKind: kind }), what)).toBe(to));
});

describe('checks, supplier, totals and packs', () => {
  it('reads rows from the message and leaves out sums when asked', () => {
    const d = draft({ checks: [{ code: 'HSN_MISSING', message: 'Rows 2, 3 and 5: no HSN' }, { code: 'HSN_MISSING', message: 'Rows 2, 3 and 5: no HSN' },
      { code: 'ROWS_DONT_ADD_UP', message: 'Sum is off' }, { code: 'X', message: '' }] });
    expect(scanChecks(d)).toEqual([{ code: 'HSN_MISSING', message: 'Rows 2, 3 and 5: no HSN', rows: [2, 3, 5] },
      { code: 'ROWS_DONT_ADD_UP', message: 'Sum is off', rows: [] }]);
    expect(scanChecks(d, true).map((c) => c.code)).toEqual(['HSN_MISSING']);
  });

  const contacts = [{ id: 'a', displayName: 'Shree Traders', gstin: '24AAACS1234F1Z5' }, { id: 'b', displayName: 'Om Stores' },
    { id: 'c', displayName: 'om  stores!' }, { id: 'd', displayName: 'Patel & Sons' }];
  it.each([
    [{ name: 'Om Stores', gstin: ' 24aaacs1234f1z5 ' }, 'a', 'gstin'],
    [{ name: 'PATEL   SONS', gstin: '' }, 'd', 'name'],
    [{ name: 'Om Stores', gstin: null }, null, null],
    [{ name: '', gstin: '27XXXXX0000X1Z1' }, null, null],
  ])('supplier of %j', (bill, id, by) => {
    const m = findSupplier(contacts, bill);
    expect(m?.contact.id ?? null).toBe(id);
    expect(m?.by ?? null).toBe(by);
  });

  it.each([[10049, 9950, 'same'], [10049, 10051, 'differs'], [10049, 10050, 'differs'], [null, 5, 'unknown']] as const)('%s vs %s: %s', (a, b, r) =>
    expect(compareRupees(a, b)).toBe(r));

  it('reads pack sizes and words', () => {
    expect([parsePackQty('12'), parsePackQty('2.125'), parsePackQty('0'), parsePackQty('1234567'), parsePackQty('1.2345'), parsePackQty('x')])
      .toEqual([12, 2.125, null, null, null, null]);
    expect(packConversion({ unit: 'box', packQty: '24', packUnit: '' })).toEqual({ unit: 'BOX', factor: 24, baseUnit: 'PCS' });
    expect(packConversion({ unit: '', packQty: '24', packUnit: '' })).toBeNull();
    expect(['Bx.', 'CTN', 'cs', 'strips', 'dz', 'bag'].map(packWord)).toEqual(['box', 'carton', 'case', 'strip', 'dozen', 'pack']);
  });

  it('prefills an expense from the taxable total, else the printed one', () => {
    expect(expensePrefill(draft({ supplier: { name: 'Cafe' }, invoiceDate: '2026-01-02', totals: { taxablePaise: 1000, totalPaise: 1180 } })))
      .toEqual({ party: 'Cafe', date: '2026-01-02', amountPaise: 1000, gstRateBps: 500, amountIsPrintedTotal: false });
    expect(expensePrefill(draft({ lines: [line(), line({ gstRateBps: 1800 })], totals: { totalPaise: 1180 } })))
      .toMatchObject({ amountPaise: 1180, gstRateBps: null, amountIsPrintedTotal: true, date: '' });
  });

  it('keeps what the user typed and replaces what a previous pick filled', () => {
    const first = applyAutofill({ unitCost: '99', hsn: '' }, { unitCost: '120', hsn: '1006' });
    expect(first).toEqual({ changes: { hsn: '1006' }, filled: { hsn: '1006' } });
    const picked = applyAutofill({ unitCost: '', hsn: '' }, { unitCost: '120', hsn: '1006' });
    const again = applyAutofill({ unitCost: '120', hsn: '1006' }, { unitCost: '130', hsn: '2106' }, picked.filled);
    expect(again.changes).toEqual({ unitCost: '130', hsn: '2106' });
  });
});
