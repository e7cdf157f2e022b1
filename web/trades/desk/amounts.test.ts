import { describe, expect, it } from 'vitest';
import { kgText, kgTrimmed, monthPlus, parseDays, parseKg, parsePercent, parsePrice, parseRupees, parseWhole, percentTrimmed, rupeesTrimmed, signedRupees } from './amounts';

describe('desk parsers', () => {
  it.each([
    [parseRupees, '1,23,456.5', 12_345_650], [parseRupees, ' 20000000 ', 2_000_000_000], [parseRupees, '20000001', null], [parseRupees, '1.234', null], [parseRupees, '', null],
    [parsePrice, '0', null], [parsePrice, '0.01', 1], [parsePrice, '100000', 10_000_000], [parsePrice, '100000.01', null], [parsePrice, '1,000', null],
    [parsePercent, '12.5', 1250], [parsePercent, '100', 10_000], [parsePercent, '100.01', null], [parsePercent, '1000', null],
    [parseKg, '0.0005', null], [parseKg, '0', null], [parseKg, '0.001', 1], [parseKg, '1000', 1_000_000], [parseKg, '1000.001', null], [parseKg, '12.5', 12_500],
    [parseWhole, '0', null], [parseWhole, '10000000', 10_000_000], [parseWhole, '10000001', null], [parseWhole, '1.5', null],
    [parseDays, '0', 0], [parseDays, '365', 365], [parseDays, '366', null], [parseDays, '-1', null],
  ] as const)('%o(%j) = %j', (parse, text, want) => expect((parse as (t: string) => number | null)(text)).toBe(want));
});

describe('desk formatters', () => {
  it.each([[1250, '12.5'], [1205, '12.05'], [1200, '12'], [5, '0.05'], [-1250, '-12.5']])('rupeesTrimmed(%i) = %s', (p, want) => {
    expect(rupeesTrimmed(p)).toBe(want);
    expect(percentTrimmed(p)).toBe(want);
  });
  it.each([[500, '0.5'], [2000, '2'], [1250, '1.25'], [1, '0.001']])('kgTrimmed(%i) = %s', (g, want) => {
    expect(kgTrimmed(g)).toBe(want);
    expect(kgText(g)).toBe(`${want} kg`);
  });
  it('signs rupees and steps months over the year', () => {
    expect([signedRupees(-5), signedRupees(123_400), signedRupees(0)]).toEqual(['-0.05', '1234.00', '0.00']);
    expect([monthPlus('2026-11', 3), monthPlus('2026-01', -1), monthPlus('2026-12', 0), monthPlus('2026-05', 24)]).toEqual(['2027-02', '2025-12', '2026-12', '2028-05']);
  });
});
