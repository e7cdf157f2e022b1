import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';

const calls = vi.hoisted(() => ({
  storeCreditOf: vi.fn(), applyStoreCredit: vi.fn(), createBalanceLink: vi.fn(), removeBalanceLink: vi.fn(),
  getLoyaltyCustomer: vi.fn(), getContact: vi.fn(), getPayoutAccount: vi.fn(),
}));
vi.mock('../../cloud/endpoints/receipts', async (orig) => ({ ...(await orig<object>()), storeCreditOf: calls.storeCreditOf, applyStoreCredit: calls.applyStoreCredit }));
vi.mock('../../cloud/endpoints/contacts', async (orig) => ({
  ...(await orig<object>()), createBalanceLink: calls.createBalanceLink, removeBalanceLink: calls.removeBalanceLink,
  getContact: calls.getContact, getPayoutAccount: calls.getPayoutAccount,
}));
vi.mock('../../cloud/endpoints/catalogueTrades', async (orig) => {
  const real = await orig<{ tradeCalls: object }>();
  return { ...real, tradeCalls: { ...real.tradeCalls, getLoyaltyCustomer: calls.getLoyaltyCustomer } };
});

import { storeCreditUse, UseStoreCredit } from './UseStoreCredit';
import { PartyTradePanel } from './PartyTradePanel';
import { SHOWN_NUMBER_MS, SupplierDetails } from './SupplierDetails';

beforeEach(() => { for (const f of Object.values(calls)) f.mockReset(); });
afterEach(() => { cleanup(); vi.useRealTimers(); });

describe('how much store credit a bill can take', () => {
  it.each([
    // balance, due, typed, ok, paise, max
    [50000, 30000, null, true, 30000, 30000],
    [50000, 30000, '', true, 30000, 30000],
    [50000, 30000, '400', false, 40000, 30000],
    [50000, 30000, '300', true, 30000, 30000],
    [50000, 30000, '120.5', true, 12050, 30000],
    [20000, 30000, '250', false, 25000, 20000],
    [50000, 30000, '0', false, 0, 30000],
    [50000, 30000, 'abc', false, null, 30000],
    [50000, 30000, '-5', false, null, 30000],
    [50000, 0, null, false, 0, 0],
  ])('balance %i, due %i, typed %j', (balance, due, typed, ok, paise, max) => {
    expect(storeCreditUse(balance, due, typed)).toEqual({ ok, paise, maxPaise: max });
  });
});

describe('using store credit on an issued bill', () => {
  it('offers at most what the bill owes, refuses more, and uses the most when nothing is typed', async () => {
    calls.storeCreditOf.mockResolvedValue({ name: 'Kavita', balancePaise: 50000 });
    calls.applyStoreCredit.mockRejectedValueOnce(new ApiError(422, 'The customer does not hold that much store credit.')).mockResolvedValue({});
    const applied = vi.fn();
    render(<UseStoreCredit billId="in_1" partyId="ct_1" duePaise={30000} onApplied={applied} />);
    expect(await screen.findByText('Kavita has ₹500.00 store credit.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Use store credit' }));
    const box = screen.getByLabelText('Store credit to use (₹)') as HTMLInputElement;
    expect(box.placeholder).toBe('300.00');
    fireEvent.change(box, { target: { value: '400' } });
    expect(screen.getByText(/At most ₹300.00 can be used on this bill\./)).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Use store credit' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(box, { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Use ₹300.00' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'The customer does not hold that much store credit.');
    expect(applied).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Use ₹300.00' }));
    await waitFor(() => expect(applied).toHaveBeenCalledTimes(1));
    expect(calls.applyStoreCredit).toHaveBeenLastCalledWith({ invoiceId: 'in_1', amountPaise: 30000 });
    expect(screen.queryByLabelText('Store credit to use (₹)')).toBeNull();
  }, 20_000);

  it('shows nothing when the customer holds no credit or the credit cannot be read', async () => {
    calls.storeCreditOf.mockResolvedValueOnce({ name: 'Om', balancePaise: 0 }).mockRejectedValueOnce(new Error('down'));
    for (let i = 0; i < 2; i += 1) {
      const { container, unmount } = render(<UseStoreCredit billId="in_1" partyId="ct_1" duePaise={30000} onApplied={() => {}} />);
      await waitFor(() => expect(calls.storeCreditOf).toHaveBeenCalledTimes(i + 1));
      expect(container.textContent).toBe('');
      unmount();
    }
  }, 20_000);
});

