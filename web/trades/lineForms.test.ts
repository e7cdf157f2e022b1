import { describe, expect, it } from 'vitest';
import { linesToRows, rowsToLines, rupeesInput, totalHint, withoutTradeFields, type FormRow } from './lineForms';
import { lineTradeDefaults, markWarrantyEdited } from './lineDefaults';
import { areaLineText, boxesForArea, coverageShortfall, rxHistoryOf, rxText, sameRx, unitWord, updateRxHistory } from './fieldRules';

const row = (over: Partial<FormRow>): FormRow => ({ key: 1, productId: 'p1', name: 'Tile', quantity: '1', ...over });

describe('line rows to document lines and back', () => {
  it('bad quantities, rates and discounts go into invalid; blank rows are neither', () => {
    const { lines, invalid } = rowsToLines([
      row({ key: 1, quantity: '0' }), row({ key: 2, quantity: '1.2345' }), row({ key: 3, productId: null }),
      row({ key: 4, rate: '12.345' }), row({ key: 5, discountPct: '101' }), row({ key: 6, discount: 'x' }), row({ key: 7, quantity: ' 2 ' }),
    ], true);
    expect(invalid).toEqual([1, 2, 4, 5, 6]);
    expect(lines).toEqual([{ productId: 'p1', quantity: '2', priceIncludesTax: false }]);
  });

  it('a priced row keeps its rate, discounts, description cut to 500 and its trade fields; a service never sends them', () => {
    const { lines } = rowsToLines([
      row({ rate: '125.50', inclusive: true, discountPct: '12.5', discount: '10', description: ` ${'d'.repeat(600)} `, tradeFields: { areaSqft: '120' } }),
      row({ key: 2, productId: 's1', service: true, tradeFields: { staff: 'Ravi' } }),
      row({ key: 3, tradeFields: {} }),
    ], true);
    expect(lines[0]).toEqual({ productId: 'p1', quantity: '1', unitPricePaise: 12550, priceIncludesTax: true, discountBps: 1250, discountPaise: 1000,
      description: 'd'.repeat(500), tradeFields: { areaSqft: '120' } });
    expect(lines[1]).toEqual({ serviceItemId: 's1', quantity: '1', priceIncludesTax: false });
    expect(lines[2].tradeFields).toBeUndefined();
  });

  it('an unpriced form (a challan) sends quantity and item only, even with a rate typed', () => {
    expect(rowsToLines([row({ rate: '99', discount: 'junk' })], false)).toEqual({ lines: [{ productId: 'p1', quantity: '1' }], invalid: [] });
  });

  it('saved lines become rows; empty discounts stay empty', () => {
    const rows = linesToRows([
      { productId: 'p1', quantity: '2', unitPricePaise: 10000, priceIncludesTax: true, inclusivePricePaise: 11800, discountBps: 0, discountPaise: 0, tradeFields: { areaSqft: '60' } },
      { serviceItemId: 's1', quantity: '1', unitPricePaise: 5, discountBps: 1250, flatDiscountPaise: 1205, discountPaise: 9, sourceName: 'Fitting' },
      { quantity: '1' },
    ], (id) => (id === 'p1' ? 'Tile 2x2' : null), 7);
    expect(rows).toEqual([
      { key: 7, productId: 'p1', service: false, name: 'Tile 2x2', quantity: '2', rate: '118.00', inclusive: true, discount: '', discountPct: '', tradeFields: { areaSqft: '60' } },
      { key: 8, productId: 's1', service: true, name: 'Fitting', quantity: '1', rate: '0.05', inclusive: false, discount: '12.05', discountPct: '12.50' },
    ]);
    expect(linesToRows([{ productId: 'zz', quantity: '1' }], () => null)[0].name).toBe('Item');
  });

  it('rupees for a form box and the lines without trade fields', () => {
    expect([rupeesInput(-1), rupeesInput(2.5), rupeesInput(0), rupeesInput(5), rupeesInput(1205), rupeesInput(null)]).toEqual(['', '', '0.00', '0.05', '12.05', '']);
    expect(withoutTradeFields([{ productId: 'p', quantity: '1', tradeFields: { a: 1 } }])).toEqual([{ productId: 'p', quantity: '1' }]);
  });

  it('the total hint', () => {
    expect(totalHint({ customer: true, lines: 1, failed: 'No GST rate' })).toBe('This bill cannot be totalled yet: No GST rate');
    expect(totalHint({ customer: false, lines: 2 })).toMatch(/^Pick the customer/);
    expect(totalHint({ customer: true, lines: 0 })).toBe('Add an item to see the total.');
    expect(totalHint({ customer: false, lines: 0 })).toBe('Choose a customer and add an item to see the total.');
  });
});

