import { describe, expect, it } from 'vitest';
import {
  huidClashes, heldRateKeys, jewelFieldProblem, jewelLinePrice, jewelPriceProblem, jewelProblemText, jewelUnitPrice,
  mulDivRound, needsCustomerId, oldGoldValue, overMakingDiscCap, parseGramsToMg, priceJewelLine, purityAlias,
  rateOnBoard, reachesCashLimit, rupeesOrZero, staffLockedJewelFields, tagFieldsIntoLine, type RateBoard,
} from './ornamentPricing';

const t = (s: string) => s;
const rate = (metal: string, purity: string, ratePerGramPaise: number, rateDay = '2026-12-15') => ({ metal, purity, ratePerGramPaise, rateDay });
const board: RateBoard = {
  day: '2026-12-15',
  items: [rate('GOLD', '22K', 615_000, '2026-12-14'), rate('GOLD', '750', 500_000), rate('SILVER', '925', 9_000)],
};

describe('arithmetic', () => {
  it.each([
    [7, 1, 2, 4], [5, 1, 2, 3], [3, 1, 2, 2], [1, 1, 3, 0], [2, 1, 3, 1], [-3, 1, 2, -1], [-5, 1, 4, -1],
    // beyond 2^53 in the product: still exact
    [99_999_999, 5_000_000, 1000, 499_999_995_000],
  ])('mulDivRound(%i, %i, %i) = %i', (a, b, d, want) => expect(mulDivRound(a, b, d)).toBe(want));

  it.each([
    ['10.250', 10_250], [' 1 ', 1000], ['0.001', 1], ['99999.999', 99_999_999], [10.25, 10_250],
    ['100000', null], ['1.2345', null], ['.5', null], ['1.', null], ['-1', null], ['', null], ['1,000', null],
  ])('parseGramsToMg(%j) = %j', (text, want) => expect(parseGramsToMg(text)).toBe(want));

  it.each([
    ['', 0], [null, 0], ['1500', 150_000], ['12', 1200], ['2.5', 250], ['0.05', 5], ['123456789.99', 12_345_678_999],
    ['1234567890', null], ['1.234', null], ['abc', null], ['-1', null],
  ])('rupeesOrZero(%j) = %j', (text, want) => expect(rupeesOrZero(text)).toBe(want));
});

describe('line price', () => {
  it('prices the worked example part by part, each part rounded on its own', () => {
    expect(jewelLinePrice({
      netWt: '10.250', ratePaise: 615_000, makingMode: 'PERCENT', making: '12', wastage: '2.5', makingDisc: '10', stoneValue: '1500',
    })).toEqual({
      netMg: 10_250, ratePaise: 615_000, metalPaise: 6_303_750, makingPaise: 756_450, wastagePaise: 157_594,
      makingDiscPaise: 75_645, stonePaise: 150_000, unitPricePaise: 7_292_149,
    });
  });

  it.each([
    ['the highest rate on the least weight', { netWt: '0.001', ratePaise: 5_000_000 }, 5000],
    ['a rate above the highest', { netWt: '0.001', ratePaise: 5_000_001 }, null],
    ['a fractional rate', { netWt: '1', ratePaise: 1.5 }, null],
    ['per-gram making at the limit', { netWt: '2', ratePaise: 100, makingMode: 'PER_GRAM', making: '50000' }, 200 + 10_000_000],
    ['per-gram making above the limit', { netWt: '2', ratePaise: 100, makingMode: 'PER_GRAM', making: '50000.01' }, null],
    ['flat making, blank mode', { netWt: '1', ratePaise: 100, making: '250' }, 100 + 25_000],
    ['percent making above 100', { netWt: '1', ratePaise: 100, makingMode: 'PERCENT', making: '100.01' }, null],
    ['an unknown mode', { netWt: '1', ratePaise: 100, makingMode: 'BYWEIGHT' }, null],
    ['wastage above 100%', { netWt: '1', ratePaise: 100, wastage: '101' }, null],
  ])('%s', (_name, fields, want) => expect(jewelLinePrice(fields)?.unitPricePaise ?? null).toBe(want));

  it.each([
    [{ netWt: '' }, { key: 'netWt', why: 'missing' }, 'The net weight is empty - type it in grams, like 10.250'],
    [{ netWt: '1.2345' }, { key: 'netWt', why: 'format' }, 'The net weight must be grams with up to 3 decimals, like 10.250'],
    [{ netWt: '1', making: 'x', makingMode: 'ODD' }, { key: 'making', why: 'format' }, 'The making charge must be a number with up to 2 decimals'],
    [{ netWt: '1', makingMode: 'ODD' }, { key: 'makingMode', why: 'format' }, 'Pick how the making charge is worked out (flat, per gram or percent)'],
    [{ netWt: '1', makingMode: 'PER_GRAM', making: '50000.01' }, { key: 'making', why: 'tooBig' }, 'The making charge is too big (a percentage is at most 100)'],
    [{ netWt: '1', makingMode: 'percent', making: '101' }, { key: 'making', why: 'tooBig' }, 'The making charge is too big (a percentage is at most 100)'],
    [{ netWt: '1', stoneValue: '1.234', wastage: 'x' }, { key: 'stoneValue', why: 'format' }, 'The stone value must be rupees with up to 2 decimals'],
    [{ netWt: '1', wastage: '1.234' }, { key: 'wastage', why: 'format' }, 'The wastage must be a percentage with up to 2 decimals'],
    [{ netWt: '1', wastage: '200', makingDisc: 'x' }, { key: 'wastage', why: 'tooBig' }, 'The wastage is too big (a percentage is at most 100)'],
    [{ netWt: '1', makingDisc: 'x' }, { key: 'makingDisc', why: 'format' }, 'The discount on making must be a percentage with up to 2 decimals'],
    [{ netWt: '1', makingDisc: '100.5' }, { key: 'makingDisc', why: 'tooBig' }, 'The discount on making is too big (a percentage is at most 100)'],
  ])('the first problem of %j and its text', (fields, problem, text) => {
    const got = jewelPriceProblem(fields);
    expect(got).toEqual(problem);
    expect(jewelProblemText(got!, t)).toBe(text);
  });
});

