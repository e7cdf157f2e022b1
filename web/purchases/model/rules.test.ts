// The tables and small rules of a purchase: reverse charge by date, scrap, input credit, weight
// pricing, distributors' schemes and tyre codes, units.
import { describe, expect, it } from 'vitest';
import { rcmCategoriesOn, scrapRcmCategory, suggestsScrapRcm } from './rcm';
import { itcChoiceFields, itcNoteText, itcStatus } from './itc';
import { jewelLineCost, jewelLineSummary } from './jewel';
import { dotBatchNo, dotMadeOn, freeFromScheme, landedUnitCost, parseCashDiscount, parseScheme, serialDetails } from './distributor';
import { convertQty, pieceCount, stockQtyText, unitChoice, unitChoiceValid, unitFields, unitsOf } from './units';
import { fillFromPick, isBlankLine, itemPurchaseDefaults, newPurchaseLine, paiseToRupeeInput } from './lineForm';
import { cashOverLimit, purchaseTaxHeads, stagePill } from './bill';

const codes = (day: string) => rcmCategoriesOn(day).map((c) => c.code);

describe('reverse charge', () => {
  it('offers each category from the day it came into force', () => {
    expect(codes('2024-10-09')).not.toContain('METAL_SCRAP');
    expect(codes('2024-10-10')).toContain('METAL_SCRAP');
    expect(codes('2026-10-31')).not.toContain('SCRAP_NEW');
    expect(codes('2026-11-01').slice(-3)).toEqual(['METAL_SCRAP', 'GOVT_SALE', 'SCRAP_NEW']);
    expect(codes('2017-06-30')).toEqual([]);
  });

  it.each([
    ['7204', '2024-10-09', null], ['7204', '2024-10-10', 'METAL_SCRAP'], ['7404', '2024-10-10', 'METAL_SCRAP'], ['8112', '2025-01-01', 'METAL_SCRAP'],
    ['8201', '2025-01-01', null], ['3915', '2026-10-31', null], ['39159090', '2026-11-01', 'SCRAP_NEW'], ['1518', '2027-01-01', 'SCRAP_NEW'],
    ['720', '2025-01-01', null], ['4707', '2027-01-01', null], ['72a4', '2025-01-01', null],
  ])('HSN %s on %s gives %s', (hsn, day, code) => {
    expect(scrapRcmCategory(hsn, day)).toBe(code);
  });

  it('suggests reverse charge only for a seller without a GSTIN', () => {
    expect(suggestsScrapRcm('', '7404', '2024-10-10')).toBe(true);
    expect(suggestsScrapRcm(' 24AAACS1234F1Z5', '7404', '2024-10-10')).toBe(false);
    expect(suggestsScrapRcm('', '7404', '2024-10-09')).toBe(false);
  });
});

describe('input credit', () => {
  it.each([
    ['the default sends nothing', '', 'owner', false, {}],
    ['claimed anyway', 'ALLOW', '17(5)(a)', false, { itcDecision: 'ALLOW' }],
    ['blocked with its clause', 'BLOCK', '17(5)(h)', false, { itcDecision: 'BLOCK', itcClause: '17(5)(h)' }],
    ['nothing under reverse charge', 'BLOCK', '17(5)(h)', true, {}],
  ] as const)('%s', (_w, choice, clause, rcm, sent) => {
    expect(itcChoiceFields(choice, clause, rcm)).toEqual(sent);
  });

  it.each([
    [{ inputGstPaise: 0, vendorGstin: '24X' }, 'none', ''],
    [{ inputGstPaise: 1800, vendorGstin: '24X' }, 'eligible', 'Input credit ₹18.00: eligible, subject to your CA'],
    [{ inputGstPaise: 1800, vendorGstin: '' }, 'no_gstin', '₹18.00 GST is not claimable: the supplier has no GSTIN'],
    [{ inputGstPaise: 1800, vendorGstin: '24X', itcBlockedClause: '17(5)(g)' }, 'blocked', '₹18.00 GST is not claimed: Credit blocked by law (s.17(5)) · 17(5)(g)'],
    [{ inputGstPaise: 1800, itcBlockedClause: 'owner' }, 'blocked', '₹18.00 GST is not claimed: You marked this credit as not claimable'],
  ])('%o is %s', (bill, status, note) => {
    const fill = (t: string, ...v: unknown[]) => t.replace(/\{(\d)\}/g, (_, i: string) => String(v[Number(i)]));
    expect(itcStatus(bill)).toBe(status);
    expect(itcNoteText(bill, (p) => `₹${(p / 100).toFixed(2)}`, (t) => t, fill)).toBe(note);
  });
});

