import { describe, expect, it } from 'vitest';
import {
  billOfSupplyReason, docTitle, gstinCheckChar, isIntraState, isMixedSupplyTitle, isValidTaxId, kindAfterServiceRule,
  placeOfSupplyOf, registrationOn, savedBillTaxSplit, sellerDocKind, splitTax, taxIdProblem, taxSplit, currencySymbol,
  taxHeadsFor, isComposition,
} from './gst';

describe('GST heads', () => {
  const lines = [{ taxPaise: 101, gstRateBps: 1800 }, { taxPaise: 50, gstRateBps: 500 }];

  it.each([
    ['intra-state', '27', '27', null, { intraState: true, stateHead: 'SGST', totals: { cgstPaise: 76, sgstPaise: 75, igstPaise: 0 } }],
    ['inter-state', '27', '24', null, { intraState: false, stateHead: 'SGST', totals: { cgstPaise: 0, sgstPaise: 0, igstPaise: 151 } }],
    ['Union Territory', '04', '04', null, { intraState: true, stateHead: 'UTGST', totals: { cgstPaise: 76, sgstPaise: 75, igstPaise: 0 } }],
    ['Union Territory place, other seller', '27', '04', null, { intraState: false, stateHead: 'SGST', totals: { igstPaise: 151 } }],
    ['SEZ in the seller state', '27', '27', 'SEZ', { intraState: false, totals: { cgstPaise: 0, sgstPaise: 0, igstPaise: 151 } }],
    ['export', '27', '27', 'EXPORT', { intraState: false, totals: { igstPaise: 151 } }],
    ['export written in lower case', '27', '27', ' export ', { intraState: false }],
    ['SEZ in a Union Territory', '04', '04', 'SEZ', { intraState: false, stateHead: 'SGST' }],
  ])('%s', (_n, seller, pos, supply, want) => {
    expect(taxSplit(lines, seller, pos, 'TAX_INVOICE', supply)).toMatchObject(want);
  });

  it('splits the odd paisa to CGST and the rates in halves', () => {
    expect(splitTax(101, true)).toEqual({ cgstPaise: 51, sgstPaise: 50, igstPaise: 0 });
    expect(splitTax(101, false)).toEqual({ cgstPaise: 0, sgstPaise: 0, igstPaise: 101 });
    const s = taxSplit(lines, '27', '27', 'TAX_INVOICE');
    expect(s?.lines[0]).toEqual({ cgstPaise: 51, sgstPaise: 50, igstPaise: 0, cgstBps: 900, sgstBps: 900, igstBps: 0 });
    const i = taxSplit(lines, '27', '29', 'TAX_INVOICE');
    expect(i?.lines[1]).toEqual({ cgstPaise: 0, sgstPaise: 0, igstPaise: 50, cgstBps: 0, sgstBps: 0, igstBps: 500 });
  });

  it('gives no split for a bill of supply or an unknown state', () => {
    expect(taxSplit(lines, '27', '27', 'BILL_OF_SUPPLY')).toBeNull();
    expect(taxSplit(lines, null, '27', 'TAX_INVOICE')).toBeNull();
    expect(taxSplit(lines, '27', '', 'TAX_INVOICE')).toBeNull();
  });

  it('tests intra-state with the supply type', () => {
    expect(isIntraState('27', '27')).toBe(true);
    expect(isIntraState('27', '27', 'SEZ')).toBe(false);
    expect(isIntraState(null, null)).toBe(false);
    expect(isIntraState('', '')).toBe(false);
  });

  it('splits a saved bill, working the charges again with even tax when intra-state', () => {
    const bill = { lines: [{ taxPaise: 1801, gstRateBps: 1800 }], charges: [{ amountPaise: 10006, gstRateBps: 1800 }], placeOfSupplyStateCode: '24' };
    const intra = savedBillTaxSplit(bill, { gstin: '24AAPFU0939F1Z0' }, 'TAX_INVOICE');
    expect(intra?.totals).toEqual({ cgstPaise: 901 + 900, sgstPaise: 900 + 900, igstPaise: 0 });
    const sez = savedBillTaxSplit({ ...bill, supplyType: 'SEZ' }, { stateCode: '24' }, 'TAX_INVOICE');
    expect(sez?.totals).toEqual({ cgstPaise: 0, sgstPaise: 0, igstPaise: 1801 + 1801 });
  });
});

