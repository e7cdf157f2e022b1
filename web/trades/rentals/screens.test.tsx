import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getRental: vi.fn(), updateRental: vi.fn(), listRoomServices: vi.fn(), getRentalsAvailability: vi.fn(), returnRentalQuote: vi.fn(),
  returnRental: vi.fn(), addRentalDeposit: vi.fn(), listRentals: vi.fn(), createRental: vi.fn(), listRentalPhotos: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { RentalForm } from './RentalForm';
import { RentalReturn } from './RentalReturn';
import { RentalDetail } from './RentalDetail';
import { RentalList } from './RentalList';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const booking = (patch: Record<string, unknown> = {}) => ({
  id: 'rn1', number: 'RNT/2627/4', status: 'BOOKED', overdue: false, contactId: 'ct_1', customerName: 'Mehta Caterers', rateBasis: 'DAY', graceHours: 0,
  outAt: '2026-05-01T10:00:00+05:30', dueBackAt: '2026-05-03T10:00:00+05:30', lines: [{ serviceItemId: 'tent', name: 'Tent', quantity: '10', ratePaise: 150000 }],
  deposits: [], advances: [], depositPaise: 0, depositHeldPaise: 200000, suggestedDepositPaise: 0, invoiceId: null, invoice: null, ...patch,
});
const stock = [{ serviceItemId: 'tent', name: 'Tent', ratePaise: 150000, ownedQty: '5', freeQty: '3' }];

