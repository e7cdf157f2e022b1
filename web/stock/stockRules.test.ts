import { describe, expect, it } from 'vitest';
import {
  draftLines, entryBody, entryProblem, expiryMonthEnd, newLine, signedDiffText, sizeCurveProblem, splitReorder, supplierDays, transferBody, transferProblem, trimQtyText,
  type EntryProduct,
} from './stockRules';
import { expandBatchLines, sizeGrids, type CountLine } from './countLines';
import { ledgerSums } from './StockLedger';

const plain: EntryProduct = { id: 'p1', serverId: 'pr_1', name: 'Rice' };
const batch: EntryProduct = { id: 'p2', name: 'Syrup', tracksBatches: true };
const lot: EntryProduct = { id: 'p3', name: 'Cloth', tracksBatches: true, tradeFields: { lotOnly: true } };
const serial: EntryProduct = { id: 'p4', name: 'Phone', tracksSerials: true };

describe('quantity texts', () => {
  it.each([['2.500', '2.5'], ['3.0', '3'], ['12', '12'], ['0.250', '0.25'], ['-1.000', '-1']])('trimQtyText %s → %s', (a, b) => {
    expect(trimQtyText(a)).toBe(b);
  });
  it.each([['1.500', '+1.5'], ['-2', '-2'], ['0.000', null], ['', null], [null, null]])('signedDiffText %s → %s', (a, b) => {
    expect(signedDiffText(a)).toBe(b);
  });
  it('an expiry month is its last millisecond in UTC, leap years included', () => {
    expect(expiryMonthEnd('2027-02')).toBe('2027-02-28T23:59:59.999Z');
    expect(expiryMonthEnd('2028-02')).toBe('2028-02-29T23:59:59.999Z');
    expect(expiryMonthEnd('2027-12')).toBe('2027-12-31T23:59:59.999Z');
    expect(expiryMonthEnd('2027-13')).toBeNull();
    expect(expiryMonthEnd('')).toBeNull();
  });
});

describe('the stock in / out check', () => {
  const line = (p: EntryProduct, over: Partial<ReturnType<typeof newLine>> = {}) => ({ ...newLine(p), ...over });
  it.each([
    ['no lines', 'IN', '', [], 'Add the items first.'],
    ['out without a reason', 'OUT', '', [line(plain)], 'Choose why the stock is going out.'],
    ['a zero quantity', 'IN', '', [line(plain, { qty: '0.000' })], 'Check the quantity of Rice.'],
    ['four decimals', 'IN', '', [line(plain, { qty: '1.2345' })], 'Check the quantity of Rice.'],
    ['a batch without its month', 'IN', '', [line(batch, { batchNo: 'B1' })], 'Syrup needs its batch number and expiry (MM/YYYY).'],
    ['a lot needs no month', 'IN', '', [line(lot, { batchNo: 'L7' })], null],
    ['a bad MRP', 'IN', '', [line(batch, { batchNo: 'B1', expMonth: '2027-02', mrp: 'abc' })], 'Check the MRP, PTR and PTS of Syrup.'],
    ['serials short of the pieces', 'IN', '', [line(serial, { qty: '2', serials: ['A'] })], 'Choose the serial numbers for Phone — one for each piece.'],
    ['a serial item with 2.5 pieces', 'IN', '', [line(serial, { qty: '2.5', serials: ['A', 'B'] })], 'Choose the serial numbers for Phone — one for each piece.'],
    ['out of a batch item takes no batch number', 'OUT', 'DAMAGED', [line(batch)], null],
  ] as const)('%s', (_what, dir, reason, lines, want) => {
    expect(entryProblem(dir, reason, lines)).toBe(want);
  });

  it('sends the cloud id, the month end and typed prices; one godown or no project sends neither', () => {
    const body = entryBody('IN', '', [line(plain, { qty: ' 24 ' }), line(batch, { batchNo: ' B1 ', expMonth: '2027-02', mrp: '45.50' })], { godownId: null, notes: '  ' });
    expect(body).toEqual({
      direction: 'IN',
      lines: [{ productId: 'pr_1', quantity: '24' }, { productId: 'p2', quantity: '1', batchNo: 'B1', expDate: '2027-02-28T23:59:59.999Z', mrpPaise: 4550 }],
    });
    const site = entryBody('OUT', 'ISSUED_SITE', [line(plain)], { projectId: null, godownId: 'g2' });
    expect(site).toEqual({ direction: 'OUT', reason: 'ISSUED_SITE', godownId: 'g2', lines: [{ productId: 'pr_1', quantity: '1' }] });
  });
});

