import { describe, expect, it } from 'vitest';
import { tradeProfile } from '../../trades/tradeProfile';
import {
  approvalBillBy, canSaveChallan, cancelReasonOk, challanBody, challanReasonLabel, EMPTY_SHIP_TO, followTradeReason,
  leftOf, reasonNote, shipToBody, shipToChip, viewActions, type Challan, type ChallanForm,
} from './challanRules';

const challan = (over: Partial<Challan> = {}): Challan => ({
  id: 'dc1', status: 'DISPATCHED', challanNumber: 'DC/2026-27/0001', challanDate: '2026-08-31', contactId: 'ct1',
  reason: 'SUPPLY_ON_APPROVAL', dispatchedAt: '2026-08-31T10:00:00.000Z', receivedBackAt: null, invoice: null,
  lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10', returnedQuantity: '0' }], ...over,
});

describe('the bill-by date of goods on approval', () => {
  it.each([
    ['20:00 UTC on 31 August is 1 September in India', '2026-08-31T20:00:00.000Z', '2027-03-01'],
    ['31 August in India ends on the last day of February', '2026-08-31T10:00:00.000Z', '2027-02-28'],
    ['in a leap year that is the 29th', '2027-08-31T10:00:00.000Z', '2028-02-29'],
  ])('%s', (_what, dispatchedAt, want) => {
    expect(approvalBillBy(challan({ dispatchedAt }), Date.parse('2026-09-02T00:00:00Z'))).toEqual({ date: want, state: 'open' });
  });

  it.each([
    ['a day before the month before', '2027-01-31', 'open'],
    ['the day one month before', '2027-02-01', 'soon'],
    ['the bill-by day itself', '2027-03-01', 'soon'],
    ['the day after', '2027-03-02', 'due'],
  ])('%s is %s', (_what, today, state) => {
    const c = challan({ dispatchedAt: '2026-08-31T20:00:00.000Z' });
    expect(approvalBillBy(c, Date.parse(`${today}T06:00:00Z`))?.state).toBe(state);
  });

  it('still runs while part of the goods is out', () => {
    const part = challan({ receivedBackAt: '2026-09-10T10:00:00.000Z', lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10', returnedQuantity: '4' }] });
    expect(approvalBillBy(part, Date.parse('2026-09-12T00:00:00Z'))?.date).toBe('2027-02-28');
  });

  it.each([
    ['another reason', { reason: 'JOB_WORK' }],
    ['a draft', { status: 'DRAFT' }],
    ['goods received back', { receivedBackAt: '2026-09-10T10:00:00.000Z', lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10', returnedQuantity: '10' }] }],
    ['a billed challan', { invoice: { id: 'inv1' } }],
    ['no dispatch moment', { dispatchedAt: null }],
  ])('has none for %s', (_what, over) => {
    expect(approvalBillBy(challan(over as Partial<Challan>), Date.now())).toBeNull();
  });
});

describe('reason labels and notes', () => {
  const contractor = tradeProfile('contractor', []);
  const retail = tradeProfile('retail', []);
  it('a contractor prints its own words and note for OWN_USE; a retail shop the common ones and none', () => {
    expect([challanReasonLabel(contractor, 'OWN_USE', 'en'), reasonNote(contractor, 'OWN_USE', 'en')])
      .toEqual(['Material to site / project', 'Material sent to the project site. Not a sale.']);
    expect([challanReasonLabel(retail, 'OWN_USE', 'en'), reasonNote(retail, 'OWN_USE', 'en')]).toEqual(['Own use', '']);
  });
  it.each([
    ['a code outside the trade list', 'contractor', 'EXHIBITION', 'Exhibition'],
    ['the vehicle code in any trade', 'retail', 'VEHICLE_DELIVERY', 'Delivery of a sold vehicle'],
    ['an unknown trade, the fixed words', null, 'VEHICLE_DELIVERY', 'Vehicle delivery (sold vehicle)'],
    ['an unknown code, itself', 'retail', 'GIFT', 'GIFT'],
  ])('%s', (_what, trade, code, want) => {
    expect(challanReasonLabel(trade ? tradeProfile(trade, []) : null, code, 'en')).toBe(want);
  });
  it('a new challan follows the trade until a reason is picked', () => {
    expect(followTradeReason('SUPPLY_ON_APPROVAL', ['VEHICLE_DELIVERY', 'OTHER'], true)).toBe('VEHICLE_DELIVERY');
    expect(followTradeReason('SUPPLY_ON_APPROVAL', ['OWN_USE', 'JOB_WORK', 'OTHER'], false)).toBe('OWN_USE');
    expect(followTradeReason('SUPPLY_ON_APPROVAL', ['JOB_WORK', 'SUPPLY_ON_APPROVAL'], false)).toBe('SUPPLY_ON_APPROVAL');
    expect(followTradeReason('SUPPLY_ON_APPROVAL', null, true)).toBe('SUPPLY_ON_APPROVAL');
  });
});

const form = (over: Partial<ChallanForm> = {}): ChallanForm => ({
  contactId: 'ct1', reason: 'JOB_WORK', challanDate: '2026-09-01', vehicleNumber: '', transporterName: '', lrNumber: '',
  ewayBillNumber: '', poNumber: '', poDate: '', deliveryDate: '', shipTo: null, notes: '', projectId: null,
  rows: [{ key: 1, productId: 'p1', name: 'Saree', quantity: '2' }, { key: 2, productId: null, name: '', quantity: '' }], ...over,
});

describe('saving the editor', () => {
  it.each([
    ['a customer, a line and a trailing blank row', {}, true],
    ['no customer', { contactId: null }, false],
    ['only the blank row', { rows: [{ key: 2, productId: null, name: '', quantity: '' }] }, false],
    ['a row with an item and no quantity', { rows: [{ key: 1, productId: 'p1', name: 'Saree', quantity: '' }] }, false],
    ['an 11-digit e-way bill number', { ewayBillNumber: '12345678901' }, false],
    ['a 12-digit e-way bill number', { ewayBillNumber: '123456789012' }, true],
    ['two serial numbers for two pieces', { rows: [{ key: 1, productId: 'p1', name: 'Phone', quantity: '2', tracksSerials: true, serialNumbers: ['A1', 'A2'] }] }, true],
    ['one serial number for two pieces', { rows: [{ key: 1, productId: 'p1', name: 'Phone', quantity: '2', tracksSerials: true, serialNumbers: ['A1'] }] }, false],
    ['a serial-tracked 2.5', { rows: [{ key: 1, productId: 'p1', name: 'Phone', quantity: '2.5', tracksSerials: true, serialNumbers: ['A1', 'A2', 'A3'] }] }, false],
  ])('%s: %s', (_what, over, want) => {
    expect(canSaveChallan(form(over as Partial<ChallanForm>))).toBe(want);
  });

  it('sends trimmed fields, leaves out the empty ones and the blank row, and clears a project only on a saved challan', () => {
    const f = form({ vehicleNumber: ' GJ01AB1234 ', poNumber: '  ', notes: ' Handle with care ' });
    expect(challanBody(f, undefined, false)).toEqual({
      contactId: 'ct1', reason: 'JOB_WORK', challanDate: '2026-09-01', vehicleNumber: 'GJ01AB1234', notes: 'Handle with care',
      lines: [{ productId: 'p1', quantity: '2', description: 'Saree' }],
    });
    expect(challanBody(f, null, true)).toMatchObject({ tradeFields: null, contractProjectId: null });
  });

  it('a delivery address without a city is not sent and its chip says so', () => {
    const half = { ...EMPTY_SHIP_TO, line1: '12 Ring Road', stateCode: '24' };
    expect(shipToBody(half)).toBeNull();
    expect(shipToChip(half)).toBe('Ship to — not filled yet');
    expect(challanBody(form({ shipTo: half }), undefined, false)).not.toHaveProperty('shipTo');
    const full = { ...half, city: ' Surat ', pincode: '395003' };
    expect(shipToChip(full)).toBe('Ship to: 12 Ring Road, Surat');
    expect(shipToBody(full)).toEqual({ line1: '12 Ring Road', city: 'Surat', state: 'Gujarat', stateCode: '24', pincode: '395003' });
  });
});

const BACK = '2026-09-10T10:00:00.000Z';

describe('what a view offers', () => {
  const offered = (c: Challan) => Object.entries(viewActions(c)).filter(([, on]) => on).map(([k]) => k);
  it.each([
    ['a draft', challan({ status: 'DRAFT', challanNumber: null, dispatchedAt: null }), ['cancel', 'edit', 'dispatch']],
    ['goods on approval out', challan(), ['cancel', 'edit', 'receiveBack', 'convert']],
    ['four of ten back', challan({ receivedBackAt: BACK, lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10', returnedQuantity: '4' }] }),
      ['cancel', 'edit', 'receiveBack', 'convert']],
    ['everything back', challan({ receivedBackAt: BACK, lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10', returnedQuantity: '10' }] }),
      ['cancel', 'edit']],
    ['received back by a cloud that keeps no count per line', challan({ receivedBackAt: BACK, lines: [{ id: 'l1', productId: 'p1', sourceName: 'Saree', quantity: '10' }] }),
      ['cancel', 'edit']],
    ['a billed challan', challan({ invoice: { id: 'inv1' } }), ['openInvoice', 'edit']],
    ['a cancelled one', challan({ status: 'CANCELLED' }), ['edit']],
  ])('%s', (_what, c, want) => {
    expect(offered(c)).toEqual(want);
  });

  it.each(['LINE_SALE', 'OWN_USE', 'OTHER', 'VEHICLE_DELIVERY'])('goods sent for %s are not received back', (reason) => {
    expect(viewActions(challan({ reason })).receiveBack).toBe(false);
  });

  it('counts what is still out in thousandths', () => {
    expect(leftOf({ id: 'l', productId: 'p', sourceName: 'Rice', quantity: '2.5', returnedQuantity: '0.75' })).toBe('1.75');
  });

  it.each([['ab', false], ['   ab   ', false], [' abc ', true]])('a cancel reason %j is enough: %s', (text, ok) => {
    expect(cancelReasonOk(text)).toBe(ok);
  });
});
