import { afterEach, describe, expect, it } from 'vitest';
import {
  TDS_SECTIONS, TDS_SECTION_OPTIONS, otherTdsSections, purchaseBillTdsBase, salesBillTdsBase, saveTdsPayerType, sectionNotForPayer,
  tdsBaseFromBills, tdsBaseRuleBroken, tdsPayerType, tdsRateFromInput, tdsSectionByCode, tdsSectionNotes, tdsSectionsFor, tdsWarningText,
} from './tds';

afterEach(() => localStorage.clear());

describe('TDS sections', () => {
  it('splits the sections by payer and finds them by any spelling of the code', () => {
    expect(tdsSectionsFor('small').map((s) => s.code)).toEqual(['194-IB', '194M']);
    expect(otherTdsSections('small')).toEqual(tdsSectionsFor('other'));
    expect(tdsSectionsFor('other')).toHaveLength(TDS_SECTIONS.length - 2);
    expect(tdsSectionByCode('194-I')?.code).toBe('194I');
    expect(tdsSectionByCode(' 194ib')?.code).toBe('194-IB');
    expect(tdsSectionByCode('194Z')).toBeNull();
    expect(TDS_SECTION_OPTIONS.find((o) => o.code === '194Q')?.rate).toBe('0.1');
    expect(sectionNotForPayer('small', '194C')).toBe(true);
    expect(sectionNotForPayer('small', '194M')).toBe(false);
    expect(sectionNotForPayer('other', '194C')).toBe(false);
    expect(sectionNotForPayer('small', 'nonsense')).toBe(false);
  });

  it('gives each known section its three notes', () => {
    expect(tdsSectionNotes('194-IB')).toEqual(['No TAN needed. Your PAN is enough.',
      'Pay within 30 days of the month end with Form 141 (earlier Form 26QC or 26QD).', '1961: s.194-IB · 2025: s.393(1) Table Sl. 2(i)']);
    expect(tdsSectionNotes('194Q')[2]).toBe('1961: s.194Q · 2025: ask your CA');
    expect(tdsSectionNotes('x')).toEqual([]);
  });
});

describe('the TDS base', () => {
  it('reads the base from the bills', () => {
    expect(tdsBaseFromBills([{ taxablePaise: 84746, totalPaise: 100000 }], false)).toEqual({ kind: 'bill', billTaxablePaise: 84746, billTotalPaise: 100000 });
    expect(tdsBaseFromBills([{ taxablePaise: 84746, totalPaise: 100000 }], true)).toEqual({ kind: 'whole' });
    expect(tdsBaseFromBills([{ taxablePaise: 0, totalPaise: 0 }], false)).toEqual({ kind: 'ask' });
    expect(tdsBaseFromBills(null, false)).toEqual({ kind: 'ask' });
    // Taxable figures out of range are clamped to the bill.
    expect(tdsBaseFromBills([{ taxablePaise: 120000, totalPaise: 100000 }, { taxablePaise: -5, totalPaise: 100 }], false))
      .toEqual({ kind: 'bill', billTaxablePaise: 100000, billTotalPaise: 100100 });
    expect(tdsBaseFromBills([{ taxablePaise: 500, totalPaise: 500 }], false)).toEqual({ kind: 'whole' });
    expect(salesBillTdsBase({ totalPaise: 11800, totalTaxPaise: 1800 })).toEqual({ taxablePaise: 10000, totalPaise: 11800 });
    expect(purchaseBillTdsBase({ totalPaise: 11800 })).toEqual({ taxablePaise: 11800, totalPaise: 11800 });
  });

  it('names the base rule a choice breaks', () => {
    expect(tdsBaseRuleBroken({ kind: 'bill', billTaxablePaise: 1, billTotalPaise: 2 }, 'whole')).toBe('TDS_BASE_WITH_GST');
    expect(tdsBaseRuleBroken({ kind: 'whole' }, 'without_gst')).toBe('TDS_BASE_WHOLE');
    expect(tdsBaseRuleBroken({ kind: 'ask' }, 'whole')).toBeNull();
  });

  it('reads rates typed in any of the usual ways', () => {
    const cases: Array<[string, number | null]> = [['0,75', 75], ['.5', 50], ['2.', 200], [' 10 ', 1000], ['', null], ['abc', null], ['101', null]];
    for (const [text, bps] of cases) expect(tdsRateFromInput(text), text).toBe(bps);
  });
});

describe('payer type and warnings', () => {
  it('keeps the payer type per shop; anything else reads as other', () => {
    expect(tdsPayerType('s1')).toBe('other');
    saveTdsPayerType('small', 's1');
    expect(tdsPayerType('s1')).toBe('small');
    expect(tdsPayerType('s2')).toBe('other');
    localStorage.setItem('vq.tds.payer.s3', 'SMALL');
    expect(tdsPayerType('s3')).toBe('other');
  });

  it('words the quote warnings', () => {
    expect(tdsWarningText({ code: 'RATE_UNUSUAL', section: '194J', usual: '10%' })).toBe('The usual rate for 194J is 10%. Check the rate with your CA.');
    expect(tdsWarningText({ code: 'NEW_CODE' })).toBeNull();
  });
});
