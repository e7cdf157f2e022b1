import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { channelFlags } from '../../cloud/endpoints/lookups';
import { EInvoice } from './EInvoice';
import { tripChangeBody, tripSheetBody } from './TripSheets';
import { extendBody, extendWindowOpen, raiseBody, vehicleBody, type EInvoiceOverview, type EInvoiceRow, type RaiseForm } from './einvoiceRules';

vi.mock('../../cloud/endpoints/lookups', () => ({ channelFlags: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogueDocuments', () => ({
  EWAY_BILL_THRESHOLD_PAISE: 5_000_000,
  documentCalls: {
    getEInvoice: vi.fn(), generateEInvoice: vi.fn(), createEInvoiceBulkGenerate: vi.fn(), cancelEInvoice: vi.fn(), generateEWayBill: vi.fn(),
    updateEWayBillVehicle: vi.fn(), cancelEWayBill: vi.fn(), extendEWayBill: vi.fn(), getEWayBillConsolidated: vi.fn(),
    createEWayBillConsolidated: vi.fn(), regenerateEWayBillConsolidated: vi.fn(),
    getGspConnection: vi.fn(), saveGspConnection: vi.fn(), testGspConnection: vi.fn(), deleteGspConnection: vi.fn(),
  },
}));
const calls = vi.mocked(documentCalls);
const HOUR = 3_600_000;
const NOW = Date.parse('2026-06-10T06:30:00.000Z');
const at = (hours: number) => new Date(NOW + hours * HOUR).toISOString();

const form = (patch: Partial<RaiseForm> = {}): RaiseForm => ({
  distance: '120', mode: 'ROAD', vehicle: 'gj 01 ab 1234', docNumber: '', docDate: '', transporterId: '', transporterName: '', anyway: false, ...patch,
});

describe('what the e-way forms may send', () => {
  it('makes a trip sheet of two bills at least, and refuses the sheet\'s own vehicle however it is typed', () => {
    expect(tripSheetBody(['e1'], 'GJ01AB1234', 'Ahmedabad', '24')).toBeNull();
    expect(tripSheetBody(['e1', 'e2'], ' gj01 ab1234', ' Anand ', '24')).toEqual({ ewayBillIds: ['e1', 'e2'], vehicleNumber: 'GJ01AB1234', fromPlace: 'Anand', fromStateCode: '24' });
    const sheet = { id: 't1', cewbNumber: '1234567890', status: 'ACTIVE', vehicleNumber: 'GJ01AB1234', fromStateCode: '24' };
    const change = { vehicle: 'gj 01 ab 1234', place: 'Nadiad', state: '24', reason: 1, remark: 'axle broke' };
    expect(tripChangeBody(sheet, change)).toBeNull();
    expect(tripChangeBody(sheet, { ...change, vehicle: 'gj07ef1111' })).toEqual({ vehicleNumber: 'GJ07EF1111', fromPlace: 'Nadiad', fromStateCode: '24', reasonCode: 1, remark: 'axle broke' });
    expect(tripChangeBody(sheet, { ...change, vehicle: 'GJ07EF1111', remark: 'no' })).toBeNull();
  });

  it.each([
    ['exactly ₹50,000 without the switch', form(), 5_000_000, null],
    ['exactly ₹50,000 asked for anyway', form({ anyway: true }), 5_000_000, { distanceKm: 120, transportMode: 'ROAD', vehicleNumber: 'GJ01AB1234', voluntary: true }],
    ['₹50,000.01', form(), 5_000_001, { distanceKm: 120, transportMode: 'ROAD', vehicleNumber: 'GJ01AB1234' }],
    ['no distance', form({ distance: '' }), 9_000_000, null],
    ['a distance of 0', form({ distance: '0' }), 9_000_000, null],
    ['five digits of distance', form({ distance: '12000' }), 9_000_000, null],
    ['by rail with its document', form({ mode: 'RAIL', docNumber: ' RR 55 ', docDate: '2026-06-09', transporterId: '24aafct1234k1z5 ', transporterName: ' Shah Roadways ' }), 9_000_000,
      { distanceKm: 120, transportMode: 'RAIL', transportDocNumber: 'RR 55', transportDocDate: '2026-06-09', transporterId: '24AAFCT1234K1Z5', transporterName: 'Shah Roadways' }],
  ])('%s', (_, f, total, body) => {
    expect(raiseBody(f, total)).toEqual(body);
  });

  it.each([
    [-8.01, false], [-8, true], [0, true], [7.99, true], [8.01, false],
  ])('extend at %s hours from the expiry is open: %s', (hours, open) => {
    expect(extendWindowOpen(new Date(NOW - hours * HOUR).toISOString(), NOW)).toBe(open);
  });

  it('needs a remark for "Other" on a vehicle change, and a vehicle for moving road goods on an extension', () => {
    expect(vehicleBody({ reason: 3, vehicle: 'MH12XY9876', place: 'Surat', remark: '  ' })).toBeNull();
    expect(vehicleBody({ reason: 1, vehicle: 'mh12 xy9876', place: ' Surat ', remark: '' }))
      .toEqual({ vehicleNumber: 'MH12XY9876', fromPlace: 'Surat', reasonCode: 1, transportMode: 'ROAD' });
    const ext = { moving: true, vehicle: '', place: 'Vadodara', state: '24', pin: '390001', km: '250', reason: 5, remark: 'accident' };
    expect(extendBody(ext, true)).toBeNull();
    expect(extendBody(ext, false)).toMatchObject({ consignmentStatus: 'M', remainingDistanceKm: 250 });
    expect(extendBody({ ...ext, moving: false }, true)).not.toHaveProperty('vehicleNumber');
    expect(extendBody({ ...ext, vehicle: 'gj05 cd4321', pin: '39000' }, true)).toBeNull();
  });
});

