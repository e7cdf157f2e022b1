import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getCourierSettings: vi.fn(), getCourierQuote: vi.fn(), listCourierConsignments: vi.fn(), getCourierConsignment: vi.fn(),
  createCourierConsignment: vi.fn(), setCourierConsignmentStatus: vi.fn(), billCourier: vi.fn(), downloadCourierConsignmentSlip: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { Courier } from './index';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.restoreAllMocks(); });

const row = (id: string, number: string, more: Record<string, unknown> = {}) => ({
  id, number, bookedOn: '2026-12-17', consigneeName: 'Anil Shah', consigneePincode: '400001', weightGrams: 1200, freightPaise: 15000, codPaise: 0,
  status: 'BOOKED', invoiceId: null, consignorContactId: 'ct_mehta', ...more,
});
const parcel = (more: Record<string, unknown> = {}) => ({
  ...row('cr1', 'CR-1'), consignorName: 'Mehta Caterers', consignorPhone: null, consigneePhone: '98200 22222', consigneeAddress: 'Fort', zone: 'Mumbai',
  pieces: 2, contents: 'Sweets', partnerAwb: null, freightTyped: false, codFeePaise: 0, codCollectedPaise: 0, commissionPaise: 1500,
  receiverName: null, returnReason: null, remittance: null, invoice: null, ...more,
});

describe('the courier desk', () => {
  it('ticks only a customer\'s unbilled parcels, without opening them, and bills the ticked ones together', async () => {
    calls.listCourierConsignments.mockResolvedValue({ items: [row('cr2', 'CR-2'), row('cr1', 'CR-1', { consignorContactId: null, codPaise: 150000 })] });
    calls.billCourier.mockResolvedValue({ invoiceId: 'inv9' });
    const go = vi.fn();
    render(<Courier route={{ name: 'courier' }} go={go} />);
    await screen.findByText('CR-2');
    expect(screen.getByRole('row', { name: /CR-1/ }).textContent).toContain('₹1,500.00');
    expect(screen.getByRole('row', { name: /CR-2/ }).textContent).toContain('Anil Shah · 400001');
    expect(screen.queryByLabelText('Pick CR-1')).toBeNull();
    fireEvent.click(screen.getByLabelText('Pick CR-2'));
    expect(go).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('tab', { name: 'Delivered' }));
    expect(screen.queryByRole('button', { name: /Make one bill/ })).toBeNull();
    expect(calls.listCourierConsignments).toHaveBeenLastCalledWith({ page: 1, status: 'DELIVERED' });
    fireEvent.click(screen.getByRole('tab', { name: 'Open' }));
    await screen.findByText('CR-2');
    fireEvent.click(screen.getByLabelText('Pick CR-2'));
    fireEvent.click(screen.getByRole('button', { name: 'Make one bill for 1 parcels' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'inv9' }));
    expect(calls.billCourier.mock.lastCall?.[0]).toEqual({ ids: ['cr2'] });
    fireEvent.click(screen.getByRole('cell', { name: 'CR-2' }));
    expect(go).toHaveBeenLastCalledWith({ name: 'courier', id: 'cr2' });
  });

  it('with an empty chart takes a typed zone, says the chart cannot price it and books at a typed freight', async () => {
    calls.getCourierSettings.mockResolvedValue({ chart: { zones: [] } });
    calls.getCourierQuote.mockResolvedValue({ freightPaise: null, codFeePaise: 0, problem: null });
    calls.createCourierConsignment.mockResolvedValue({ queued: true });
    const go = vi.fn();
    render(<Courier route={{ name: 'courier', mode: 'new' }} go={go} />);
    await screen.findByText(/Your rate chart is empty/);
    const book = () => screen.getByRole('button', { name: 'Book the parcel' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText("Or a walk-in sender's name"), { target: { value: 'Ravi Traders' } });
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: 'Anil Shah' } });
    fireEvent.change(screen.getByLabelText('Zone'), { target: { value: 'Surat' } });
    fireEvent.change(screen.getByLabelText('Weight (kg)'), { target: { value: '2.5' } });
    fireEvent.change(screen.getByLabelText('Pincode'), { target: { value: '39a5001' } });
    expect((screen.getByLabelText('Pincode') as HTMLInputElement).value).toBe('395001');
    await screen.findByText('The rate chart cannot price this parcel.');
    expect(calls.getCourierQuote).toHaveBeenLastCalledWith({ zone: 'Surat', weightGrams: 2500 });
    expect(book().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Freight for this parcel (₹)'), { target: { value: '180' } });
    expect(book().disabled).toBe(false);
    fireEvent.click(book());
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'courier' }));
    expect(calls.createCourierConsignment.mock.lastCall?.[0]).toMatchObject({ zone: 'Surat', weightGrams: 2500, freightPaise: 18000, consigneePincode: '395001' });
  });

  it('holds a COD parcel\'s delivery until the payer is named, and asks before a cancel', async () => {
    calls.getCourierConsignment.mockResolvedValue(parcel({ codPaise: 150000, codFeePaise: 3000 }));
    calls.setCourierConsignmentStatus.mockResolvedValue(null);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    render(<Courier route={{ name: 'courier', id: 'cr1' }} go={() => {}} />);
    await screen.findByRole('heading', { name: 'CR-1' });
    expect(screen.getByText('Mumbai · 1.2 kg · 2 pieces · Sweets')).toBeTruthy();
    expect(document.querySelector('[data-freight]')?.textContent).toBe('₹150.00 + COD fee ₹30.00');
    const delivered = screen.getByRole('button', { name: 'Delivered' }) as HTMLButtonElement;
    expect(delivered.disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Cancel parcel' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Reason (for return or cancel)'), { target: { value: 'Sender asked' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel parcel' }));
    expect(confirm).toHaveBeenCalled();
    expect(calls.setCourierConsignmentStatus).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Who paid the cash (receiver name)'), { target: { value: ' Anil ' } });
    fireEvent.click(delivered);
    await waitFor(() => expect(calls.setCourierConsignmentStatus).toHaveBeenCalledWith('cr1', { status: 'DELIVERED', receiverName: 'Anil' }));
    await waitFor(() => expect(calls.getCourierConsignment).toHaveBeenCalledTimes(2));
  });

  it('lets a prepaid parcel on its way be delivered without a name, and shows its bill as a draft', async () => {
    calls.getCourierConsignment.mockResolvedValue(parcel({ status: 'IN_TRANSIT', invoiceId: 'inv1', invoice: { id: 'inv1', invoiceNumber: null } }));
    render(<Courier route={{ name: 'courier', id: 'cr1' }} go={() => {}} />);
    await screen.findByRole('heading', { name: 'CR-1' });
    expect((screen.getByRole('button', { name: 'Delivered' }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.queryByRole('button', { name: 'Send out' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cancel parcel' })).toBeNull();
    expect(screen.getByLabelText('Receiver name')).toBeTruthy();
    expect(document.querySelector('[data-cod]')?.textContent).toBe('Prepaid');
    expect(screen.getByRole('button', { name: 'Draft' })).toBeTruthy();
  });
});
