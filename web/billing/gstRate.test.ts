import { describe, expect, it } from 'vitest';
import {
  cessRateOf, effectiveGstRate, gstChangeLabel, gstRateLabel, gstRateOf, gstSlabsOf, isValueSlabHsn, lacksGstRate, needsRateSlabs,
  nextRateChange,
} from './gstRate';

describe('GST rate on a day', () => {
  it('lets an exempt item take a dated rate from its day on', () => {
    const item = { isGstExempt: true, gstRateChanges: [{ from: '2025-09-22', rateBps: 500, exempt: false }] };
    expect(effectiveGstRate(item, '2025-09-21')).toEqual({ rateBps: 0, exempt: true });
    expect(effectiveGstRate(item, '2025-09-22')).toEqual({ rateBps: 500, exempt: false });
    expect(cessRateOf({ ...item, defaultCessBps: 100 }, '2025-09-21')).toBe(0);
    expect(cessRateOf({ ...item, defaultCessBps: 100 }, '2025-09-22')).toBe(100);
  });

  it('takes the latest start not after the day; the later entry wins a tie', () => {
    const item = {
      defaultGstRateBps: 1200,
      gstRateChanges: [
        { from: '2026-01-01', rateBps: 1800, exempt: false },
        { from: '2025-09-22', rateBps: 500, exempt: false },
        { from: '2025-09-22', rateBps: 0, exempt: true },
      ],
    };
    expect(gstRateOf(item, '2025-09-21')).toBe(1200);
    expect(effectiveGstRate(item, '2025-12-31')).toEqual({ rateBps: 0, exempt: true });
    expect(gstRateOf(item, '2026-01-01')).toBe(1800);
  });

  it('skips a change starting on the day when looking ahead', () => {
    const item = { defaultGstRateBps: 1200, gstRateChanges: [{ from: '2025-09-22', rateBps: 500, exempt: false }, { from: '2025-10-01', rateBps: 1800, exempt: false }] };
    expect(nextRateChange(item, '2025-09-22')).toEqual({ from: '2025-10-01', rateBps: 1800, exempt: false });
    expect(nextRateChange(item, '2025-09-21')?.from).toBe('2025-09-22');
    expect(nextRateChange(item, '2025-10-01')).toBeNull();
    expect(gstChangeLabel(item, '2025-09-21')).toBe('12% now · 5% from 22 Sep 2025');
    expect(gstChangeLabel(item, '2025-10-01')).toBeNull();
  });

  it('labels rates', () => {
    expect(gstRateLabel({}, '2025-01-01')).toBe('No GST rate');
    expect(lacksGstRate({}, '2025-01-01')).toBe(true);
    expect(gstRateLabel({ isGstExempt: true }, '2025-01-01')).toBe('Exempt');
    expect(gstRateLabel({ defaultGstRateBps: 1250 }, '2025-01-01')).toBe('12.50%');
    expect(gstChangeLabel({ defaultGstRateBps: 500, gstRateChanges: [{ from: '2026-04-01', rateBps: 0, exempt: true }] }, '2026-01-01'))
      .toBe('5% now · Exempt from 1 Apr 2026');
  });

  it('knows goods priced by value slabs', () => {
    expect(isValueSlabHsn('6109.10')).toBe(true);
    expect(isValueSlabHsn('6305')).toBe(false);
    expect(isValueSlabHsn('6307 90')).toBe(true);
    expect(needsRateSlabs({ hsnCode: '6109' })).toBe(true);
    expect(needsRateSlabs({ hsnCode: '6109', gstRateSlabs: [] })).toBe(false);
    expect(needsRateSlabs({ hsnCode: '6109', isGstExempt: true })).toBe(false);
    expect(gstSlabsOf({ isGstExempt: true, gstRateSlabs: [{ upToPaise: null, rateBps: 500 }] })).toBeNull();
    expect(gstSlabsOf({ gstRateSlabs: [{ upToPaise: null, rateBps: 500 }] })).toEqual([{ upToPaise: null, rateBps: 500 }]);
    expect(gstSlabsOf({})).toBeNull();
  });
});
