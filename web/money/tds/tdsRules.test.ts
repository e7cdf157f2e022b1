import { describe, expect, it } from 'vitest';
import { stripCommas } from '../../shell/typedWords';
import { amountOrNull, certificateOf, certificateYears, quarterCodeOf, quarterLabel, recentQuarters, tcsReturnFileName, tcsReturnText } from './tdsRules';
import type { CertificateLine, TcsReturnReply } from './types';

describe('quarters', () => {
  it('lists eight quarters from the current one on 10 February 2027, newest first', () => {
    const list = recentQuarters(new Date(2027, 1, 10));
    expect(list).toEqual(['2026-Q4', '2026-Q3', '2026-Q2', '2026-Q1', '2025-Q4', '2025-Q3', '2025-Q2', '2025-Q1']);
    expect(quarterLabel(list[0])).toBe('Q4 · Jan–Mar · FY 2026-27');
    expect(quarterLabel(list[7])).toBe('Q1 · Apr–Jun · FY 2025-26');
  });

  it.each([
    [new Date(2026, 3, 1), '2026-Q1'], [new Date(2026, 5, 30), '2026-Q1'], [new Date(2026, 6, 1), '2026-Q2'],
    [new Date(2026, 11, 31), '2026-Q3'], [new Date(2027, 0, 1), '2026-Q4'], [new Date(2027, 2, 31), '2026-Q4'],
  ])('%s is in %s', (day, code) => expect(quarterCodeOf(day)).toBe(code));

  it('labels the financial year that ends in a new century with two digits', () => {
    expect(quarterLabel('2099-Q2')).toBe('Q2 · Jul–Sep · FY 2099-00');
    expect(quarterLabel('nonsense')).toBe('nonsense');
  });

  it('offers two years before the current one (India time), the current one and the next', () => {
    // 31 March 2027 at 19:00 UTC is already 1 April in India.
    expect(certificateYears(Date.UTC(2027, 2, 31, 19, 0)).map((y) => y.label)).toEqual(['2025-26', '2026-27', '2027-28', '2028-29']);
    expect(certificateYears(Date.UTC(2027, 2, 31, 12, 0)).map((y) => y.start)).toEqual([2024, 2025, 2026, 2027]);
  });
});

describe('typed amounts', () => {
  it.each([
    ['1,23,456.50', 12_345_650], ['123,456.50', 12_345_650], ['1,234', 123_400], [' 250 ', 25_000], ['0.05', 5],
    ['12,34,56', null], ['1,2345', null], [',123', null], ['', null], ['   ', null], ['abc', null], ['-5', null], ['1.234', null],
  ])('%j reads as %j paise', (text, paise) => expect(amountOrNull(text)).toBe(paise));

  it('keeps decimals and leaves any other comma alone', () => {
    expect(stripCommas('12,34,567.5')).toBe('1234567.5');
    expect(stripCommas('1,00,00,000')).toBe('10000000');
    expect(stripCommas('12,34,56')).toBe('12,34,56');
    expect(stripCommas('1,23.45,6')).toBe('1,23.45,6');
  });
});

describe('the TCS return file', () => {
  const reply: TcsReturnReply = {
    period: '2026-Q3',
    rows: [
      { id: 'a', date: '2026-10-05', partyName: 'Mehta Traders', pan: 'ABCDE1234F', section: '206C(1H)', reference: 'INV/26-27/0012', grossPaise: 1_234_567, tcsPaise: 5, depositDueOn: '2026-11-07' },
      { id: 'b', date: '2026-11-20', partyName: 'Shah "Bros"', pan: null, section: '206C(1H)', reference: null, grossPaise: 100_000_000, tcsPaise: 100_000, depositDueOn: '2026-12-07' },
    ],
    totals: { grossPaise: 101_234_567, tcsPaise: 100_005, withoutPan: 1 },
    filingDueOn: '2027-01-15', sections: [], months: [],
  };

  it('is named after the quarter and written byte for byte', () => {
    expect(tcsReturnFileName(reply.period)).toBe('tcs-return-27EQ-2026-Q3.csv');
    expect(tcsReturnText(reply)).toBe('\uFEFF'
      + '"Collection date","Buyer","PAN","Section","Bill no.","Amount of bill (Rs)","TCS collected (Rs)","TCS to be paid by"\r\n'
      + '"2026-10-05","Mehta Traders","ABCDE1234F","206C(1H)","INV/26-27/0012","12345.67","0.05","2026-11-07"\r\n'
      + '"2026-11-20","Shah ""Bros""","PAN NOT GIVEN","206C(1H)","","1000000.00","1000.00","2026-12-07"\r\n'
      + '"Total","","","","","1012345.67","1000.05",""');
  });
});

describe('matching a certificate to a line of the books', () => {
  const line = (key: string, quarter = 2): CertificateLine => ({ key, quarter, label: 'Q2', name: 'x', bookedPaise: 0, certPaise: null, as26Paise: null, status: '' });
  const certs = [
    { id: 'c1', quarter: 2, contactId: 'ct_1', deductorName: 'Mehta Traders' },
    { id: 'c2', quarter: 2, contactId: null, deductorName: '  Patel Steel ' },
    { id: 'c3', quarter: 3, contactId: 'ct_9', deductorName: 'Gupta Agencies' },
  ];

  it.each([
    ['ct_1', 2, 'c1'],
    ['name:patel steel', 2, 'c2'],
    ['name:gupta agencies', 3, 'c3'],
    ['ct_1', 3, null],
    ['name:mehta', 2, null],
  ])('line %s of quarter %i → %s', (key, quarter, want) => {
    expect(certificateOf(line(key, quarter), certs)?.id ?? null).toBe(want);
  });
});