describe('seller registration and document kind', () => {
  const biz = { registrationType: ' Regular ', gstin: '27AAPFU0939F1ZV', gstRegisteredOn: '2025-07-01T00:00:00Z', stateCode: '27' };

  it('is unregistered before the registration day', () => {
    expect(registrationOn(biz, '2025-06-30')).toEqual({ registrationType: 'unregistered', gstin: null, beforeGst: true });
    expect(sellerDocKind(biz, '2025-06-30')).toBe('BILL_OF_SUPPLY');
    expect(billOfSupplyReason(biz, '2025-06-30')).toBe('unregistered');
    expect(registrationOn(biz, '2025-07-01')).toEqual({ registrationType: ' Regular ', gstin: '27AAPFU0939F1ZV', beforeGst: false });
    expect(sellerDocKind(biz, '2025-07-01')).toBe('TAX_INVOICE');
    expect(billOfSupplyReason(biz, '2025-07-01')).toBeNull();
  });

  it.each([
    ['sez', 'TAX_INVOICE', null], ['government', 'TAX_INVOICE', null], ['COMPOSITION', 'BILL_OF_SUPPLY', 'composition'],
    ['unregistered', 'BILL_OF_SUPPLY', 'unregistered'], [null, 'BILL_OF_SUPPLY', 'unregistered'],
  ])('registration %j gives %s', (type, kind, reason) => {
    expect(sellerDocKind({ registrationType: type }, '2026-01-01')).toBe(kind);
    expect(billOfSupplyReason({ registrationType: type }, '2026-01-01')).toBe(reason);
  });

  it('ignores a registration day that is not a date, and needs a business', () => {
    expect(registrationOn({ registrationType: 'regular', gstRegisteredOn: 'soon' }, '2000-01-01').beforeGst).toBe(false);
    expect(sellerDocKind(null)).toBeNull();
    expect(isComposition(' Composition')).toBe(true);
  });

  it('finds the place of supply', () => {
    expect(placeOfSupplyOf('09', { gstin: '27AAPFU0939F1ZV', stateCode: '24' }, '24')).toBe('09');
    expect(placeOfSupplyOf(null, { gstin: '27AAPFU0939F1ZV', stateCode: '24' }, '29')).toBe('27');
    expect(placeOfSupplyOf('', { gstin: 'URP', stateCode: '24' }, '29')).toBe('24');
    expect(placeOfSupplyOf(null, null, '29')).toBe('29');
    expect(placeOfSupplyOf(null, {}, null)).toBeNull();
  });
});

describe('GSTIN check', () => {
  it.each(['27AAPFU0939F1ZV', '29AAGCB7383J1Z4', ' 27aapfu0939f1zv '])('accepts %j', (g) => {
    expect(taxIdProblem(g)).toBeNull();
    expect(isValidTaxId(g)).toBe(true);
  });

  it.each([
    ['27AAPFU0939F1ZW', 'This GSTIN is not valid — check the last character'],
    ['27AAPFU0939F1Z', 'A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed'],
    ['27AAPFU0939F0ZV', 'A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed'],
    ['27AAPFU0939F1YV', 'A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed'],
    ['40AAPFU0939F1ZV', 'The first two digits of this GSTIN are not a state — check them'],
    ['00AAPFU0939F1ZV', 'The first two digits of this GSTIN are not a state — check them'],
  ])('refuses %s', (g, msg) => {
    expect(taxIdProblem(g)).toBe(msg);
  });

  it('accepts the special state codes and a blank', () => {
    const body = '99AAPFU0939F1Z';
    expect(taxIdProblem(body + gstinCheckChar(body))).toBeNull();
    expect(taxIdProblem('   ')).toBeNull();
    expect(isValidTaxId('   ')).toBe(false);
    expect(currencySymbol()).toBe('₹');
    expect(taxHeadsFor()).toBe(taxSplit);
  });
});

describe('document title and the service rules', () => {
  it.each([
    ['TAX_INVOICE', 'ISSUED', false, 'TAX INVOICE'],
    ['TAX_INVOICE', 'DRAFT', false, 'DRAFT TAX INVOICE'],
    ['TAX_INVOICE', 'ISSUED', true, 'TAX INVOICE CUM BILL OF SUPPLY'],
    ['TAX_INVOICE', 'DRAFT', true, 'DRAFT TAX INVOICE CUM BILL OF SUPPLY'],
    ['BILL_OF_SUPPLY', 'ISSUED', true, 'BILL OF SUPPLY'],
    ['BILL_OF_SUPPLY', 'DRAFT', false, 'DRAFT BILL OF SUPPLY'],
    [null, null, false, 'BILL OF SUPPLY'],
  ])('%s %s mixed=%s', (kind, status, mixed, want) => {
    expect(docTitle(kind, status, mixed)).toBe(want);
  });

  const sac = { hsnCode: '998314', gstRateBps: 0, taxPaise: 0 };
  const taxed = { hsnCode: '8471', gstRateBps: 1800, taxPaise: 1800 };

  it('makes an all-service zero-tax invoice a bill of supply from 3 Nov 2026', () => {
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-02', [sac])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-03', [sac])).toBe('BILL_OF_SUPPLY');
    expect(kindAfterServiceRule('TAX_INVOICE', Date.parse('2026-11-02T18:30:00Z'), [sac])).toBe('BILL_OF_SUPPLY');
    expect(kindAfterServiceRule('TAX_INVOICE', Date.parse('2026-11-02T18:29:59Z'), [sac])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-03', [sac, taxed])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-03', [])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-03', [{ ...sac, cessPaise: 5 }])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', '2026-11-03', [{ ...sac, hsnCode: '9983' }])).toBe('TAX_INVOICE');
    expect(kindAfterServiceRule('TAX_INVOICE', 'not a date', [sac])).toBe('TAX_INVOICE');
  });

  it('titles a mixed invoice from 6 Nov 2026', () => {
    expect(isMixedSupplyTitle('TAX_INVOICE', '2026-11-06', [sac, taxed])).toBe(true);
    expect(isMixedSupplyTitle('TAX_INVOICE', '2026-11-05', [sac, taxed])).toBe(false);
    expect(isMixedSupplyTitle('TAX_INVOICE', '2026-11-06', [taxed])).toBe(false);
    expect(isMixedSupplyTitle('BILL_OF_SUPPLY', '2026-11-06', [sac, taxed])).toBe(false);
    expect(isMixedSupplyTitle('TAX_INVOICE', '2026-11-06', [{ ...sac, cessPaise: 1 }, taxed])).toBe(false);
  });
});