describe('jewellery by weight', () => {
  it.each([
    ['10.250 g at 6,123.45 with making 500', { netWt: '10.250', ratePerGram: '6123.45', makingRs: '500' }, '63265.36'],
    ['half a paisa rounds up', { netWt: '0.001', ratePerGram: '5.00' }, '0.01'],
    ['under half a paisa does not', { netWt: '0.001', ratePerGram: '4.99' }, '0.00'],
    ['a weight of 0', { netWt: '0', ratePerGram: '6000' }, null],
    ['no rate', { netWt: '2' }, null],
    ['making that does not read', { netWt: '2', ratePerGram: '10', makingRs: 'abc' }, null],
    ['a weight past 5 digits', { netWt: '123456', ratePerGram: '10' }, null],
  ])('%s', (_w, fields, cost) => {
    expect(jewelLineCost(fields)).toBe(cost);
  });

  it('notes the parts present in English', () => {
    const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
    expect(jewelLineSummary({ metal: 'GOLD', purity: '22K', netWt: '10.250', ratePerGram: '6123.45', makingRs: '500' }, money))
      .toBe('Gold 22K · Net 10.250g · Rate ₹6123.45/g · Making ₹500.00');
    expect(jewelLineSummary({ metal: 'Copper' }, money)).toBe('Copper');
    expect(jewelLineSummary({}, money)).toBe('');
  });
});

describe("a distributor's line", () => {
  it.each([['10+1', '25', '2'], ['10 + 1', '9', ''], ['10+1', '10', '1'], ['0+1', '25', ''], ['10+', '25', ''], ['5+2', '12.5', '4']])(
    'scheme %s on %s gives %s free', (scheme, q, free) => {
      expect(freeFromScheme(q, scheme)).toBe(free);
    });

  it('reads a scheme of two numbers above 0', () => {
    expect(parseScheme('12+2')).toEqual({ buy: 12, free: 2 });
    expect(parseScheme('1234567+1')).toBeNull();
  });

  it('spreads the value less the discounts over paid and free units', () => {
    expect(landedUnitCost({ quantity: '10', free: 2000, unitCostPaise: 10000, discountBps: 1000, discountPaise: 0 })).toBe(7500);
    expect(landedUnitCost({ quantity: '1', free: 0, unitCostPaise: 100, discountBps: 0, discountPaise: 200 })).toBeNull();
    expect(landedUnitCost({ quantity: '0', free: 0, unitCostPaise: 100, discountBps: 0, discountPaise: 0 })).toBeNull();
  });

  it.each([['2', 200], ['20', 2000], ['20.01', null], ['2.5', 250], ['-1', null], ['', null]])('cash discount %s is %s', (text, bps) => {
    expect(parseCashDiscount(text)).toBe(bps);
  });

  it.each([
    ['2824', '2024-07-08'], ['DOT 28/24', '2024-07-08'], ['0125', '2025-01-01'], ['5325', '2025-12-31'], ['5424', null], ['0024', null], ['282', null],
  ])('DOT %s was made on %s', (code, day) => {
    expect(dotMadeOn(code)).toBe(day);
  });

  it('names the batch after the DOT digits', () => {
    expect(dotBatchNo('dot 28/24')).toBe('DOT2824');
  });

  it('keeps only the serials with extras, trimmed and upper-cased', () => {
    expect(serialDetails(['A1', 'A2', 'A3'], { A1: { engineNo: ' e12 ', colour: '' }, A2: { colour: '  ' } }))
      .toEqual([{ serialNo: 'A1', engineNo: 'E12' }]);
  });
});

