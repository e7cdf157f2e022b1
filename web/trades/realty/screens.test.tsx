import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getRealtyUnit: vi.fn(), billRealtyStage: vi.fn(), createRealtyUnit: vi.fn(), saveRealtyUnitSchedule: vi.fn(), cancelRealtyUnitBooking: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { UnitDetail } from './UnitDetail';
import { UnitForm } from './UnitForm';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.restoreAllMocks(); });

const stage = (id: string, label: string, shareBps: number, amountPaise: number, status: 'PENDING' | 'BILLED', patch: Record<string, unknown> = {}) => ({
  id, label, shareBps, amountPaise, status, gst: { treatment: 'RESIDENTIAL' }, tdsPaise: 0, invoiceId: status === 'BILLED' ? `in_${id}` : null,
  invoiceNumber: null, ...patch,
});
const unit = (stages: unknown[], patch: Record<string, unknown> = {}) => ({
  id: 'ru1', projectName: 'Sunrise Heights', block: 'A', unitNo: 'A-101', kind: 'FLAT', agreementPaise: 400_000_000, status: 'BOOKED',
  buyerName: 'Mehta', bookedOn: '2026-01-05', billedPaise: 40_000_000, toBillPaise: 360_000_000, stages, ...patch,
});

describe('the unit screen', () => {
  it('with stage 1 billed and stage 2 pending only stage 2 offers the bill; the schedule and the booking stay; no hand-over', async () => {
    calls.getRealtyUnit.mockResolvedValue(unit([
      stage('s1', 'Booking', 1000, 40_000_000, 'BILLED', { invoiceNumber: 'INV/26-27/0007' }),
      stage('s2', 'Plinth', 3000, 120_000_000, 'PENDING'), stage('s3', 'Slab', 6000, 240_000_000, 'PENDING'),
    ]));
    calls.billRealtyStage.mockResolvedValue({ invoiceId: 'in_2' });
    const go = vi.fn();
    render(<UnitDetail id="ru1" open={() => {}} go={go} />);
    const bills = await screen.findAllByRole('button', { name: 'Make the bill' });
    expect(bills.map((b) => (b as HTMLButtonElement).disabled)).toEqual([false, true]);
    expect(screen.queryByRole('button', { name: 'Change the schedule' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cancel the booking' })).toBeNull();
    expect((screen.getByRole('button', { name: 'Hand over the unit' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'INV/26-27/0007' }));
    expect(go).toHaveBeenLastCalledWith({ name: 'invoice', id: 'in_s1' });
    fireEvent.click(bills[0]);
    await waitFor(() => expect(go).toHaveBeenLastCalledWith({ name: 'invoice', id: 'in_2' }));
    expect(calls.billRealtyStage.mock.calls[0][0]).toBe('s2');
  });

  it('a refused bill shows the message and reads the unit again', async () => {
    calls.getRealtyUnit.mockResolvedValue(unit([stage('s1', 'Full payment', 10000, 400_000_000, 'PENDING')]));
    calls.billRealtyStage.mockRejectedValue(new Error('Only a booked unit\'s stages are billed.'));
    render(<UnitDetail id="ru1" open={() => {}} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Make the bill' }));
    await screen.findByText('Only a booked unit\'s stages are billed.');
    await waitFor(() => expect(calls.getRealtyUnit).toHaveBeenCalledTimes(2));
  });

  it('nothing billed: the booking is taken back only after the question; the schedule saves only when it adds up', async () => {
    calls.getRealtyUnit.mockResolvedValue(unit([stage('s1', 'Booking', 5000, 200_000_000, 'PENDING'), stage('s2', 'Possession', 5000, 200_000_000, 'PENDING')]));
    calls.cancelRealtyUnitBooking.mockResolvedValue(null);
    calls.saveRealtyUnitSchedule.mockResolvedValue(null);
    const ask = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<UnitDetail id="ru1" open={() => {}} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel the booking' }));
    expect(ask).toHaveBeenCalledWith('Take this booking back?');
    expect(calls.cancelRealtyUnitBooking).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel the booking' }));
    await waitFor(() => expect(calls.cancelRealtyUnitBooking).toHaveBeenCalledWith('ru1', {}));

    fireEvent.click(await screen.findByRole('button', { name: 'Change the schedule' }));
    const editor = screen.getByRole('button', { name: 'Save the schedule' }).closest('[data-reschedule]') as HTMLElement;
    const percents = within(editor).getAllByLabelText('Percent');
    fireEvent.change(percents[1], { target: { value: '49.99' } });
    expect(within(editor).getByText('Adds up to 99.99%')).toBeTruthy();
    expect(within(editor).getByRole('alert').textContent).toBe('The stages must add up to 100%');
    expect((screen.getByRole('button', { name: 'Save the schedule' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(percents[1], { target: { value: '100.5' } });
    expect(within(editor).getByText('Check the percents')).toBeTruthy();
    fireEvent.change(percents[1], { target: { value: '50' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save the schedule' }));
    await waitFor(() => expect(calls.saveRealtyUnitSchedule).toHaveBeenCalledWith('ru1', {
      stages: [{ label: 'Booking', shareBps: 5000 }, { label: 'Possession', shareBps: 5000 }],
    }));
  });
});

describe('the unit form', () => {
  it('a plot sends no affordable claim though the switch was on for the flat; a queued save goes back to the list', async () => {
    calls.createRealtyUnit.mockResolvedValue({ id: 'queued', queued: true });
    const open = vi.fn();
    render(<UnitForm id={null} open={open} />);
    const save = screen.getByRole('button', { name: 'Save the unit' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Project'), { target: { value: 'Green Plots' } });
    fireEvent.change(screen.getByLabelText('Unit no.'), { target: { value: 'P-7' } });
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Amount in the agreement/), { target: { value: '12,00,000' } });
    expect(save.disabled).toBe(false);
    fireEvent.click(screen.getByLabelText('Affordable housing (GST 1% instead of 5%)'));
    fireEvent.change(screen.getByLabelText('Kind of unit'), { target: { value: 'PLOT' } });
    expect(screen.queryByLabelText('Affordable housing (GST 1% instead of 5%)')).toBeNull();
    fireEvent.click(save);
    await waitFor(() => expect(open).toHaveBeenCalledWith({}));
    expect(calls.createRealtyUnit.mock.calls[0][0]).toEqual({
      projectName: 'Green Plots', unitNo: 'P-7', kind: 'PLOT', agreementPaise: 120_000_000, affordable: false, metro: false,
    });
  });
});