describe('pricing a bill line from the board', () => {
  it('finds gold purities by either spelling, and no alias for silver', () => {
    expect(rateOnBoard(board, 'gold', '916')).toBe(615_000);
    expect(rateOnBoard(board, 'GOLD', ' 18k ')).toBe(500_000);
    expect(rateOnBoard({ ...board, items: [rate('SILVER', '925', 9000)] }, 'SILVER', '925')).toBe(9000);
    expect(purityAlias('SILVER', '925')).toBeNull();
    expect(purityAlias('PLATINUM', '916')).toBeNull();
    expect(rateOnBoard(board, 'PLATINUM', '950')).toBeNull();
  });

  it('takes the line own values over the product, and tells why a line does not price', () => {
    const product = { metal: 'GOLD', purity: '22K', netWt: '5', making: '100' };
    const priced = priceJewelLine(product, { netWt: '2', making: '' }, 'PCS', board, null);
    expect(priced).toMatchObject({ ok: true, metal: 'GOLD', purity: '22K', byGram: false, rateDay: '2026-12-14' });
    expect(priced?.ok && priced.price.unitPricePaise).toBe(1_230_000 + 10_000);
    expect(priceJewelLine({ purity: '22K' }, {}, 'PCS', board)).toBeNull();
    expect(priceJewelLine({ metal: 'GOLD' }, {}, 'PCS', board)).toMatchObject({ ok: false, why: 'noPurity' });
    expect(priceJewelLine({ metal: 'GOLD', purity: '24K', netWt: '1' }, {}, 'PCS', board)).toMatchObject({ ok: false, why: 'noRate' });
    expect(priceJewelLine({ metal: 'GOLD', purity: '22K' }, {}, 'PCS', null)).toMatchObject({ ok: false, why: 'noRate' });
    expect(priceJewelLine(product, { netWt: '1.2345' }, 'PCS', board)).toMatchObject({ ok: false, why: 'cannotPrice', bad: { key: 'netWt', why: 'format' } });
  });

  it('an over-high board rate is "cannotPrice" with no field to blame', () => {
    const high = { ...board, items: [rate('GOLD', '22K', 5_000_001)] };
    expect(priceJewelLine({ metal: 'GOLD', purity: '22K', netWt: '0.001' }, null, 'PCS', high)).toMatchObject({ ok: false, why: 'cannotPrice', bad: null });
  });

  it('an item sold by the gram with no net weight prices one gram and says so', () => {
    const got = priceJewelLine({ metal: 'SILVER', purity: '925' }, null, 'gms', board);
    expect(got).toMatchObject({ ok: true, byGram: true });
    expect(jewelUnitPrice({ metal: 'SILVER', purity: '925' }, 'GMS', board)).toBe(9000);
    expect(jewelUnitPrice({ metal: 'SILVER', purity: '925', netWt: '2' }, 'GMS', board)).toBe(18_000);
    expect(jewelUnitPrice({ metal: 'SILVER', purity: '925' }, 'PCS', board)).toBeNull();
  });

  it('a reopened bill keeps its issued rate while a new line takes the board rate', () => {
    const issued = [{ tradeFields: { metal: 'gold', purity: '22k ', ratePaise: 600_000 } }, { tradeFields: { metal: 'GOLD', purity: '22K' } }, {}];
    const held = heldRateKeys(issued);
    expect([...held]).toEqual(['GOLD|22K|600000']);
    const kept = priceJewelLine({ metal: 'GOLD', purity: '22K' }, { netWt: '1', ratePaise: 600_000 }, 'PCS', board, held);
    expect(kept).toMatchObject({ ok: true, rateDay: null });
    expect(kept?.ok && kept.price.ratePaise).toBe(600_000);
    const fresh = priceJewelLine({ metal: 'GOLD', purity: '22K' }, { netWt: '1', ratePaise: 590_000 }, 'PCS', board, held);
    expect(fresh?.ok && fresh.price.ratePaise).toBe(615_000);
  });
});