describe('the customer balance link', () => {
  const panel = (online = true) => render(<PartyTradePanel cloudId="ct_9" online={online} name="Lata" phone="9925012345" shopName="Shree Ganesh Kirana" />);

  it('shares a link by WhatsApp with the shop and the customer named, and stops old links with a count', async () => {
    calls.getLoyaltyCustomer.mockResolvedValue({ rules: { enabled: true }, balance: 120, balanceValuePaise: 6000, pending: 15 });
    calls.createBalanceLink.mockResolvedValue({ url: 'http://127.0.0.1:4100/balance/tok', phone: '9925012345' });
    calls.removeBalanceLink.mockResolvedValueOnce({ revoked: 1 }).mockResolvedValueOnce({ revoked: 3 });
    panel();
    expect(await screen.findByText('120 · ₹60.00')).toBeTruthy();
    expect(screen.getByText(/15 more once bills are paid/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Share balance link' }));
    const wa = await screen.findByRole('link', { name: 'Open WhatsApp' });
    expect(wa.getAttribute('href')).toBe(`https://wa.me/919925012345?text=${encodeURIComponent('Namaste Lata, see your account with Shree Ganesh Kirana and pay by UPI here: http://127.0.0.1:4100/balance/tok')}`);
    fireEvent.click(screen.getByRole('button', { name: 'Stop old links' }));
    expect(await screen.findByText('1 link stopped')).toBeTruthy();
    expect(screen.queryByRole('link', { name: 'Open WhatsApp' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Stop old links' }));
    expect(await screen.findByText('3 links stopped')).toBeTruthy();
  }, 20_000);

  it('is closed offline, hides points when the rules are off, and shows a failure', async () => {
    calls.getLoyaltyCustomer.mockResolvedValue({ rules: { enabled: false }, balance: 5 });
    calls.createBalanceLink.mockRejectedValue(new ApiError(422, 'A balance link is for a customer.'));
    panel(false);
    for (const name of ['Share balance link', 'Stop old links']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
    expect(calls.getLoyaltyCustomer).not.toHaveBeenCalled();
    cleanup();
    panel();
    await waitFor(() => expect(calls.getLoyaltyCustomer).toHaveBeenCalled());
    fireEvent.click(screen.getByRole('button', { name: 'Share balance link' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'A balance link is for a customer.');
    expect(screen.queryByText(/Loyalty points/)).toBeNull();
  }, 20_000);
});

describe('the supplier details card', () => {
  const owner = { role: 'owner', myBoxes: ['contacts.edit'] };
  const supplier = {
    id: 'ct_s', type: 'VENDOR', displayName: 'Mehta Traders', phone: '9825011111', gstin: '24AAACM1234F1Z5', pan: 'AAACM1234F',
    billingAddress: { line1: '12 Station Road', line2: '', city: 'Surat', state: 'Gujarat', pincode: '395003' }, paymentTermsDays: 30,
    payoutUpiId: 'mehta@okbank', payoutAccountLast4: '4321', payoutIfsc: 'HDFC0001234', contactPersons: [{ name: 'Nilesh', phone: '98', role: '' }],
  };

  it('lists the saved details and asks before showing the whole number, which hides itself after 30 seconds', async () => {
    calls.getContact.mockResolvedValue({});
    calls.getPayoutAccount.mockResolvedValue({ accountNumber: '50100012344321' });
    render(<SupplierDetails row={supplier} business={owner} onEdit={() => {}} />);
    expect(screen.getByText('12 Station Road, Surat, Gujarat, 395003')).toBeTruthy();
    expect(screen.getByText('30 days')).toBeTruthy();
    expect(screen.getByText('Nilesh · 98')).toBeTruthy();
    expect(screen.getByText('A/c ••••4321')).toBeTruthy();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByRole('button', { name: 'Show full number' }));
    expect(screen.getByText('Showing the full account number is recorded in the audit log under your name. Show it?')).toBeTruthy();
    expect(calls.getPayoutAccount).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Yes, show it' }));
    expect(await screen.findByText('50100012344321')).toBeTruthy();
    await act(async () => { vi.advanceTimersByTime(SHOWN_NUMBER_MS - 100); });
    expect(screen.queryByText('50100012344321')).toBeTruthy();
    await act(async () => { vi.advanceTimersByTime(200); });
    expect(screen.queryByText('50100012344321')).toBeNull();
    expect(screen.getByText('A/c ••••4321')).toBeTruthy();
  }, 20_000);

  it('says when nothing to pay them by is saved, keeps the number from anyone but the owner, and words a 403', async () => {
    calls.getContact.mockResolvedValue({});
    calls.getPayoutAccount.mockRejectedValue(new ApiError(403, 'Forbidden'));
    render(<SupplierDetails row={{ id: 'ct_t', type: 'VENDOR', displayName: 'Bare' }} business={owner} />);
    expect(screen.getByText('No UPI ID or bank account saved yet. Add one with Edit details.')).toBeTruthy();
    cleanup();
    render(<SupplierDetails row={supplier} business={{ role: 'staff', myBoxes: [] }} />);
    expect(screen.queryByRole('button', { name: 'Show full number' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Edit details' })).toBeNull();
    cleanup();
    render(<SupplierDetails row={supplier} business={owner} />);
    fireEvent.click(screen.getByRole('button', { name: 'Show full number' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, show it' }));
    expect(await screen.findByText('Only the owner can see a full account number.')).toBeTruthy();
  }, 20_000);
});