describe('reorder texts', () => {
  it.each([['500', 180], ['', 7], ['0', 7], ['12', 12], ['1', 1]])('supplier days %s → %s', (t, d) => expect(supplierDays(t)).toBe(d));
  it.each([
    ['S:1, s:2', true], ['S:0, M:0', true], ['Free Size = 3', false], ['S:1, M:2, L:2, XL:1', false], ['', false], ['M 2', true], ['S:1;M:1000', true],
  ])('size curve %s problem: %s', (t, bad) => expect(sizeCurveProblem(t)).toBe(bad));
});

describe('count lines', () => {
  const item = (over: Partial<CountLine> = {}): CountLine => ({ productId: 'p', name: 'Syrup', countedQty: null, ...over });
  const batches = [{ batchId: 'b2', batchNo: 'B2', expDate: '2027-06-30' }, { batchId: 'b1', batchNo: 'B1', expDate: '2027-01-31' }];
  it('an uncounted item with batches shows one line per batch, soonest expiry first', () => {
    const out = expandBatchLines([item({ batches })]);
    expect(out.map((l) => l.batchId)).toEqual(['b1', 'b2']);
  });
  it('once the item line is counted it stays, followed only by its existing batch lines', () => {
    const own = item({ batchId: 'b2', batchNo: 'B2', countedQty: '3' });
    const out = expandBatchLines([item({ batches, countedQty: '5' }), own]);
    expect(out.map((l) => [l.batchId ?? null, l.countedQty])).toEqual([[null, '5'], ['b2', '3']]);
  });
  it('a batch line whose item line is missing comes last', () => {
    const out = expandBatchLines([item({ productId: 'q', batchId: 'x' }), item({ productId: 'r', name: 'Tea' })]);
    expect(out.map((l) => l.productId)).toEqual(['r', 'q']);
  });
  it('sized and coloured lines make one grid per main item: sizes in size order with no size last, colours as first seen', () => {
    const v = (productId: string, parentProductId: string, variantSize: string | null, variantColour: string | null, parentName?: string) =>
      item({ productId, parentProductId, variantSize, variantColour, parentName: parentName ?? null, name: `${parentProductId} ${variantSize ?? ''}` });
    const { blocks, plain } = sizeGrids([
      v('k1', 'kurta', 'XL', 'Red', 'Kurta'), v('k2', 'kurta', 'M', 'Blue', 'Kurta'), v('k3', 'kurta', null, 'Red', 'Kurta'), v('k4', 'kurta', 'M', 'Red', 'Kurta'),
      v('a1', 'apron', 'S', null), item({ productId: 'rice', name: 'Rice' }), item({ productId: 'x', parentProductId: 'kurta', name: 'Kurta plain' }),
    ]);
    expect(blocks.map((b) => b.title)).toEqual(['apron S', 'Kurta']);
    const kurta = blocks[1]!;
    expect(kurta.sizes).toEqual(['M', 'XL', '']);
    expect(kurta.rows.map((r) => [r.colour, r.cells.map((c) => c?.productId ?? null)])).toEqual([
      ['Red', ['k4', 'k1', 'k3']], ['Blue', ['k2', null, null]],
    ]);
    expect(plain.map((l) => l.productId)).toEqual(['rice', 'x']);
  });
});

