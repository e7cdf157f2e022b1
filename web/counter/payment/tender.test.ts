import { describe, expect, it } from 'vitest';
import { cashOnBill, cashTender, creditRestPaise, isRealCustomer, saleRoute, splitProblem, tenderRows } from './tender';
import { cashDayNote, jewelleryCashRefusal } from '../../billing/warnings';
import type { PayMode } from '../config';

const MODES: PayMode[] = ['CASH', 'UPI', 'CARD', 'CREDIT'];

describe('split problems', () => {
  it.each([
    ['cash 60 + upi 40 of 100', { CASH: '60', UPI: '40' }, false, true, null],
    ['cash 100 + upi 0 is one mode', { CASH: '100', UPI: '0' }, false, true, 'FEW'],
    ['cash 60 + upi 30 does not add up', { CASH: '60', UPI: '30' }, false, true, 'SUM'],
    ['unreadable text counts as 0', { CASH: '100', UPI: 'abc' }, false, true, 'FEW'],
    ['paise must match exactly', { CASH: '60.01', UPI: '40' }, false, true, 'SUM'],
    ['credit with cash 40 for a named customer', { CASH: '40' }, true, true, null],
    ['credit for the walk-in', { CASH: '40' }, true, false, 'CREDIT_CUSTOMER'],
    ['credit with the total already covered', { CASH: '100' }, true, true, 'CREDIT_NOTHING_LEFT'],
    ['credit with no part', {}, true, true, 'CREDIT_ONLY'],
  ] as const)('%s', (_n, parts, credit, real, want) => {
    expect(splitProblem(parts, MODES, credit, 10000, real)).toBe(want);
  });

  it('leaves the rest on credit and records only the paid parts', () => {
    expect(creditRestPaise({ CASH: '40' }, MODES, 10000)).toBe(6000);
    expect(creditRestPaise({ CASH: '140' }, MODES, 10000)).toBe(0);
    expect(tenderRows(true, 'CASH', { CASH: '40', UPI: '' }, MODES, 10000)).toEqual([{ mode: 'CASH', paise: 4000, full: false }]);
    expect(tenderRows(false, 'CREDIT', {}, MODES, 10000)).toEqual([]);
    expect(tenderRows(false, 'UPI', {}, MODES, 10000)).toEqual([{ mode: 'UPI', paise: 10000, full: true }]);
  });
});

describe('cash given', () => {
  it('is nothing while empty, short below the total, change above it', () => {
    expect(cashTender('', 10000)).toBeNull();
    expect(cashTender('99.99', 10000)).toMatchObject({ short: true });
    expect(cashTender('100', 10000)).toEqual({ givenPaise: 10000, short: false, changePaise: 0 });
    expect(cashTender('500', 12345)).toEqual({ givenPaise: 50000, short: false, changePaise: 37655 });
  });
});

describe('the cash limit on one bill', () => {
  it('refuses jewellery cash at Rs 2,00,000 and above, also as the cash part of a split', () => {
    expect(jewelleryCashRefusal('jewellery', 19_999_999)).toBeNull();
    expect(jewelleryCashRefusal('jewellery', 20_000_000)).toMatch(/269ST/);
    expect(jewelleryCashRefusal('kirana', 30_000_000)).toBeNull();
    // The cash part of a split reaching the limit is refused like single-mode cash.
    expect(jewelleryCashRefusal('jewellery', cashOnBill(true, 'CASH', { CASH: '200000', UPI: '50000' }, 25_000_000))).toMatch(/269ST/);
    expect(jewelleryCashRefusal('jewellery', cashOnBill(true, 'CASH', { CASH: '100000', UPI: '150000' }, 25_000_000))).toBeNull();
    expect(cashOnBill(false, 'UPI', {}, 25_000_000)).toBe(0);
    expect(cashDayNote('kirana', 20_000_000)).toMatch(/warning/);
    expect(cashDayNote('jewellery', 20_000_000)).toBeNull();
  });
});

describe('route and customer', () => {
  it('goes online only with every cloud id known', () => {
    const known = [{ item: { serverId: 'p1' } }];
    expect(saleRoute(true, 'c1', known)).toBe('online');
    expect(saleRoute(false, 'c1', known)).toBe('offline');
    expect(saleRoute(true, null, known)).toBe('offline');
    expect(saleRoute(true, 'c1', [...known, { item: {} }])).toBe('offline');
    expect(isRealCustomer({ displayName: 'Walk-in customer' })).toBe(false);
    expect(isRealCustomer({ displayName: 'Asha' })).toBe(true);
    expect(isRealCustomer(null)).toBe(false);
  });
});

describe('prescriptions', () => {
  it('asks for H1/X always, H only when the shop asks, and wants the address last', async () => {
    const { scheduleClass, scheduleProblem } = await import('./tender');
    expect(scheduleClass(['H', null], false)).toBeNull();
    expect(scheduleClass(['H'], true)).toBe('H');
    expect(scheduleClass(['H', 'X'], false)).toBe('H1_X');
    const rx = { patientName: 'Ravi', doctorName: 'Dr Shah', doctorRegNo: 'G-1', patientAddress: '' };
    expect(scheduleProblem('H1_X', { ...rx, doctorRegNo: ' ' })).toMatch(/^Schedule H1 \/ X medicine needs/);
    expect(scheduleProblem('H1_X', rx)).toMatch(/address too/);
    expect(scheduleProblem('H', { ...rx, patientAddress: 'Surat' })).toBeNull();
    expect(scheduleProblem(null, { ...rx, patientName: '' })).toBeNull();
  });

  it('a buyer with a valid drug licence needs no prescription; an expired one says so until the prescription is filled', async () => {
    const { drugLicenceOf, scheduleProblem } = await import('./tender');
    const chemist = (till?: string) => ({ tradeFields: { drugLicenceNo: ' GJ-20B-123 ', ...(till ? { dlValidTill: till } : {}) } });
    expect(drugLicenceOf(chemist('2026-12-15'), '2026-12-15')).toEqual({ no: 'GJ-20B-123', validTill: '2026-12-15', state: 'ok' });
    expect(drugLicenceOf(chemist('2026-12-14'), '2026-12-15')?.state).toBe('expired');
    expect(drugLicenceOf(chemist(), '2026-12-15')?.state).toBe('ok');
    expect(drugLicenceOf({ tradeFields: { drugLicenceNo: '  ' } }, '2026-12-15')).toBeNull();
    expect(drugLicenceOf(null, '2026-12-15')).toBeNull();
    const empty = { patientName: '', doctorName: '', doctorRegNo: '', patientAddress: '' };
    expect(scheduleProblem('H1_X', empty, 'ok')).toBeNull();
    expect(scheduleProblem('H1_X', empty, 'expired')).toMatch(/^The buyer's drug licence has expired/);
    expect(scheduleProblem('H1_X', { patientName: 'Ravi', doctorName: 'Dr Shah', doctorRegNo: 'G-1', patientAddress: 'Surat' }, 'expired')).toBeNull();
  });
});