describe('buying units', () => {
  const item = { unit: 'pcs', unitRates: [{ unit: 'box', factor: '12' }, { unit: 'PCS', factor: '1' }, { unit: 'CASE', factor: '0' }, { unit: 'BOX', factor: '10' }] };
  it('lists the base unit, then each other unit that reads, once', () => {
    expect(unitsOf(item)).toEqual([{ unit: 'PCS', factor: '1' }, { unit: 'BOX', factor: '12' }]);
    expect(unitsOf(null)).toEqual([{ unit: 'PCS', factor: '1' }]);
  });

  it('a line of 2 BOX (1 = 12 PCS) goes into stock as 24 PCS and sends the box', () => {
    const choice = unitChoice(unitsOf(item), 'BOX');
    expect(stockQtyText('2', choice, 'PCS')).toBe('24 PCS');
    expect(unitFields(choice)).toEqual({ unit: 'BOX', unitFactor: '12' });
    expect(unitChoice(unitsOf(item), 'PCS')).toBeNull();
  });

  it.each([
    ['1.5', '2', '3'], ['0.001', '0.5', '0.001'], ['0.001', '0.4', '0'], ['1', '1.000001', '1'], ['x', '2', null], ['1', '1234567890', null],
  ])('%s × %s is %s', (q, f, out) => {
    expect(convertQty(q, f)).toBe(out);
  });

  it('counts whole pieces only', () => {
    expect(pieceCount('2', '12')).toBe(24);
    expect(pieceCount('1.5')).toBeNull();
  });

  it.each([
    [null, true], [{ unit: 'BOX', factor: '12' }, true], [{ unit: '', factor: '12' }, false], [{ unit: 'X'.repeat(21), factor: '2' }, false],
    [{ unit: 'BOX', factor: '0' }, false], [{ unit: 'BOX', factor: '1.1234567' }, false],
  ])('%o is a valid choice: %s', (choice, ok) => {
    expect(unitChoiceValid(choice)).toBe(ok);
  });
});

describe('a line from an item', () => {
  it("fills the item's HSN and price, and a later pick replaces only what the last pick filled", () => {
    expect(itemPurchaseDefaults({ hsnCode: '1006 30', purchasePricePaise: 12050 })).toEqual({ hsnCode: '100630', unitCost: '120.50' });
    expect(itemPurchaseDefaults({})).toEqual({ hsnCode: '', unitCost: '' });
    const first = fillFromPick({ hsnCode: '', unitCost: '99', filled: undefined }, { hsnCode: '1006', unitCost: '120.00' });
    expect(first).toEqual({ changes: { hsnCode: '1006' }, filled: { hsnCode: '1006' } });
    const again = fillFromPick({ hsnCode: '1006', unitCost: '99', filled: first.filled }, { hsnCode: '2106', unitCost: '130.00' });
    expect(again.changes).toEqual({ hsnCode: '2106' });
  });

  it('never reuses a key, and a line left as it was made is blank', () => {
    const a = newPurchaseLine();
    const b = newPurchaseLine({ description: 'Rice' });
    expect(b.key).toBe(a.key + 1);
    expect([isBlankLine(a), isBlankLine(b), isBlankLine({ ...a, quantity: '2' })]).toEqual([true, false, false]);
  });

  it.each([[1250, '12.50'], [1200, '12'], [5, '0.05'], [0, '0']])('%s paise shows as %s', (p, text) => {
    expect(paiseToRupeeInput(p)).toBe(text);
  });
});

describe('a saved bill', () => {
  it.each([
    [{ stage: 'NEEDS_VENDOR', payablePaise: 500 }, { label: 'Needs vendor', tone: 'warning' }],
    [{ stage: 'NEEDS_VENDOR', payablePaise: 0 }, null],
    [{ stage: 'NEEDS_ITEM', payablePaise: 1, paymentStatus: 'PAID' }, null],
    [{ stage: 'DRAFT', payablePaise: 0 }, { label: 'Draft', tone: 'neutral' }],
    [{ stage: 'PAID', payablePaise: 0 }, null],
    [{ stage: 'SOMETHING_NEW', payablePaise: 5 }, null],
  ])('%o shows %o', (bill, pill) => {
    expect(stagePill(bill)).toEqual(pill);
  });

  it.each([
    ['another state', { gstin: '27AAACS1234F1Z5' }, '24', { intraState: false, cgstPaise: 0, sgstPaise: 0, igstPaise: 1801 }],
    ['the same state', { gstin: '24AAACS1234F1Z5' }, '24', { intraState: true, cgstPaise: 901, sgstPaise: 900, igstPaise: 0 }],
    ['no GSTIN, state saved on the supplier', { stateCode: '27' }, '24', { intraState: false, cgstPaise: 0, sgstPaise: 0, igstPaise: 1801 }],
    ['nothing known of the supplier', {}, '24', { intraState: true, cgstPaise: 901, sgstPaise: 900, igstPaise: 0 }],
  ])('GST from %s', (_w, supplier, shop, heads) => {
    expect(purchaseTaxHeads(1801, supplier, shop)).toEqual(heads);
  });

  it('warns of cash above ₹10,000 a day, ₹35,000 for a transporter', () => {
    expect([cashOverLimit(0, 1_000_000), cashOverLimit(0, 1_000_001), cashOverLimit(0, 3_000_000, true), cashOverLimit(0, 3_500_001, true)])
      .toEqual([false, true, false, true]);
  });
});
