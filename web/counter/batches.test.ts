import { describe, expect, it } from 'vitest';
import { autoBatch, batchesWithStock, isShortExpiry, monthYearText, sellFirstHint, type StockBatch } from './batches';

const NOON = Date.parse('2026-12-15T06:30:00Z');
const b = (id: string, expDate: string | null, q: string | number = '5', extra: Partial<StockBatch> = {}): StockBatch => ({ id, batchNo: id.toUpperCase(), expDate, quantityInStock: q, ...extra });

describe('batch rules', () => {
  it('only batches with a positive stock count', () => {
    const list = [b('a', '2027-01-01', -2), b('b', '2027-01-01', 0), b('c', '2027-01-01', '0.000'), b('d', '2027-01-01', '0.5')];
    expect(batchesWithStock(list, NOON).map((x) => x.id)).toEqual(['d']);
  });

  it('expiry follows the India business day: at 00:30 India time a batch of the day before is expired', () => {
    const list = [b('old', '2026-12-14'), b('new', '2027-06-01')];
    const justAfterMidnightIst = Date.parse('2026-12-14T19:00:00Z');
    expect(autoBatch(list, justAfterMidnightIst)!.batchNo).toBe('NEW');
    expect(batchesWithStock(list, justAfterMidnightIst).map((x) => x.expired)).toEqual([true, false]);
    expect(autoBatch(list, Date.parse('2026-12-14T18:00:00Z'))!.batchNo).toBe('OLD');
  });

  it('auto batch: earliest not expired; all expired → earliest, marked expired; none → null', () => {
    expect(autoBatch([b('x', '2027-03-01'), b('y', '2027-01-01'), b('z', '2026-01-01')], NOON)).toMatchObject({ batchNo: 'Y', expired: false });
    expect(autoBatch([b('x', '2026-03-01'), b('y', '2026-01-01')], NOON)).toMatchObject({ batchNo: 'Y', expired: true });
    expect(autoBatch([b('x', null)], NOON)).toBeNull();
  });

  it('short expiry at 90 days, not 91 unless the cloud marks it; the sell-first hint', () => {
    expect(isShortExpiry(b('a', '2027-03-15'), NOON)).toBe(true);
    expect(isShortExpiry(b('a', '2027-03-16'), NOON)).toBe(false);
    expect(isShortExpiry(b('a', '2027-03-16', 1, { shortExpiry: true }), NOON)).toBe(true);
    const list = [b('a', '2027-01-14'), b('b', '2027-07-03')];
    expect(sellFirstHint(list, 'b', NOON)).toEqual({ kind: 'sooner', batchNo: 'A', expDate: '2027-01-14' });
    expect(sellFirstHint(list, null, NOON)).toEqual({ kind: 'short', batchNo: 'A' });
    expect(sellFirstHint([b('b', '2027-07-03')], null, NOON)).toBeNull();
    expect(monthYearText('2027-01-14')).toBe('01/27');
  });
});