describe('tiles by area', () => {
  it('boxes with wastage, and the shortfall of too few boxes', () => {
    expect(boxesForArea(100, 15.5, 10)).toBe(8);
    expect(boxesForArea(31, 15.5)).toBe(2);
    expect(boxesForArea('120', '15.5', '0')).toBe(8);
    expect([boxesForArea(0, 15.5), boxesForArea(10, 0), boxesForArea('x', 1)]).toEqual([null, null, null]);
    expect(boxesForArea(1, 15.5, 150)).toBe(1);
    expect(coverageShortfall(100, 15.5, 7, 10)).toEqual({ covers: '108.5', needs: '110' });
    expect(coverageShortfall(100, 15.5, 8, 10)).toBeNull();
  });

  it('the printed area line and unit words', () => {
    const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
    expect(areaLineText(4, 'BOX', 15.5, 93000, money)).toBe('4 boxes x 15.5 sq ft = 62 sq ft @ ₹60.00 / sq ft');
    expect(areaLineText(1, '', '15.5', 1000, money)).toBe('1 box x 15.5 sq ft = 15.5 sq ft @ ₹0.65 / sq ft');
    expect(areaLineText(2, 'pkt', 10, 0, money)).toBe('2 pkt x 10 sq ft = 20 sq ft');
    expect([areaLineText(2, 'SQF', 10, 100, money), areaLineText(0, 'BOX', 10, 1, money)]).toEqual([null, null]);
    expect([unitWord('mtr'), unitWord('SQF'), unitWord('BOX')]).toEqual(['metre', 'sq ft', null]);
  });
});

describe('eye prescriptions', () => {
  const rx = (sph: string) => ({ rxRightSph: sph, rxRightAxis: 90, rxDate: '2026-01-01' });

  it('texts of one eye and sameness', () => {
    expect(rxText({ rxRightSph: '-1.25', rxRightAxis: 90, rxRightAdd: '+2' }, 'Right')).toBe('-1.25 / - x 90 add +2');
    expect(rxText({ rxRightSph: '-1.25' }, 'Left')).toBe('');
    expect(sameRx({ rxRightSph: ' -1 ', other: 1 }, { rxRightSph: '-1' })).toBe(true);
    expect(sameRx({ rxRightSph: '-1' }, { rxRightSph: '-1', rxLeftSph: '1' })).toBe(false);
  });

  it('no change when the same; the replaced one goes first; ten kept; a broken history counts as empty', () => {
    expect(updateRxHistory(rx('-1'), rx('-1'), '2026-02-01')).toBeNull();
    let fields: Record<string, unknown> = { village: 'Kheda', rxHistory: 'not json', ...rx('-1') };
    for (let i = 2; i <= 12; i++) fields = updateRxHistory(fields, rx(`-${i}`), `2026-03-${String(i).padStart(2, '0')}`)!;
    expect(fields.village).toBe('Kheda');
    expect(fields.rxRightSph).toBe('-12');
    const h = rxHistoryOf(fields);
    expect(h).toHaveLength(10);
    expect(h[0]).toEqual({ rx: rx('-11'), replacedOn: '2026-03-12' });
    expect(h[9].rx.rxRightSph).toBe('-2');
    // Going back to an earlier one takes it out of the history.
    const back = updateRxHistory(fields, rx('-5'), '2026-04-01')!;
    expect(rxHistoryOf(back).map((e) => e.rx.rxRightSph)).toEqual(['-12', '-11', '-10', '-9', '-8', '-7', '-6', '-4', '-3', '-2']);
  });

  it('the history stays within 4,000 characters', () => {
    const long = { rxBy: 'D'.repeat(400), rxRightSph: '-1', rxLeftSph: '-1', rxRightCyl: '-1', rxLeftCyl: '-1', rxPd: '62', rxDate: '2026-01-01' };
    let f: Record<string, unknown> = { ...long, rxRightAxis: 0 };
    for (let i = 1; i <= 40; i++) f = updateRxHistory(f, { ...long, rxRightAxis: i }, '2026-05-05')!;
    expect(String(f.rxHistory).length).toBeLessThanOrEqual(4000);
    expect(rxHistoryOf(f).length).toBe(7);
    expect(rxHistoryOf(f)[0].rx.rxRightAxis).toBe(39);
  });
});

describe('line defaults from the item', () => {
  const on = (...keys: string[]) => (ref: string) => keys.some((k) => ref === `line.${k}`);
  it('copies what the item knows into switched-on fields the line lacks', () => {
    const item = { tradeFields: { coverSqft: ' 15.5 ', finish: 'Matt', freeServices: 0, lensType: 'single' }, autoPart: { partNo: 'bp-4471' } };
    expect(lineTradeDefaults(on('coverSqft', 'finish', 'partNo', 'freeServices'), item, '2026-01-31', { areaSqft: '120' }))
      .toEqual({ areaSqft: '120', coverSqft: '15.5', finish: 'Matt', partNo: 'BP-4471' });
    expect(lineTradeDefaults(on('finish'), { tradeFields: { finish: 'Matt, Gloss' } }, '2026-01-31', null)).toBeNull();
    const kept = { coverSqft: '12' };
    expect(lineTradeDefaults(on('coverSqft'), item, '2026-01-31', kept)).toBe(kept);
  });

  it('the warranty date follows the bill day while it is automatic; a typed date stays', () => {
    const item = { autoPart: { warrantyMonths: 6 } };
    const fresh = lineTradeDefaults(on('warrantyTill'), item, '2025-08-31', null);
    expect(fresh).toEqual({ warrantyMonths: 6, warrantyAuto: true, warrantyTill: '2026-02-28' });
    expect(lineTradeDefaults(on('warrantyTill'), item, '2025-09-01', fresh)?.warrantyTill).toBe('2026-03-01');
    const typed = markWarrantyEdited(fresh, { ...fresh, warrantyTill: '2026-06-30' });
    expect(typed?.warrantyAuto).toBe(false);
    expect(lineTradeDefaults(on('warrantyTill'), item, '2025-09-01', typed)).toBe(typed);
    expect(markWarrantyEdited(fresh, { ...fresh!, partNo: 'X' })?.warrantyAuto).toBe(true);
  });
});
