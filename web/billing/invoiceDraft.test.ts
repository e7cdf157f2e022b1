import { describe, expect, it } from 'vitest';
import { draftIdOf, readPreviewReply, serverExtras } from './invoiceDraft';

describe('invoice draft', () => {
  it('the server form of the extras never carries offers or even tax, and sends charges as additionalCharges', () => {
    const charges = [{ name: 'Freight', amountPaise: 5000, gstRateBps: 1800, sacCode: '9965' }];
    expect(serverExtras({ offersPaise: 100, evenTax: true, tradeFields: { a: 1 }, charges, billDiscountBps: 500, notes: 'Thanks' }))
      .toEqual({ additionalCharges: charges, billDiscountBps: 500, notes: 'Thanks' });
    expect(serverExtras({ charges: [] })).toEqual({});
  });

  it('preview lines split into form rows and charges in order; missing parts read as empty', () => {
    const r = readPreviewReply({
      totals: { totalPaise: 11800, cgstPaise: 900, sgstPaise: 900, interState: false, placeOfSupplyStateCode: '24' },
      lines: [{ lineTotalPaise: 10000 }, { isCharge: true, lineTotalPaise: 1800 }, { lineTotalPaise: 0 }],
      checks: { belowMinLines: [{}], credit: { exceedsLimit: true } },
      engineRates: [{}, {}],
    });
    expect(r.rowLines.map((l) => l.lineTotalPaise)).toEqual([10000, 0]);
    expect(r.chargeLines.map((l) => l.lineTotalPaise)).toEqual([1800]);
    expect(r).toMatchObject({ belowMin: true, engineRateCount: 2, credit: { exceedsLimit: true }, stock: [] });
    expect(r.totals).toMatchObject({ totalPaise: 11800, subtotalPaise: 0, placeOfSupplyStateCode: '24' });
    expect(readPreviewReply(null).rowLines).toEqual([]);
    expect(draftIdOf({ id: 7 })).toBe('7');
    expect(() => draftIdOf({})).toThrow();
  });
});
