import { describe, expect, it } from 'vitest';
import { isDocNumber, isOfflineSeries, numberPreview, renderNumber, withoutOfflineSeries } from './numbering';

describe('renderNumber', () => {
  it.each([
    ['{SERIES}/{FY}/{N:4}', 7, 'INV', 'INV/2026-27/0007'],
    ['{SERIES}-{FYSHORT}-{N}', 12, 'POS', 'POS-26-27-12'],
    ['{YYYY}/{YY}/{N:3}', 5, 'INV', '2026/26/005'],
    ['{N:2}', 123, 'INV', '123'],
    ['{N:9}', 1, 'INV', '000000001'],
    ['{N:0}-{N:10}-{N}', 4, 'INV', '{N:0}-{N:10}-4'],
    ['{XYZ}-{N}', 5, 'INV', '{XYZ}-5'],
    ['{}{N}{series}', 5, 'INV', '{}5{series}'],
    ['{N}/{N}', 8, 'A', '8/8'],
    ['plain', 1, 'INV', 'plain'],
  ])('%s with %i and %s', (format, n, series, want) => {
    expect(renderNumber(format, '2026-27', n, series)).toBe(want);
  });

  it('defaults the series and checks the characters of the result', () => {
    expect(renderNumber('{SERIES}{N}', '2026-27', 1)).toBe('INV1');
    expect(isDocNumber('INV/2026-27/0007')).toBe(true);
    expect(isDocNumber('{XYZ}-5')).toBe(false);
    expect(isDocNumber('INV 5')).toBe(false);
    expect(isDocNumber('')).toBe(false);
  });

  it('previews with the financial year of the moment, India time', () => {
    expect(numberPreview('{FY}/{N}', 1, 'INV', '2026-03-31T18:29:00Z')).toBe('2025-26/1');
    expect(numberPreview('{FY}/{N}', 1, 'INV', '2026-03-31T18:30:00Z')).toBe('2026-27/1');
    expect(numberPreview('{FY}', 1, 'INV', '2099-06-01T00:00:00Z')).toBe('2099-00');
  });
});

describe('offline series', () => {
  it.each([
    ['POS', [], true], ['MOB', [], true], ['DESK', ['INV'], true], ['INVP12', ['INV'], true], ['INVM1', ['INV'], true],
    ['INVD3', ['B2B', 'INV'], true], ['INVX1', ['INV'], false], ['INVP', ['INV'], false], ['INVP1A', ['INV'], false],
    ['INV', ['INV'], false], ['pos', [], false], ['INVP12', [], false],
  ])('%s with %j: %s', (series, bases, want) => {
    expect(isOfflineSeries(series, bases)).toBe(want);
  });

  it('drops the offline series from the cloud list', () => {
    const list = [{ series: 'INV' }, { series: 'INVP1' }, { series: 'SHOPD2' }, { series: 'POS' }, { series: 'SHOP' }];
    expect(withoutOfflineSeries(list, 'SHOP').map((s) => s.series)).toEqual(['INV', 'SHOP']);
    expect(withoutOfflineSeries(list, null).map((s) => s.series)).toEqual(['INV', 'SHOPD2', 'SHOP']);
  });
});