const row = (id: string, patch: Partial<EInvoiceRow> = {}): EInvoiceRow => ({
  invoiceId: id, invoiceNumber: `INV/26-27/${id}`, invoiceDate: '2026-06-09', buyerName: 'Mehta Caterers', totalPaise: 6_000_000, irnStatus: 'pending',
  irpWindow: { applies: true, state: 'open', lastDay: '2026-07-09' }, ewayBill: null, ewayRequired: true, ewayMayRaiseAnyway: true, ...patch,
});
const overview = (rows: EInvoiceRow[]): EInvoiceOverview => ({
  mode: 'sample', counts: { generated: 0, pending: rows.length, cancelled: 0, not_applicable: 0 }, eInvoiceMandatory: null, invoices: rows,
});
const ACTIVE = { id: 'ewb_1', ewbNumber: '781234567890', status: 'ACTIVE', mode: 'sample', vehicleNumber: 'GJ01AB1234', transportMode: 'ROAD' as const };

beforeEach(() => {
  vi.resetAllMocks();
  vi.mocked(channelFlags).mockResolvedValue({ einvoice: true } as Awaited<ReturnType<typeof channelFlags>>);
  calls.getEWayBillConsolidated.mockResolvedValue({ consolidated: [] });
  calls.getGspConnection.mockResolvedValue({ connected: false, status: 'none', platformReady: false, mode: 'sample' });
});
afterEach(cleanup);

const desk = (rows: EInvoiceRow[], invoiceId?: string) => {
  calls.getEInvoice.mockResolvedValue(overview(rows));
  return render(<EInvoice invoiceId={invoiceId} now={() => NOW} />);
};
const rowOf = async (number: string) => (await screen.findByText(number)).closest('tr') as HTMLElement;

