import { describe, expect, it } from 'vitest';
import {
  cashSheetTable, expiryBatches, gstr1Summary, gstr3bTable, hsnSummaryTable, indiaClock, partyStatementTable, profitLossTable, ratePercent,
  saleBillsTable, stockExpiryTable, trialBalanceTable, turnoverCashTable,
} from './builtInTables';
import { indiaDayEnd, indiaDayStart, reportRange } from './reportPeriod';
import { periodRange } from '../shell/kit/period';
import { isSectionRow } from './reportTable';

describe('periods', () => {
  it('sends a day as its India start and end moments', () => {
    expect(indiaDayStart('2026-05-03')).toBe('2026-05-02T18:30:00.000Z');
    expect(indiaDayEnd('2026-05-03')).toBe('2026-05-03T18:29:59.999Z');
  });
  it.each([
    [new Date(2027, 2, 10), { from: '2026-04-01', to: '2027-03-10' }],
    [new Date(2027, 3, 10), { from: '2027-04-01', to: '2027-04-10' }],
  ])('the financial year on %s', (today, want) => expect(reportRange(periodRange('fy', undefined, undefined, today), today)).toEqual(want));
  it('picked dates the wrong way round fall back to this month, first day to today', () => {
    const today = new Date(2026, 4, 17);
    expect(reportRange(periodRange('custom', '2026-05-10', '2026-05-01', today), today)).toEqual({ from: '2026-05-01', to: '2026-05-17' });
  });
});

describe('GST tables', () => {
  const labels = (reply: unknown) => gstr3bTable(reply, '').rows.map((r) => r[0]);
  it('puts 3.1(d) right after 3.1(c) without non-GST supplies, after 3.1(e) with them', () => {
    const rcm = { inwardReverseCharge: { taxablePaise: 500 } };
    expect(labels(rcm).slice(2, 4)).toEqual(['3.1(c) Nil-rated and exempt supplies', '3.1(d) Inward supplies on reverse charge']);
    expect(labels({ ...rcm, nonGstSupplies: { taxablePaise: 9 } }).slice(2, 5)).toEqual([
      '3.1(c) Nil-rated and exempt supplies', '3.1(e) Non-GST outward supplies (liquor)', '3.1(d) Inward supplies on reverse charge']);
  });
  it('splits blocked credit into the law, the owner and the 5% scheme, each in the last column', () => {
    const t = gstr3bTable({ itcBlocked: { paise: 10000, byClause: { scheme: 3000, owner: 2000 } } }, '');
    const row = (l: string) => t.rows.find((r) => r[0] === l);
    expect(row('Credit blocked by law (s.17(5))')).toEqual(['Credit blocked by law (s.17(5))', null, null, null, null, 5000]);
    expect(row('Credit not claimed (your choice)')?.[5]).toBe(2000);
    expect(row('Credit not claimed (5% scheme)')?.[5]).toBe(3000);
    expect(row('Not claimable (supplier has no GSTIN)')).toBeUndefined();
  });
  it('sums GSTR-1 from its documents and HSN rows; a missing list leaves its figure empty', () => {
    expect(gstr1Summary({
      docs: [{ docNature: 1, totalCount: 10, cancelledCount: 2 }, { docNature: 5, totalCount: 4 }, { docNature: 1, totalCount: 3 }],
      hsn: [{ taxableAmountPaise: 1000, igstPaise: 180 }, { taxableAmountPaise: 500, cgstPaise: 45, sgstPaise: 45, cessPaise: 1 }],
    })).toEqual({ count: 11, taxablePaise: 1500, taxPaise: 271 });
    expect(gstr1Summary({})).toEqual({ count: null, taxablePaise: null, taxPaise: null });
  });
  it('writes rates, units and quantities of the HSN summary, with UTGST only when some row has it', () => {
    const t = hsnSummaryTable([{ hsnCode: '0902', unit: 'NA', quantity: '3', gstRateBps: 1800 }, { hsnCode: '1701', quantity: '2.5', gstRateBps: 1250 }], 'May 2026');
    expect(t.rows.map((r) => r.slice(0, 5))).toEqual([['0902', null, 'NA', '18%', null], ['1701', null, 'OTH', '12.50%', '2.5']]);
    expect(t.columns.map((c) => c.label)).not.toContain('UTGST');
    expect(ratePercent(500)).toBe('5%');
  });
});