describe('field checks', () => {
  const gold = { metal: 'GOLD', purity: '22K' };
  it.each([
    [{ huid: 'AB12C' }, 'huid', 'A HUID is 6 letters or digits.'],
    [{ grossWt: '1.2345', netWt: 'x' }, 'grossWt', 'The gross weight must be grams with up to 3 decimals, like 10.250'],
    [{ stoneWt: 'x' }, 'stoneWt', 'The stone weight must be grams with up to 3 decimals, like 10.250'],
    [{ netWt: '0.000' }, 'netWt', 'The net weight must be more than zero'],
    [{ grossWt: '5', netWt: '6' }, 'netWt', 'The net weight cannot be more than the gross weight'],
    [{ grossWt: '10.000', stoneWt: '1.500', netWt: '8.000' }, 'netWt', 'The net weight must be the gross weight less the stone weight'],
    [{ makingMode: 'PERCENT', making: '150' }, 'making', 'The making charge is too big (a percentage is at most 100)'],
    [{ wastage: 'x' }, 'wastage', 'The wastage must be a percentage with up to 2 decimals'],
  ])('%j is refused at %s', (fields, field, text) => {
    expect(jewelFieldProblem({ ...gold, ...fields }, t)).toEqual({ key: field, text });
  });

  it.each([
    [{ grossWt: '10.000', netWt: '8.000' }],
    [{ grossWt: '10', stoneWt: '1.5', netWt: '8.5', huid: 'ab12cd' }],
    [{ makingDisc: 'x' }],
  ])('%j passes', (fields) => expect(jewelFieldProblem({ ...gold, ...fields }, t)).toBeNull());

  it('leaves lines without a metal alone', () => expect(jewelFieldProblem({ huid: 'x' }, t)).toBeNull());

  it('marks a HUID on two lines, whatever its case or trailing blank, and a HUID on more than one piece', () => {
    const got = huidClashes([
      { key: 'a', huid: 'AB12CD', qty: '1' }, { key: 'b', huid: 'ab12cd ', qty: '1' },
      { key: 'c', huid: 'ZZ99ZZ', qty: '2' }, { key: 'd', huid: 'YY11YY', qty: ' 1 ' }, { key: 'e', huid: '', qty: '3' }, { key: 'f', huid: '  ', qty: '1' },
    ]);
    expect(Object.fromEntries(got)).toEqual({ a: 'twice', b: 'twice', c: 'many' });
  });
});

describe('old gold and the limits', () => {
  it('values old gold at the buying rate, else the selling rate', () => {
    const header = { oldPurity: '22K', oldWt: '10', oldDeduct: '8' };
    const buying = { ...board, buyingItems: [rate('GOLD', '916', 550_000)] };
    expect(oldGoldValue(header, buying)).toEqual({ grossPaise: 5_500_000, deductionPaise: 440_000, valuePaise: 5_060_000 });
    expect(oldGoldValue(header, board)?.grossPaise).toBe(6_150_000);
    expect(oldGoldValue({ ...header, oldWt: '' }, board)).toBeNull();
    expect(oldGoldValue({ ...header, oldDeduct: '100.01' }, board)).toBeNull();
    expect(oldGoldValue({ ...header, oldMetal: 'PLATINUM' }, board)).toBeNull();
  });

  it('asks for an ID only above ₹2,00,000 without PAN or GSTIN', () => {
    expect(needsCustomerId(20_000_000, '', '')).toBe(false);
    expect(needsCustomerId(20_000_001, '', null)).toBe(true);
    expect(needsCustomerId(20_000_001, 'ABCDE1234F', '')).toBe(false);
    expect(needsCustomerId(20_000_001, '', '24ABCDE1234F1Z5')).toBe(false);
  });

  it('refuses cash that brings one bill to ₹2,00,000', () => {
    expect(reachesCashLimit(10_000_000, 9_999_999)).toBe(false);
    expect(reachesCashLimit(10_000_000, 10_000_000)).toBe(true);
    expect(reachesCashLimit(20_000_000, 0)).toBe(false);
  });

  it('holds staff to the making-discount cap and locks', () => {
    expect(overMakingDiscCap(500, '5', true)).toBe(false);
    expect(overMakingDiscCap(500, '5.01', true)).toBe(true);
    expect(overMakingDiscCap(500, '50', false)).toBe(false);
    expect(overMakingDiscCap(null, '50', true)).toBe(false);
    expect(overMakingDiscCap(0, '', true)).toBe(false);
    const on = (p: string) => p === 'staff.lockWeight';
    expect([...staffLockedJewelFields(on, true)]).toEqual(['grossWt', 'stoneWt', 'netWt']);
    expect(staffLockedJewelFields(() => true, false).size).toBe(0);
  });

  it('takes a tag into a line, dropping what the tag lacks', () => {
    expect(tagFieldsIntoLine({ grossWt: '9', huid: 'OLD111', making: '10' }, { tagNo: 'T1', netWt: '4.5', stoneWt: '0.5', grossWt: null, huid: '' }))
      .toEqual({ tagNo: 'T1', netWt: '4.5', stoneWt: '0.5', making: '10' });
  });
});
