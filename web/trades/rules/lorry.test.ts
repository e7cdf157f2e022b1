import { describe, expect, it } from 'vitest';
import {
  doctorRegProblem, ewayBillProblem, isEwayNo, isWeightText, lorryReceiptProblem, lrBillable, lrEditable, mixedBillTo, parsePackages, vehicleNoProblem,
} from './lorry';

const BAD_VEHICLE = 'A vehicle number looks like GJ01AB1234 - check what you typed';

describe('lorry receipt numbers', () => {
  it.each([
    ['', null], ['gj-01-ab-1234', null], ['22 BH 1234 AA', null], ['MH12A1', null], ['DL1C1', null], ['KA05MN999', null],
    ['GJ01AB12345', BAD_VEHICLE], ['GJ01ABCD1234', BAD_VEHICLE], ['22BH1234', BAD_VEHICLE], ['1234', BAD_VEHICLE],
  ])('vehicle %j', (text, want) => {
    expect(vehicleNoProblem(text)).toBe(want);
  });

  it.each([
    ['', null, false], [' 123456789012 ', null, true], ['111111111111', 'This e-way bill number cannot be real - check it', true],
    ['12345678901', 'An e-way bill number is exactly 12 digits', false], ['1234 5678 9012', 'An e-way bill number is exactly 12 digits', false],
  ])('e-way bill %j', (text, want, isNo) => {
    expect(ewayBillProblem(text)).toBe(want);
    expect(isEwayNo(text)).toBe(isNo);
  });

  it('reads packages and weights', () => {
    expect(['1', ' 999999 ', '0', '1000000', '2.5', ''].map(parsePackages)).toEqual([1, 999999, null, null, null, null]);
    expect(['12.5', '123456789.125', '1234567890', '1.2345', '-1'].map(isWeightText)).toEqual([true, true, false, false, false]);
  });

  it('checks a receipt before saving: the date, then the vehicle, then the e-way bill', () => {
    const today = '2026-03-01';
    expect(lorryReceiptProblem({ lrDate: '2027-03-03', vehicleNo: 'x', ewayBillNo: '1' }, today)).toBe('The LR date is more than a year from today - check the year');
    expect(lorryReceiptProblem({ lrDate: '2026-02-30', vehicleNo: 'x' }, today)).toBe('The LR date is not a real date');
    expect(lorryReceiptProblem({ lrDate: '2026-03-01', vehicleNo: 'x', ewayBillNo: '1' }, today)).toBe(BAD_VEHICLE);
    expect(lorryReceiptProblem({ lrDate: '2026-03-01', vehicleNo: 'GJ01AB1234', ewayBillNo: '1' }, today)).toBe('An e-way bill number is exactly 12 digits');
    expect(lorryReceiptProblem({ lrDate: '2026-03-01', vehicleNo: 'GJ01AB1234', ewayBillNo: '' }, today)).toBeNull();
  });

  it('lets an open, unbilled receipt be edited and billed, and finds a freight bill for two parties', () => {
    expect([lrEditable('BOOKED', false), lrEditable('CANCELLED', false), lrEditable('DELIVERED', true), lrBillable('DELIVERED', false)]).toEqual([true, false, false, true]);
    const a = { billTo: 'CONSIGNOR' as const, consignorContactId: 'p1', consigneeContactId: 'p2' };
    expect(mixedBillTo([a, { ...a, consigneeContactId: 'p9' }])).toBe(false);
    expect(mixedBillTo([a, { billTo: 'CONSIGNEE', consignorContactId: 'p7', consigneeContactId: 'p1' }])).toBe(false);
    expect(mixedBillTo([a, { ...a, billTo: 'CONSIGNEE' }])).toBe(true);
    expect(mixedBillTo([])).toBe(false);
  });
});

describe("the doctor's registration number", () => {
  it.each([
    ['', true], ['MMC-123456', true], ['G/12.34 A', true], ['12', true], ['MMC', false], ['1', false], ['MMC#123', false], ['A'.repeat(19) + '1', true], ['A'.repeat(20) + '1', false],
  ])('%j passes: %s', (text, passes) => {
    expect(doctorRegProblem(text)).toBe(passes ? null : "Check the doctor's registration number - it has digits, like MMC-123456");
  });
});
