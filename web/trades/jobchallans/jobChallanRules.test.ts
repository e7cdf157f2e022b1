import { describe, expect, it } from 'vitest';
import {
  blankRow, challanFileName, challanPayload, challanProblem, fyOf, itc04FileName, itc04Periods, jobWorkReturnProblem, statusShown,
  type ChallanForm,
} from './jobChallanRules';

describe('a movement against what is still out', () => {
  it.each([
    ['5', '5', null],
    ['5', '5.001', 'More than is still with the job worker'],
    ['2.5', '2.499', null],
    [null, '1', 'More than is still with the job worker'],
    ['5', '0', 'Give the quantity as a number above zero, up to 3 decimals'],
    ['5', '1.2345', 'Give the quantity as a number above zero, up to 3 decimals'],
    ['5', 'two', 'Give the quantity as a number above zero, up to 3 decimals'],
    ['5', '', 'Give the quantity as a number above zero, up to 3 decimals'],
  ])('left %j, typed %j', (left, typed, want) => {
    expect(jobWorkReturnProblem(left, typed)).toBe(want);
  });
});

describe('financial years and the ITC-04 half', () => {
  it.each([
    ['2026-11-14', '2026-27'], ['2027-02-01', '2026-27'], ['2027-03-31', '2026-27'], ['2027-04-01', '2027-28'], ['2099-12-31', '2099-00'],
  ])('%s is in %s', (day, fy) => expect(fyOf(day)).toBe(fy));

  it.each([
    ['2027-03-31', { fys: ['2026-27', '2025-26'], fy: '2026-27', half: 'H2' }],
    ['2027-04-01', { fys: ['2027-28', '2026-27'], fy: '2027-28', half: 'H1' }],
    ['2026-09-30', { fys: ['2026-27', '2025-26'], fy: '2026-27', half: 'H1' }],
    ['2026-10-01', { fys: ['2026-27', '2025-26'], fy: '2026-27', half: 'H2' }],
  ])('on %s', (day, want) => expect(itc04Periods(day)).toEqual(want));

  it('names the files', () => {
    expect(challanFileName('JWC/2627/7')).toBe('JWC-2627-7.pdf');
    expect(itc04FileName('2026-27', 'H1')).toBe('ITC-04-2026-27-H1.csv');
  });
});

describe('the status a challan shows', () => {
  it.each([
    [{ status: 'CLOSED', overdue: true }, 'Closed', 'plain'],
    [{ status: 'OPEN', overdue: true, dueSoon: true, daysLeft: 0 }, 'Not back in time', 'overdue'],
    [{ status: 'OPEN', dueSoon: true, daysLeft: 12 }, 'Due in 12 days', 'soon'],
    [{ status: 'OPEN', dueSoon: true }, 'Due in 0 days', 'soon'],
    [{ status: 'OPEN' }, 'Open', 'plain'],
  ])('%j', (c, text, tone) => expect(statusShown(c)).toEqual({ text, tone }));
});

const form = (patch: Partial<ChallanForm> = {}): ChallanForm => ({
  direction: 'OUT', party: { id: 'ct_1', name: 'Shah Dyeing' }, goodsKind: 'INPUTS', process: '', sentOn: '2026-11-14',
  vehicleNo: '', ewayBillNumber: '', notes: '', declaredPlace: false, rows: [{ ...blankRow(), description: 'Grey cloth', quantity: '50' }], ...patch,
});

describe('a new challan', () => {
  it.each<[string, Partial<ChallanForm>, string | null]>([
    ['no job worker', { party: null }, 'Pick the job worker'],
    ['no owner', { direction: 'IN', party: null }, 'Pick the owner of the goods'],
    ['only blank rows', { rows: [blankRow(), blankRow()] }, 'Add the goods'],
    ['a quantity that does not read', { rows: [{ ...blankRow(), description: 'Cloth', quantity: '1.2345' }] }, 'Give the quantity as a number above zero, up to 3 decimals'],
    ['a value that is not rupees', { rows: [{ ...blankRow(), description: 'Cloth', quantity: '1', value: '12.345' }] }, 'Give the value in rupees'],
    ['only a quantity', { rows: [{ ...blankRow(), quantity: '3' }] }, 'Describe the goods'],
    ['a one-letter description', { rows: [{ ...blankRow(), description: 'x', quantity: '3' }] }, 'Describe the goods'],
    ['an item names the goods', { rows: [{ ...blankRow(), item: { id: 'p1', name: 'Brass blank' }, quantity: '3' }] }, null],
    ['an e-way bill of 11 digits', { ewayBillNumber: '12345678901' }, 'An e-way bill number has 12 digits'],
    ['an e-way bill of 12 digits', { ewayBillNumber: '123456789012' }, null],
  ])('%s', (_, patch, want) => expect(challanProblem(form(patch))).toBe(want));

  it('sends a blank value as 0, the item of an OUT line, and a blank row not at all', () => {
    const body = challanPayload(form({
      process: ' Dyeing ', declaredPlace: true,
      rows: [{ ...blankRow(), item: { id: 'p1', name: 'Grey cloth' }, hsn: '5208', unit: 'MTR', quantity: '50', value: '' }, blankRow()],
    }));
    expect(body).toMatchObject({ direction: 'OUT', contactId: 'ct_1', process: 'Dyeing', declaredPlace: true });
    expect(body).not.toHaveProperty('notes');
    expect(body.lines).toEqual([{ productId: 'p1', description: 'Grey cloth', hsn: '5208', unit: 'MTR', quantity: '50', valuePaise: 0 }]);
  });

  it('an IN challan carries no item and declares no place, and a value in rupees goes as paise', () => {
    const body = challanPayload(form({
      direction: 'IN', declaredPlace: true,
      rows: [{ ...blankRow(), item: { id: 'p1', name: 'Grey cloth' }, description: 'Owner cloth', quantity: '2.5', value: '1,250.50' }],
    }));
    expect(body.declaredPlace).toBe(false);
    expect(body.lines).toEqual([{ description: 'Owner cloth', unit: 'NOS', quantity: '2.5', valuePaise: 125050 }]);
  });
});