describe('the booking form', () => {
  it('a refusal that says to book anyway turns the button, and the next save carries allowOverbook', async () => {
    calls.getRental.mockResolvedValue(booking({ lines: [{ serviceItemId: 'tent', name: 'Tent', quantity: '2', ratePaise: 150000 }] }));
    calls.listRoomServices.mockResolvedValue({ items: [{ id: 'tent', name: 'Tent', sellingPricePaise: 150000 }] });
    calls.getRentalsAvailability.mockResolvedValue({ items: stock });
    calls.updateRental.mockRejectedValueOnce(new Error('Only 1 of Tent are free on these dates. Book anyway to go ahead.')).mockResolvedValueOnce({ id: 'rn1' });
    const open = vi.fn();
    render(<RentalForm id="rn1" open={open} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Save booking' }));
    await screen.findByText('Only 1 of Tent are free on these dates. Book anyway to go ahead.');
    expect(calls.updateRental.mock.calls[0][1]).not.toHaveProperty('allowOverbook');
    fireEvent.click(await screen.findByRole('button', { name: 'Book anyway' }));
    await waitFor(() => expect(open).toHaveBeenCalledWith({ id: 'rn1' }));
    expect(calls.updateRental.mock.calls[1][1]).toMatchObject({ allowOverbook: true, outAt: '2026-05-01T10:00:00+05:30', graceHours: 0 });
  });

  it('4 wanted of 3 free warns and books anyway; hired from a vendor they do not count', async () => {
    calls.getRental.mockResolvedValue(booking({ lines: [{ serviceItemId: 'tent', name: 'Tent', quantity: '4', ratePaise: 150000 }] }));
    calls.listRoomServices.mockResolvedValue({ items: [{ id: 'tent', name: 'Tent', sellingPricePaise: 150000 }] });
    calls.getRentalsAvailability.mockResolvedValue({ items: stock });
    render(<RentalForm id="rn1" open={() => {}} go={() => {}} />);
    await screen.findByText('More is wanted than you have free on these dates. You can still book it, but check first.');
    expect(screen.getByRole('button', { name: 'Book anyway' })).toBeTruthy();
    expect(calls.getRentalsAvailability).toHaveBeenCalledWith({ from: '2026-05-01T10:00:00+05:30', to: '2026-05-03T10:00:00+05:30', excludeId: 'rn1' });
    fireEvent.change(screen.getByLabelText('Hired from an outside vendor (name, optional)'), { target: { value: 'Patel Tent House' } });
    await screen.findByRole('button', { name: 'Save booking' });
    expect(screen.queryByText(/More is wanted/)).toBeNull();
  });

  it('an assistant prefill fills the form; a booking queued offline goes back to the list', async () => {
    calls.listRoomServices.mockResolvedValue({ items: [{ id: 'tent', name: 'Tent', sellingPricePaise: 150000 }] });
    calls.getRentalsAvailability.mockResolvedValue({ items: stock });
    calls.createRental.mockResolvedValue({ id: 'queued', queued: true });
    const open = vi.fn();
    const start = { customer: { id: 'ct_1', name: 'Mehta Caterers' }, outDay: '2030-01-10', backDay: '2030-01-12', lines: [{ serviceItemId: 'tent', quantity: 2 }] };
    render(<RentalForm id={null} start={start} open={open} go={() => {}} />);
    await screen.findByText('Billed for: 2 days');
    fireEvent.click(await screen.findByRole('button', { name: 'Save booking' }));
    await waitFor(() => expect(open).toHaveBeenCalledWith({}));
    const body = calls.createRental.mock.calls[0][0];
    expect(body).toMatchObject({ contactId: 'ct_1', lines: [{ serviceItemId: 'tent', quantity: '2' }] });
    expect(body.outAt.slice(0, 10)).toBe('2030-01-10');
    expect(body.dueBackAt.slice(0, 10)).toBe('2030-01-12');
  });

  it('a billed booking cannot be edited', async () => {
    calls.getRental.mockResolvedValue(booking({ invoiceId: 'inv1' }));
    render(<RentalForm id="rn1" open={() => {}} go={() => {}} />);
    await screen.findByText('This booking is billed, returned or cancelled — it cannot be changed.');
  });
});

describe('the return', () => {
  const out = () => booking({ status: 'OUT', wentOutAt: '2026-05-01T15:00:00+05:30' });
  it('checks the sum, quotes the penalty of a damage and keeps the recovery within the deposit held', async () => {
    calls.getRental.mockResolvedValue(out());
    calls.listRoomServices.mockResolvedValue({ items: [] });
    calls.returnRentalQuote.mockResolvedValue({ totalPaise: 350000 });
    calls.returnRental.mockResolvedValue(null);
    const open = vi.fn();
    render(<RentalReturn id="rn1" open={open} />);
    const save = (await screen.findByRole('button', { name: 'Save the return' })) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Back'), { target: { value: '8' } });
    fireEvent.change(screen.getByLabelText('Damaged'), { target: { value: '1' } });
    expect(screen.getByText('Back + damaged + missing must be 10')).toBeTruthy();
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Back'), { target: { value: '9' } });
    await screen.findByText('The items ask for a penalty of ₹3,500.00 for what is damaged or missing.', {}, { timeout: 2000 });
    expect(calls.returnRentalQuote).toHaveBeenCalledTimes(1);
    expect(calls.returnRentalQuote).toHaveBeenCalledWith('rn1', { lines: [{ back: '9', damaged: '1', missing: '0' }] });
    fireEvent.click(screen.getByRole('button', { name: 'Use this amount' }));
    expect((screen.getByLabelText('Damage recovery from the deposit (₹)') as HTMLInputElement).value).toBe('2000');
    fireEvent.change(screen.getByLabelText('Damage recovery from the deposit (₹)'), { target: { value: '2500' } });
    expect(screen.getByText('Damage recovery cannot be more than the deposit held. Put the rest in a charge below.')).toBeTruthy();
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Damage recovery from the deposit (₹)'), { target: { value: '2000' } });
    fireEvent.click(save);
    await waitFor(() => expect(calls.returnRental).toHaveBeenCalledWith('rn1', { lines: [{ back: '9', damaged: '1', missing: '0' }], damageRecoveryPaise: 200000 }));
    expect(open).toHaveBeenCalledWith({ id: 'rn1' });
    fireEvent.change(screen.getByLabelText('Damaged'), { target: { value: '0' } });
    fireEvent.change(screen.getByLabelText('Back'), { target: { value: '10' } });
    await waitFor(() => expect(screen.queryByText(/ask for a penalty/)).toBeNull());
  });

  it('only a booking that went out can come back', async () => {
    calls.getRental.mockResolvedValue(booking());
    render(<RentalReturn id="rn1" open={() => {}} />);
    await screen.findByText('Only a booking that went out can come back.');
  });
});

describe('the booking screen and the list', () => {
  it.each([
    ['BOOKED', ['Edit', 'Mark gone out', 'Cancel booking'], 'Mark the goods gone out first, then make the bill.'],
    ['OUT', ['Edit', 'Record the return', 'Make the bill'], null],
    ['RETURNED', ['Make the bill'], null],
    ['CANCELLED', [], null],
  ] as const)('a %s booking offers its own moves', async (status, want, billLine) => {
    calls.getRental.mockResolvedValue(booking({ status }));
    calls.listRentalPhotos.mockResolvedValue({ items: [] });
    render(<RentalDetail id="rn1" open={() => {}} go={() => {}} />);
    await screen.findByText('The booking');
    for (const b of ['Edit', 'Mark gone out', 'Cancel booking', 'Record the return', 'Make the bill'])
      expect(screen.queryByRole('button', { name: b }) !== null, b).toBe((want as readonly string[]).includes(b));
    if (billLine) expect(screen.getByText(billLine)).toBeTruthy();
  });

  it.each([
    [19_999_99, false],
    [20_000_00, true],
  ])('a cash deposit of %i paise shows the cash notice: %s', async (paise, shown) => {
    calls.getRental.mockResolvedValue(booking());
    render(<RentalDetail id="rn1" open={() => {}} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Take deposit' }));
    fireEvent.change(document.querySelector('input[name="depositAmount"]')!, { target: { value: (paise / 100).toFixed(2) } });
    expect(screen.queryByText(/Income-tax s\.269SS/) !== null).toBe(shown);
  });

  it('Enter on a tag typed in lower case with a hyphen and a space opens the booking of that number', async () => {
    calls.listRentals.mockImplementation(async (q: { search?: string }) => ({
      items: q.search ? [{ id: 'rn9', number: 'RNT/2627/12', customerName: 'A', outAt: '', dueBackAt: '', overdue: false, status: 'BOOKED' }] : [],
      openCounts: { BOOKED: 0, OUT: 0 },
    }));
    const open = vi.fn();
    render(<RentalList dueBack={false} open={open} />);
    const search = await screen.findByLabelText('Booking no., customer or venue');
    fireEvent.change(search, { target: { value: 'rnt/26-27/ 12' } });
    fireEvent.keyDown(search, { key: 'Enter' });
    await waitFor(() => expect(open).toHaveBeenCalledWith({ id: 'rn9' }));
  });
});
