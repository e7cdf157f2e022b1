import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { istDay } from '../../shell/format';
import { shiftDay } from './roomRules';

const calls = vi.hoisted(() => ({
  getRoomStay: vi.fn(), setRoomStayStatus: vi.fn(), listRooms: vi.fn(), updateRoomStay: vi.fn(), getRoomsBoard: vi.fn(), addRoomHousekeeping: vi.fn(), convertRoomStayToInvoice: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { StayDetail } from './StayDetail';
import { Rooms } from './Rooms';
import { StayForm } from './StayForm';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const today = istDay();
const stay = (patch: Record<string, unknown> = {}) => ({
  id: 's1', number: 'ST-0001', status: 'BOOKED', contactId: 'c1', customerName: 'Asha', roomId: 'r1',
  room: { number: '101', roomType: 'Deluxe', tariffPaise: 200000, maxGuests: 2, beds: 1, serviceItemId: 'sv' },
  guests: 2, checkInOn: shiftDay(today, 2), checkOutOn: shiftDay(today, 3), idProofType: 'AADHAAR', idProofLast4: '1234',
  nights: { count: 1, rates: [{ day: shiftDay(today, 2), paise: 200000 }] }, advances: [], vouchers: [], invoice: null, ...patch,
});
const button = (name: string) => screen.queryByRole('button', { name }) as HTMLButtonElement | null;

describe('the stay screen', () => {
  it('checking in two days early with an ID and within capacity asks once and sends confirmEarly only', async () => {
    calls.getRoomStay.mockResolvedValue(stay());
    calls.setRoomStayStatus.mockResolvedValue({});
    render(<StayDetail id="s1" go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Check in' }));
    expect(screen.getByText(/Checking in today bills 2 nights extra for the nights before it\. Check in anyway\?/)).toBeTruthy();
    expect(screen.queryByText(/No ID proof/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Yes, check in now' }));
    await waitFor(() => expect(calls.setRoomStayStatus).toHaveBeenCalledWith('s1', { status: 'CHECKED_IN', confirmEarly: true }));
  });
  it('without an ID asks the warnings together and sends both confirmations when early', async () => {
    calls.getRoomStay.mockResolvedValue(stay({ idProofType: null, idProofLast4: null, guests: 3 }));
    calls.setRoomStayStatus.mockResolvedValue({});
    render(<StayDetail id="s1" go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Check in' }));
    expect(screen.getByText(/No ID proof has been taken/)).toBeTruthy();
    expect(screen.getByText('Room 101 takes 2 guests; 3 are booked.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Yes, check in anyway' }));
    await waitFor(() => expect(calls.setRoomStayStatus).toHaveBeenCalledWith('s1', { status: 'CHECKED_IN', confirmWarnings: true, confirmEarly: true }));
  });
  it.each([
    ['BOOKED', ['Check in', 'Mark no-show', 'Cancel booking']],
    ['CHECKED_IN', ['Check out']],
    ['CHECKED_OUT', []],
  ] as const)('a %s stay offers its own moves, and the bill only once checked out', async (status, moves) => {
    calls.getRoomStay.mockResolvedValue(stay({ status }));
    render(<StayDetail id="s1" go={() => {}} />);
    const make = (await screen.findByRole('button', { name: 'Make the checkout bill' })) as HTMLButtonElement;
    expect(make.disabled).toBe(status !== 'CHECKED_OUT');
    for (const m of ['Check in', 'Check out', 'Mark no-show', 'Cancel booking']) expect(button(m) !== null).toBe((moves as readonly string[]).includes(m));
  });
  it('a cancel needs a reason before it is sent', async () => {
    calls.getRoomStay.mockResolvedValue(stay());
    calls.setRoomStayStatus.mockResolvedValue({});
    render(<StayDetail id="s1" go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel booking' }));
    const yes = button('Yes, cancel the booking')!;
    expect(yes.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Why is the booking cancelled?'), { target: { value: ' Plans changed ' } });
    fireEvent.click(yes);
    await waitFor(() => expect(calls.setRoomStayStatus).toHaveBeenCalledWith('s1', { status: 'CANCELLED', reason: 'Plans changed' }));
  });
});

describe('the board', () => {
  const board = (items: unknown[]) => ({ day: today, counts: { FREE: 1, DIRTY: 0 }, items });
  it('with no rooms shows only the empty card', async () => {
    calls.getRoomsBoard.mockResolvedValue(board([]));
    render(<Rooms route={{ name: 'rooms' }} go={() => {}} />);
    expect(await screen.findByText('No rooms yet')).toBeTruthy();
    expect(screen.queryByText(/^Free ·/)).toBeNull();
  });
  it('a dormitory shows its free beds and guests and opens its first stay; housekeeping does not open the card', async () => {
    calls.getRoomsBoard.mockResolvedValue(board([
      { room: { id: 'd', number: 'D1', beds: 4, isActive: true, housekeeping: 'CLEAN' }, state: 'OCCUPIED', bedsFree: 2,
        dormStays: [{ id: 'a', customerName: 'Ravi', beds: 1 }, { id: 'b', customerName: null, beds: 1 }] },
    ]));
    calls.addRoomHousekeeping.mockResolvedValue({});
    const go = vi.fn();
    render(<Rooms route={{ name: 'rooms' }} go={go} />);
    expect(await screen.findByText('2 of 4 beds free')).toBeTruthy();
    expect(screen.getByText('Ravi (1), Guest (1)')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Mark dirty' }));
    await waitFor(() => expect(calls.addRoomHousekeeping).toHaveBeenCalledWith('d', { status: 'DIRTY' }));
    expect(go).not.toHaveBeenCalled();
    fireEvent.click(screen.getByText('D1'));
    expect(go).toHaveBeenCalledWith({ name: 'rooms', id: 'a' });
  });
  it('"Today" is disabled on today, and the day moves across a month end and back', async () => {
    calls.getRoomsBoard.mockResolvedValue(board([]));
    render(<Rooms route={{ name: 'rooms' }} go={() => {}} />);
    await screen.findByText('No rooms yet');
    expect(button('Today')!.disabled).toBe(true);
    const day = screen.getByLabelText('Day') as HTMLInputElement;
    fireEvent.change(day, { target: { value: '2026-01-31' } });
    fireEvent.click(screen.getByLabelText('Next day'));
    expect(day.value).toBe('2026-02-01');
    fireEvent.click(screen.getByLabelText('Previous day'));
    expect(day.value).toBe('2026-01-31');
    expect(button('Today')!.disabled).toBe(false);
  });
});

describe('the booking form', () => {
  it("a save refused for the guest's missing state offers Fix customer, and any other refusal shows as it came", async () => {
    calls.getRoomStay.mockResolvedValue(stay());
    calls.listRooms.mockResolvedValue({ items: [{ id: 'r1', number: '101', roomType: 'Deluxe', tariffPaise: 200000, maxGuests: 2, beds: 1, isActive: true }] });
    calls.updateRoomStay.mockRejectedValueOnce(new Error('customer stateCode is required for GST'));
    render(<StayForm go={vi.fn()} id="s1" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toContain('This party has no state saved.');
    expect(button('Fix customer')).toBeTruthy();
    calls.updateRoomStay.mockRejectedValueOnce(new Error('Room 101 is taken on that night.'));
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Room 101 is taken on that night.'));
    expect(button('Fix customer')).toBeNull();
  });
});
