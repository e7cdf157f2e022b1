import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const net = vi.hoisted(() => ({
  bills: vi.fn(async (): Promise<unknown> => null),
  make: vi.fn(async (): Promise<unknown> => ({ made: [{ contactId: 'c4' }], skipped: [] })),
  issue: vi.fn(async (): Promise<unknown> => ({ issued: [{ contactId: 'c3' }], skipped: [{ contactId: 'c1', reason: 'The shop stops bills past the credit limit.' }] })),
}));
vi.mock('../../shell/state/hooks', async (actual) => ({ ...(await actual<object>()), useOnline: () => true }));
vi.mock('../../billing/editor/useFiledMonthWarning', () => ({ useFiledMonthWarning: () => null }));
vi.mock('../../cloud/endpoints/catalogue', () => ({
  tradeCalls: { listDeliveryMonthBills: net.bills, createDeliveryMonthBill: net.make, issueDeliveryMonthBills: net.issue, applyDeliveryWallets: vi.fn() },
}));

import { BillsTab } from './MonthBills';
import type { MonthBillRow, MonthBills } from './monthBills';

const draft = (contactId: string, name: string, overLimit?: MonthBillRow['overLimit']): MonthBillRow => ({
  contactId, customerName: name, customerPhone: '9876543210', walletPaise: 0, overLimit,
  lines: [{ productId: 'p', productName: 'Milk', quantity: '45', unit: 'LTR', days: 30, ratePaise: 6000 }],
  bill: { state: 'draft', invoiceId: `in_${contactId}`, invoiceNumber: null, totalPaise: 270000, balanceDuePaise: 270000 },
});
const month = (over: Partial<MonthBills> = {}): MonthBills => ({
  billDate: '2026-11-30', counts: { toBill: 1 },
  items: [draft('c1', 'Asha', { blocked: true, afterBillPaise: 900000, limitPaise: 500000 }), draft('c2', 'Bhavesh', { blocked: false, afterBillPaise: 700000, limitPaise: 500000 }),
    draft('c3', 'Chitra'), { ...draft('c4', 'Dev'), bill: { state: 'none', invoiceId: null, invoiceNumber: null, totalPaise: null, balanceDuePaise: null } }],
  ...over,
});

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date('2026-12-17T06:00:00Z'));
  net.bills.mockReset();
  net.bills.mockImplementation(async () => month());
  net.make.mockClear();
  net.issue.mockClear();
});
afterEach(() => { cleanup(); vi.useRealTimers(); vi.restoreAllMocks(); });

describe('the month-end bills tab', () => {
  it('asks about the over-limit draft the shop lets through only, and a no issues the others', async () => {
    const ask = vi.spyOn(window, 'confirm').mockReturnValue(false);
    render(<BillsTab go={() => undefined} shopName="Gopal Dairy" />);
    expect(net.bills).toHaveBeenCalledWith({ month: '2026-11' });
    fireEvent.click(await screen.findByRole('button', { name: 'Issue all 3 bills' }));
    expect(ask).toHaveBeenCalledWith('1 bill takes the customer past their credit limit. Issue it too?');
    await waitFor(() => expect(net.issue).toHaveBeenCalledWith({ month: '2026-11' }));
    expect((await screen.findByTestId('bills-outcome')).textContent).toBe('1 bill issued.Asha: The shop stops bills past the credit limit.');
    expect(screen.getByText('Over the credit limit: owes ₹9,000.00 against ₹5,000.00. The shop stops this bill.')).toBeTruthy();
  });

  it('sends the bill date only when a day other than the last is picked', async () => {
    render(<BillsTab go={() => undefined} shopName="Gopal Dairy" />);
    const date = await screen.findByLabelText('Bill date');
    fireEvent.change(date, { target: { value: '2026-11-30' } });
    fireEvent.click(screen.getByRole('button', { name: 'Make 1 bill' }));
    await waitFor(() => expect(net.make).toHaveBeenCalledWith({ month: '2026-11' }));
    expect((await screen.findByTestId('bills-outcome')).textContent).toBe('1 bill made as a draft.');
    fireEvent.change(screen.getByLabelText('Bill date'), { target: { value: '2026-11-25' } });
    fireEvent.click(screen.getByRole('button', { name: 'Make 1 bill' }));
    await waitFor(() => expect(net.make).toHaveBeenLastCalledWith({ month: '2026-11', billDate: '2026-11-25' }));
  });

  it('a month that cannot be billed says why and makes nothing', async () => {
    net.bills.mockImplementation(async () => month({ billableProblem: 'This month is not over yet: bill it from the first day of the next month.', items: [] }));
    render(<BillsTab go={() => undefined} shopName="Gopal Dairy" />);
    expect(await screen.findByText('This month is not over yet: bill it from the first day of the next month.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Make 1 bill' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByLabelText('Bill date')).toBeNull();
    expect(screen.getByText('Nothing was delivered in this month.')).toBeTruthy();
  });
});
