import { describe, expect, it } from 'vitest';
import { shiftReportTable } from './shiftReportTable';
import type { ShiftReport } from './shift';

describe('the shift report as a table', () => {
  it('lists sales, the modes used, refunds and the cash lines; leaves out what did not happen', () => {
    const report: ShiftReport = {
      session: { status: 'CLOSED' },
      sales: { issuedTotalPaise: 56_000, issuedCount: 4, cancelledCount: 0 },
      tenders: [{ mode: 'CASH', count: 3, amountPaise: 42_000 }, { mode: 'UPI', count: 1, amountPaise: 14_000 }, { mode: 'CARD', count: 0, amountPaise: 0 }],
      refundedPaise: 0,
      cash: { openingFloatPaise: 200_000, cashTakenPaise: 42_000, expectedPaise: 242_000, countedPaise: 241_000, differencePaise: -1_000 },
    } as ShiftReport;
    const t = shiftReportTable(report, (m) => m.toLowerCase(), 'Counter 1');
    expect(t.subtitle).toBe('Counter 1');
    expect(t.columns.map((c) => c.money === true)).toEqual([false, false, true]);
    expect(t.rows).toEqual([
      ['Sales', 4, 56_000], ['cash', 3, 42_000], ['upi', 1, 14_000], ['Opening cash', null, 200_000], ['Cash taken', null, 42_000],
      ['Cash expected', null, 242_000], ['Cash counted', null, 241_000], ['Difference', null, -1_000],
    ]);
  });
});