describe('other tables', () => {
  it('writes a cash movement in India time with its kind, text and reference, a zero as an empty cell', () => {
    expect(indiaClock('2026-05-03T04:35:00Z')).toBe('10:05');
    const t = cashSheetTable({ cashHeld: { openingPaise: 100, closingPaise: 600 }, totals: { inPaise: 500, outPaise: 0 },
      movements: [{ at: '2026-05-03T04:35:00Z', kind: 'payment', description: 'Asha', reference: 'R-1', inPaise: 500, outPaise: 0 }] }, '2026-05-03');
    expect(t.rows[1]).toEqual(['10:05 Receipt Asha (R-1)', 500, null, null]);
    expect(t.totals).toEqual(['Day total', 500, 0, null]);
  });
  it('has the trial balance note only when the books do not balance', () => {
    expect(trialBalanceTable({ imbalancePaise: 0 }, '').note).toBeUndefined();
    expect(trialBalanceTable({ imbalancePaise: 1 }, '').note).toBe('The books do not balance: the difference is shown, not hidden.');
  });
  it('draws profit and loss headings bold and leaves out stock figures the reply lacks', () => {
    const t = profitLossTable({ income: { lines: [{ name: 'Sales', amountPaise: 900 }], totalPaise: 900 }, costOfGoodsSold: { purchasesPaise: 300, totalPaise: 300 },
      grossProfitPaise: 600, expenses: { lines: [], totalPaise: 0 }, netProfitPaise: 600 }, '');
    expect(t.rows.filter(isSectionRow).map((r) => r[0])).toEqual(['INCOME', 'COST OF GOODS SOLD', 'EXPENSES']);
    expect(t.rows.map((r) => r[0])).not.toContain('Opening stock');
    expect(t.totals).toEqual(['Net profit', 600]);
  });
  it('reads a partial reply as empty cells, never a failure', () => {
    for (const reply of [null, 7, 'x', [], { rows: 'no' }]) {
      expect(saleBillsTable(reply, '').rows).toEqual([]);
      expect(turnoverCashTable(reply, '').rows[0]).toEqual(['Sales without GST (before discounts)', null, null]);
      expect(partyStatementTable(reply, 'Asha', '2026-04-01', '2026-05-01').rows).toHaveLength(1);
    }
  });
  it('writes the cash share and the audit line of turnover', () => {
    const t = turnoverCashTable({ receipts: { cashPaise: 1, shareBps: 412, within5: true }, payments: { shareBps: 1234 }, auditLineCrore: 10, overAuditLine: true }, '');
    expect(t.rows[5][2]).toBe('4.12% - Within 5%');
    expect(t.rows[7][2]).toBe('12.34% - Above 5%');
    expect(t.rows[8][2]).toBe('Rs 10 crore - Net turnover is above it');
  });
  it('orders batches expired first by days left, then by expiry day', () => {
    const out = expiryBatches([{ batchNo: 'E', daysLeft: -3, expDate: '2026-05-01' }], [{ batchNo: 'B', daysLeft: 9, expDate: '2026-06-02' },
      { batchNo: 'A', daysLeft: 9, expDate: '2026-06-01' }, { batchNo: 'Z', expDate: '2026-05-20' }]);
    expect(out.map((b) => b.batchNo)).toEqual(['E', 'Z', 'A', 'B']);
  });
  it('names a batch by its product, or by the product name the batch lists give', () => {
    const t = stockExpiryTable({ summary: null, batches: [{ product: 'Crocin', batchNo: 'C1' }, { productName: 'Dolo', batchNo: 'D1', daysLeft: 3 }] }, '');
    expect(t.rows.map((r) => r[0])).toEqual(['Crocin', 'Dolo']);
  });
});