it('the stock record adds movements up by kind', () => {
  const m = (type: string, quantityDelta: string) => ({ id: type + quantityDelta, type, quantityDelta, movementDate: null, balanceAfter: null, notes: null });
  expect(ledgerSums([m('STOCK_IN', '24'), m('SALE', '-3'), m('ADJUSTMENT', '-1'), m('SALE', '1.5')])).toEqual({ in: '25.5', out: '3', correction: '−1' });
  expect(ledgerSums([m('ADJUSTMENT', '2.25')]).correction).toBe('+2.25');
});

describe('the reorder plan split', () => {
  const sup = { name: 'Sharma Traders' };
  const item = (productId: string, supplier: { name: string } | null, suggested = '12') =>
    ({ productId, name: productId, supplier, onHand: '2', avgDaily: '1', packSize: null, packs: null, suggested });
  const size = (productId: string, supplier: { name: string } | null, suggested = '3') => ({ productId, name: productId, size: productId, supplier, onHand: '0', suggested });
  const article = (articleId: string, suggested: string, sizes: ReturnType<typeof size>[]) =>
    ({ articleId, name: articleId, onHand: '0', level: '10', sizeCurve: null, suggested, sizes });

  it('orders the items and article sizes with a supplier, and names the rest', () => {
    const s = splitReorder([item('oil', sup), item('soap', null)], [
      article('kurta', '6', [size('kurta-s', sup), size('kurta-m', null)]),
      article('shirt', '4', [size('shirt-m', null)]),
      article('saree', '0', [size('saree-f', sup)]),
    ]);
    expect(s.orderItems.map((i) => i.productId)).toEqual(['oil']);
    expect(s.toOrder.map((a) => a.articleId)).toEqual(['kurta']);
    expect(s.noSupplier).toEqual(['soap', 'shirt']);
    expect(s.lines).toEqual([{ productId: 'oil', suggested: '12' }, { productId: 'kurta-s', suggested: '3' }]);
  });

  it.each([
    ['every line as suggested', new Set<string>(), {}, [{ productId: 'a', quantity: '12' }, { productId: 'b', quantity: '2.5' }]],
    ['an unticked line left out', new Set(['a']), {}, [{ productId: 'b', quantity: '2.5' }]],
    ['an edited quantity of 0 left out', new Set<string>(), { a: '0' }, [{ productId: 'b', quantity: '2.5' }]],
    ['an edited quantity that is not a number left out', new Set<string>(), { b: '2 kg' }, [{ productId: 'a', quantity: '12' }]],
    ['an edited quantity sent trimmed', new Set<string>(), { a: ' 20 ' }, [{ productId: 'a', quantity: '20' }, { productId: 'b', quantity: '2.5' }]],
  ])('draft lines: %s', (_name, off, edited, want) => {
    expect(draftLines([{ productId: 'a', suggested: '12.000' }, { productId: 'b', suggested: '2.500' }], off, edited)).toEqual(want);
  });
});

describe('moving stock between godowns', () => {
  const rice = { id: 'p1', serverId: 'pr_rice', name: 'Rice' } as EntryProduct;
  it.each([
    [[], 'a', 'b', 'Add the items first.'],
    [[{ product: rice, qty: '1' }], 'a', 'a', 'Choose two different godowns.'],
    [[{ product: rice, qty: '1' }], 'a', null, 'Choose two different godowns.'],
    [[{ product: rice, qty: '0' }], 'a', 'b', 'Check the quantity of Rice.'],
    [[{ product: rice, qty: '1.2345' }], 'a', 'b', 'Check the quantity of Rice.'],
    [[{ product: rice, qty: ' 2.5 ' }], 'a', 'b', null],
  ])('%j from %s to %s: %s', (lines, from, to, want) => expect(transferProblem(from, to, lines)).toBe(want));

  it('sends the cloud\'s id of each item, the trimmed quantity and a note only when typed', () => {
    expect(transferBody('a', 'b', [{ product: rice, qty: ' 2.5 ' }], '  ')).toEqual({ fromGodownId: 'a', toGodownId: 'b', lines: [{ productId: 'pr_rice', quantity: '2.5' }] });
    expect(transferBody('a', 'b', [{ product: rice, qty: '1' }], ' shelf 3 ').notes).toBe('shelf 3');
  });
});
