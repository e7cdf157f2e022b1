import { describe, expect, it } from 'vitest';
import {
  ewayNeed, lrCsvRows, lrDaysLate, lrFilterParams, lrStatusMessage, lrStatusProblem, nextLrStatuses, parseLrScan, partALacks, type LorryReceipt,
} from './lrRules';

const lr = (over: Partial<LorryReceipt> = {}): LorryReceipt => ({ id: 'a', number: 'LR/26-27/00001', status: 'BOOKED', lrDate: '2026-12-01', fromPlace: 'Ahmedabad', toPlace: 'Surat', ...over });

describe('moves', () => {
  it.each([
    ['CANCELLED', 'DELIVERED', false, '', 'This lorry receipt is cancelled'],
    ['DELIVERED', 'CANCELLED', false, 'x', 'This lorry receipt is already delivered'],
    ['IN_TRANSIT', 'IN_TRANSIT', false, '', 'The lorry receipt is already at this step'],
    ['IN_TRANSIT', 'BOOKED', false, '', 'A lorry receipt only moves forward'],
    ['BOOKED', 'CANCELLED', true, 'x', 'This lorry receipt is in a freight bill. Cancel the bill first'],
    ['BOOKED', 'CANCELLED', false, '  ', 'Say why the lorry receipt is cancelled'],
    ['BOOKED', 'CANCELLED', false, 'Sender cancelled', null],
    ['BOOKED', 'DELIVERED', false, '', null],
  ] as const)('%s → %s', (from, to, billed, reason, want) => expect(lrStatusProblem(from, to, { billed, reason })).toBe(want));

  it('offers what the rules allow', () => {
    expect(nextLrStatuses('IN_TRANSIT', false)).toEqual(['DELIVERED', 'CANCELLED']);
    expect(nextLrStatuses('BOOKED', true)).toEqual(['IN_TRANSIT', 'DELIVERED']);
    expect(nextLrStatuses('DELIVERED', false)).toEqual([]);
  });
});

describe('reading and judging an LR', () => {
  it('reads a scanned LR link in any case, with a copy suffix, and refuses long text', () => {
    expect(parseLrScan('QUORVEL://LR/0A1B2C3D-4E5F-6789-ABCD-EF0123456789/3')).toEqual({ id: '0a1b2c3d-4e5f-6789-abcd-ef0123456789' });
    expect(parseLrScan(' lr/26-27/00001 ')).toEqual({ number: 'LR/26-27/00001' });
    expect(parseLrScan('x'.repeat(41))).toBeNull();
    expect(parseLrScan('   ')).toBeNull();
  });

  it.each([
    [{ goodsHsn: '7113', consignorInvoiceValuePaise: 90_000_000 }, 'EXEMPT'],
    [{ goodsHsn: '7117', consignorInvoiceValuePaise: 90_000_000 }, 'NEEDED'],
    [{ goodsHsn: '7201', declaredValuePaise: 5_000_000 }, 'NOT_NEEDED'],
    [{ ewayBillNo: '123456789012', declaredValuePaise: 9_000_000 }, 'HAVE'],
    [{}, 'UNKNOWN'],
  ] as const)('e-way need of %o', (over, want) => expect(ewayNeed(lr(over))).toBe(want));

  it('counts lateness only while the goods are not delivered', () => {
    expect(lrDaysLate(lr({ lrDate: '2026-12-07' }), '2026-12-17')).toBe(3);
    expect(lrDaysLate(lr({ lrDate: '2026-12-07', status: 'DELIVERED' }), '2026-12-17')).toBe(0);
    expect(lrDaysLate(lr({ lrDate: '2026-12-12' }), '2026-12-17')).toBe(0);
  });

  it('lists the Part A gaps in order and sends only the filters typed', () => {
    expect(partALacks(lr({ goodsHsn: '2523', vehicleNo: 'GJ05AB1234' }))).toEqual(["Consignor's invoice no.", "Value on the consignor's invoice", 'Pin code, from', 'Pin code, to']);
    expect(lrFilterParams({ from: '', to: ' 2026-12-17 ', vehicleNo: '  ', fromPlace: 'Surat', toPlace: '', overdue: true }))
      .toEqual({ to: '2026-12-17', fromPlace: 'Surat', overdue: 'true' });
  });

  it('words the shared status and writes the spreadsheet rows', () => {
    expect(lrStatusMessage(lr({ vehicleNo: 'GJ05AB1234' }), null)).toBe('Lorry receipt LR/26-27/00001: Ahmedabad → Surat. Booked. Vehicle GJ05AB1234.');
    expect(lrStatusMessage(lr({ status: 'DELIVERED', vehicleNo: 'GJ05AB1234', hasPod: true }), '2026-12-17'))
      .toBe('Lorry receipt LR/26-27/00001: Ahmedabad → Surat. Delivered on 2026-12-17. Proof of delivery is on file.');
    const rows = lrCsvRows([lr({ lrDate: '2026-12-07T10:00:00Z', totalPaise: 3_148_800, paymentBasis: 'TO_PAY' })], '2026-12-17');
    expect(rows[1]).toEqual(['LR/26-27/00001', '2026-12-07', 'Ahmedabad', 'Surat', '', '', '', '', '', '', '', '', '31488.00', 'TO_PAY', 'BOOKED', '3']);
  });
});

describe('branch codes as typed', () => {
  it('turns to capitals and drops what is not a letter or digit; a single letter stays refused', async () => {
    const { branchCodeTyped } = await import('./BranchesPanel');
    const { isBranchCode } = await import('./freight');
    expect(branchCodeTyped('su-r1')).toBe('SUR1');
    expect(isBranchCode(branchCodeTyped('su-r1'))).toBe(true);
    expect(isBranchCode(branchCodeTyped('s'))).toBe(false);
    expect(branchCodeTyped('abcdefgh')).toBe('ABCDEF');
  });
});
