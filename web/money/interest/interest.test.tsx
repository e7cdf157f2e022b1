import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import * as api from './api';
import { OverdueInterest } from './OverdueInterest';
import { readRate } from './rates';

vi.mock('./api', () => ({ getOverdueInterest: vi.fn(), setOverdueInterestRate: vi.fn(), setPartyInterestRate: vi.fn(), makeInterestDebitNote: vi.fn() }));
const m = vi.mocked(api);

const party = (extra: Partial<api.OverdueParty> = {}): api.OverdueParty => ({
  contactId: 'ct_1', partyName: 'Mehta Caterers', outstandingPaise: 40000, interestPaise: 197, rateBps: 1800, rateSource: 'business',
  invoices: [
    { invoiceId: 'inv_1', invoiceNumber: 'INV/41', dueDate: '2026-04-23', daysOverdue: 10, balanceDuePaise: 40000, interestPaise: 197 },
    { invoiceId: 'inv_2', invoiceNumber: 'INV/42', dueDate: '2026-05-03', daysOverdue: 0, balanceDuePaise: 100, interestPaise: 0 },
  ],
  ...extra,
});
const reply = (parties: api.OverdueParty[] = [party()]): api.OverdueInterestReply => ({
  defaultRateBps: 1800, totalOutstandingPaise: 40100, totalInterestPaise: 197, parties,
});

const go = vi.fn();
const open = () => render(<OverdueInterest go={go} onSignedOut={vi.fn()} />);

beforeEach(() => {
  vi.resetAllMocks();
  m.getOverdueInterest.mockResolvedValue(reply());
  m.setOverdueInterestRate.mockResolvedValue({});
  m.setPartyInterestRate.mockResolvedValue({});
});
afterEach(() => { cleanup(); vi.useRealTimers(); });

describe('reading a typed rate', () => {
  it.each([
    ['60', 6000, false], ['18', 1800, false], ['12.5', 1250, false], ['0', 0, false],
    ['60.01', null, true], ['150', null, true], ['', null, false], ['18%', null, false], ['-5', null, false],
  ])('%s', (text, bps, tooHigh) => {
    expect(readRate(text)).toEqual({ bps, tooHigh });
  });
});

describe('interest on overdue bills', () => {
  it('asks for the India business day at first, even while the computer\'s UTC date is the day before', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-05-02T20:00:00Z'));  // 01:30 on 3 May in India
    open();
    await screen.findByText('Mehta Caterers');
    expect(m.getOverdueInterest).toHaveBeenCalledWith('2026-05-03');
    expect((screen.getByLabelText('As on') as HTMLInputElement).value).toBe('2026-05-03');
    fireEvent.change(screen.getByLabelText('As on'), { target: { value: '' } });
    await waitFor(() => expect(m.getOverdueInterest).toHaveBeenLastCalledWith(undefined));
  });

  it('keeps the business rate at most 60 % a year', async () => {
    open();
    const field = await screen.findByLabelText('Interest rate for every party (% a year)') as HTMLInputElement;
    await waitFor(() => expect(field.value).toBe('18'));
    const save = screen.getByRole('button', { name: 'Save rate' });
    fireEvent.change(field, { target: { value: '60.01' } });
    expect(screen.getByText('The rate can be at most 60% a year.')).toBeTruthy();
    expect((save as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '60' } });
    expect(screen.queryByText('The rate can be at most 60% a year.')).toBeNull();
    m.getOverdueInterest.mockResolvedValue({ ...reply(), defaultRateBps: 6000 });
    fireEvent.click(save);
    await waitFor(() => expect(m.setOverdueInterestRate).toHaveBeenCalledWith(6000));
    await waitFor(() => expect(m.getOverdueInterest).toHaveBeenCalledTimes(2));
  });

  it('puts a customer back on the business rate when its field is cleared', async () => {
    m.getOverdueInterest.mockResolvedValue(reply([party({ rateBps: 2400, rateSource: 'party' })]));
    open();
    const field = await screen.findByLabelText('Interest rate for Mehta Caterers') as HTMLInputElement;
    expect(field.value).toBe('24');
    expect(field.placeholder).toBe('18 (business rate)');
    fireEvent.change(field, { target: { value: '' } });
    fireEvent.click(within(screen.getByTestId('fin-party')).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(m.setPartyInterestRate).toHaveBeenCalledWith('ct_1', null));
    await waitFor(() => expect(m.getOverdueInterest).toHaveBeenCalledTimes(2));
  });

  it('makes a draft debit note for a bill and then links to it; a bill without interest cannot', async () => {
    m.makeInterestDebitNote.mockRejectedValueOnce(new ApiError(409, 'The bill is no longer issued')).mockResolvedValue({ id: 'sdn_9' });
    open();
    const [late, today] = await screen.findAllByTestId('fin-bill');
    expect(late.textContent).toContain('due 23 Apr 2026 · 10 days late');
    expect(within(today).getByRole('button', { name: 'Make interest debit note (draft)' }).hasAttribute('disabled')).toBe(true);
    const make = within(late).getByRole('button', { name: 'Make interest debit note (draft)' });
    fireEvent.click(make);
    expect(await screen.findByText(/The bill is no longer issued/)).toBeTruthy();
    expect(within(late).getByRole('button', { name: 'Make interest debit note (draft)' })).toBeTruthy();
    fireEvent.click(within(late).getByRole('button', { name: 'Make interest debit note (draft)' }));
    fireEvent.click(await within(late).findByRole('button', { name: 'Review the draft' }));
    expect(m.makeInterestDebitNote).toHaveBeenLastCalledWith('inv_1', expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/));
    expect(go).toHaveBeenCalledWith({ name: 'salesDebitNote', invoiceId: 'inv_1', customer: 'Mehta Caterers' });
    expect(screen.getByText('A DRAFT debit note was made. Nothing is charged until you review and issue it under Credit & Debit notes.')).toBeTruthy();
  });

  it('says so when nothing is overdue, and offers a retry when the list cannot be read', async () => {
    m.getOverdueInterest.mockResolvedValueOnce(reply([]));
    open();
    expect(await screen.findByText('No overdue bills on this date.')).toBeTruthy();
    cleanup();
    m.getOverdueInterest.mockRejectedValueOnce(new ApiError(503, 'down')).mockResolvedValue(reply());
    open();
    fireEvent.click(await screen.findByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Mehta Caterers')).toBeTruthy();
  });
});