describe('the e-invoice desk', () => {
  it('without the e-invoice channel shows only what it will offer after registration', async () => {
    vi.mocked(channelFlags).mockResolvedValue({ einvoice: false } as Awaited<ReturnType<typeof channelFlags>>);
    render(<EInvoice />);
    expect(await screen.findByText('Available after registration')).toBeTruthy();
    expect(calls.getEInvoice).not.toHaveBeenCalled();
  }, 20_000);

  it('in sample mode shows a sample IRN only after the clerk confirms, and sends nothing in bulk', async () => {
    desk([row('1'), row('2', { irpWindow: { applies: true, state: 'late', lastDay: '2026-05-01' } })]);
    const late = await rowOf('INV/26-27/2');
    expect((within(late).getByRole('button', { name: 'See a sample' }) as HTMLButtonElement).disabled).toBe(true);
    expect(within(late).getByText('Too late for the IRP: it takes a bill only for 30 days from its date. Ask your CA.')).toBeTruthy();
    const bulk = screen.getByRole('button', { name: 'Not connected — add your key' }) as HTMLButtonElement;
    expect(bulk.disabled).toBe(true);
    fireEvent.click(bulk);
    expect(calls.createEInvoiceBulkGenerate).not.toHaveBeenCalled();

    calls.generateEInvoice.mockResolvedValue({});
    fireEvent.click(within(await rowOf('INV/26-27/1')).getByRole('button', { name: 'See a sample' }));
    expect(screen.getByText('Create a sample IRN for INV/26-27/1?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show me the sample' }));
    await waitFor(() => expect(calls.generateEInvoice).toHaveBeenCalledWith('1', {}));
    await waitFor(() => expect(calls.getEInvoice).toHaveBeenCalledTimes(2));
  }, 20_000);

  it('shows the cloud\'s refusal of an IRN, and the fallback when it gives none', async () => {
    desk([row('1')]);
    calls.generateEInvoice.mockRejectedValueOnce(new Error('This invoice already has an IRN.')).mockRejectedValueOnce(new Error(''));
    for (const text of ['This invoice already has an IRN.', 'The IRP did not accept that invoice']) {
      fireEvent.click(within(await rowOf('INV/26-27/1')).getByRole('button', { name: 'See a sample' }));
      fireEvent.click(screen.getByRole('button', { name: 'Show me the sample' }));
      expect((await screen.findByRole('alert')).textContent).toBe(text);
    }
  }, 20_000);

  it('raises an e-way bill from the row once the form may be sent', async () => {
    desk([row('1', { totalPaise: 5_000_000 })]);
    fireEvent.click(within(await rowOf('INV/26-27/1')).getByRole('button', { name: 'Raise' }));
    const panel = screen.getByRole('region', { name: 'Sample e-way bill for INV/26-27/1' });
    const send = within(panel).getByRole('button', { name: 'Show the sample e-way bill' }) as HTMLButtonElement;
    fireEvent.change(within(panel).getByLabelText('Distance (km)'), { target: { value: '85' } });
    fireEvent.change(within(panel).getByLabelText(/^Vehicle number/), { target: { value: 'gj 01 ab 1234' } });
    expect(send.disabled).toBe(true);
    fireEvent.click(within(panel).getByRole('switch'));
    expect(send.disabled).toBe(false);
    calls.generateEWayBill.mockResolvedValue({});
    fireEvent.click(send);
    await waitFor(() => expect(calls.generateEWayBill).toHaveBeenCalledWith('1',
      { distanceKm: 85, transportMode: 'ROAD', vehicleNumber: 'GJ01AB1234', voluntary: true }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Sample e-way bill for INV/26-27/1' })).toBeNull());
  }, 20_000);

  it.each([
    ['a fresh one', { validUntil: at(30), cancellableUntil: at(20) }, ['Vehicle', 'Cancel']],
    ['one past its cancel window', { validUntil: at(30), cancellableUntil: at(-1) }, ['Vehicle']],
    ['one running out in 6 hours', { validUntil: at(6), cancellableUntil: at(-1) }, ['Vehicle', 'Extend']],
    ['one that ran out 7 hours ago', { validUntil: at(-7), cancellableUntil: at(-20) }, ['Extend']],
    ['one that ran out 9 hours ago', { validUntil: at(-9), cancellableUntil: at(-20) }, []],
  ])('offers on %s of the e-way bill: %j', async (_, moments, buttons) => {
    desk([row('1', { irnStatus: 'generated', irn: 'a'.repeat(64), ackDate: at(-30), ewayBill: { ...ACTIVE, ...moments } })]);
    const cell = (await rowOf('INV/26-27/1')).querySelectorAll('td')[5] as HTMLElement;
    expect(within(cell).queryAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
  }, 20_000);

  it('cancels an e-way bill with its reason and remark', async () => {
    desk([row('1', { irnStatus: 'generated', irn: 'b'.repeat(64), ewayBill: { ...ACTIVE, validUntil: at(30), cancellableUntil: at(20) } })]);
    fireEvent.click(within(await rowOf('INV/26-27/1')).getByRole('button', { name: 'Cancel' }));
    const panel = screen.getByRole('region', { name: 'Cancel e-way bill 781234567890?' });
    const send = within(panel).getByRole('button', { name: 'Cancel it' }) as HTMLButtonElement;
    expect(send.disabled).toBe(true);
    fireEvent.change(within(panel).getByLabelText('Reason'), { target: { value: '2' } });
    fireEvent.change(within(panel).getByLabelText('Remark'), { target: { value: ' order dropped ' } });
    calls.cancelEWayBill.mockRejectedValueOnce(new Error('An e-way bill can be cancelled only within 24 hours of making it.'));
    fireEvent.click(send);
    expect((await screen.findByRole('alert')).textContent).toBe('An e-way bill can be cancelled only within 24 hours of making it.');
    expect(calls.cancelEWayBill).toHaveBeenCalledWith('ewb_1', { reasonCode: 2, remark: 'order dropped' });
    expect(screen.getByRole('region', { name: 'Cancel e-way bill 781234567890?' })).toBeTruthy();
  }, 20_000);

  it('puts two live e-way bills on one vehicle; one live bill is not enough', async () => {
    const live = (id: string, ewb: string) => row(id, { irnStatus: 'generated', ewayBill: { ...ACTIVE, id: `ewb_${id}`, ewbNumber: ewb, validUntil: at(30), cancellableUntil: at(20) } });
    const view = desk([live('1', '781234567890'), row('2', { ewayBill: { ...ACTIVE, id: 'ewb_2', validUntil: at(-1) } })]);
    const put = await screen.findByRole('button', { name: 'Put bills on one vehicle' }) as HTMLButtonElement;
    expect(put.disabled).toBe(true);
    view.unmount();
    desk([live('1', '781234567890'), live('3', '781234567891')]);
    fireEvent.click(await screen.findByRole('button', { name: 'Put bills on one vehicle' }));
    const card = screen.getByRole('region', { name: 'Consolidated e-way bills' });
    fireEvent.click(within(card).getByLabelText(/781234567890/));
    fireEvent.click(within(card).getByLabelText(/781234567891/));
    fireEvent.change(within(card).getByLabelText('Vehicle number'), { target: { value: 'gj05 cd4321' } });
    fireEvent.change(within(card).getByLabelText('Starting from'), { target: { value: 'Anand' } });
    fireEvent.change(within(card).getByLabelText('State'), { target: { value: '24' } });
    calls.createEWayBillConsolidated.mockResolvedValue({});
    fireEvent.click(within(card).getByRole('button', { name: 'Make trip sheet (2)' }));
    await waitFor(() => expect(calls.createEWayBillConsolidated).toHaveBeenCalledWith(
      { ewayBillIds: ['ewb_1', 'ewb_3'], vehicleNumber: 'GJ05CD4321', fromPlace: 'Anand', fromStateCode: '24' }));
  }, 20_000);

  it('opened for one bill shows that bill only, until all are asked for', async () => {
    desk([row('1'), row('2')], '2');
    await screen.findByText('INV/26-27/2');
    expect(screen.queryByText('INV/26-27/1')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Show all bills' }));
    expect(screen.getByText('INV/26-27/1')).toBeTruthy();
  }, 20_000);
});
