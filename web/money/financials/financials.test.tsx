import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { setTrade } from '../../trades/tradeStore';
import * as api from './api';
import { Financials } from './Financials';

vi.mock('./api', async (real) => ({ ...(await real<typeof api>()), getProfitLoss: vi.fn(), getBalanceSheet: vi.fn(), getCashFlow: vi.fn(), exportAccountingReport: vi.fn() }));
vi.mock('../interest/api', () => ({
  getOverdueInterest: vi.fn(async () => ({ defaultRateBps: 1800, totalOutstandingPaise: 0, totalInterestPaise: 0, parties: [] })),
}));
const m = vi.mocked(api);

const line = (code: string, name: string, amountPaise: number) => ({ code, name, amountPaise });
const PL: api.ProfitLoss = {
  from: '2026-04-01', to: '2026-05-03',
  income: { lines: [line('4000', 'Sales', 3809500), line('4100', 'Other income', 0)], totalPaise: 3809500 },
  costOfGoodsSold: { purchasesPaise: 3900000, totalPaise: 3900000 },
  grossProfitPaise: -90500, expenses: { lines: [line('5200', 'Shop expenses', 0)], totalPaise: 0 },
  netProfitPaise: -90500, netMarginBps: -238,
};
const sheet = (balanced: boolean): api.BalanceSheet => ({
  asOf: '2026-05-03', assets: { lines: [line('1000', 'Cash in hand', 500000)], totalPaise: 500000 },
  liabilities: { lines: [], totalPaise: 0 }, equity: { lines: [line('3000', 'Capital', 480000)], totalPaise: 480000 },
  balanced, totalAssetsPaise: 500000, totalLiabilitiesAndEquityPaise: balanced ? 500000 : 480000, differencePaise: balanced ? 0 : 20000,
});
const flow = (tiesOut: boolean): api.CashFlow => ({
  from: '2026-04-01', to: '2026-05-03', openingCashPaise: 100000,
  sections: [{ key: 'operating', label: 'Operating activities', lines: [{ key: 'netProfit', label: 'Net profit', amountPaise: -90500 }], totalPaise: -90500 }],
  netChangePaise: -90500, closingCashPaise: tiesOut ? 9500 : 12000, tiesOut, differencePaise: tiesOut ? 0 : 2500,
});

const open = (props: { tab?: string; view?: unknown } = {}) =>
  render(<Financials go={vi.fn()} business={{ id: 'b1', tradeName: 'Asha Stores' }} onSignedOut={vi.fn()} {...props} />);

beforeEach(() => {
  vi.resetAllMocks();
  setTrade('kirana');
  m.getProfitLoss.mockResolvedValue(PL);
  m.getBalanceSheet.mockResolvedValue(sheet(true));
  m.getCashFlow.mockResolvedValue(flow(true));
  m.exportAccountingReport.mockResolvedValue();
});
afterEach(() => { cleanup(); setTrade(null); });

describe('the desk and its tabs', () => {
  it('opened on the cash flow tab it shows that tab alone, under its title', async () => {
    open({ tab: 'cf' });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Cash flow');
    expect(screen.queryByRole('tablist')).toBeNull();
    await screen.findByTestId('fin-cf-closing');
    expect(screen.queryByTestId('fin-pl')).toBeNull();
    expect(m.getProfitLoss).not.toHaveBeenCalled();
  });

  it.each([
    ['kirana', ['Profit & Loss', 'Balance Sheet', 'Cash flow', 'Interest on overdue bills', 'Tally']],
    ['restaurant', ['Profit & Loss', 'Balance Sheet', 'Cash flow', 'TDS / TCS', 'Tally']],
  ])('a %s shop sees the tabs its menus offer', async (trade, tabs) => {
    setTrade(trade);
    open();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Financial Statements');
    expect(screen.getByText('Asha Stores · every figure posted by the double-entry ledger.')).toBeTruthy();
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(tabs);
    fireEvent.click(screen.getByRole('tab', { name: 'Balance Sheet' }));
    expect(screen.getByRole('tab', { name: 'Balance Sheet' }).getAttribute('aria-selected')).toBe('true');
    await screen.findByTestId('fin-bs');
  });

  it('exports the open statement without dates and shows a refused file in the error line', async () => {
    open();
    await screen.findByTestId('fin-pl');
    fireEvent.click(screen.getByRole('button', { name: 'CSV' }));
    await waitFor(() => expect(m.exportAccountingReport).toHaveBeenCalledWith('profit-loss', 'csv'));
    m.exportAccountingReport.mockRejectedValueOnce(new ApiError(501, 'Excel files are not made by the stand-in cloud. Choose CSV or PDF.'));
    // The buttons are off while the first file is still being saved.
    await waitFor(() => expect((screen.getByRole('button', { name: 'Trial balance' }) as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(screen.getByRole('button', { name: 'Trial balance' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Excel files are not made by the stand-in cloud. Choose CSV or PDF.');
    expect(m.exportAccountingReport).toHaveBeenLastCalledWith('trial-balance', 'xlsx');
  });
});

describe('the profit and loss account', () => {
  it('lays out a stock-keeping shop with its stock lines and cost of goods sold', async () => {
    open({ tab: 'pl' });
    const cogs = await screen.findByTestId('fin-cogs');
    expect(cogs.textContent).toContain('Opening stock—');
    expect(cogs.textContent).toContain('Add: purchases+ ₹39,000.00');
    expect(cogs.textContent).toContain('Less: closing stock—');
    expect(within(cogs).getByTestId('fin-cogs-total').textContent).toBe('Cost of goods sold₹39,000.00');
    expect(screen.getByTestId('fin-income-total').textContent).toBe('Total income₹38,095.00');
    expect(screen.getByTestId('fin-net').textContent).toContain('-2.4% margin');
    expect(screen.getByTestId('fin-gross').textContent).toBe('Gross profit-₹905.00');
  });

  it('for a transport shop says "Purchases" and shows no stock lines', async () => {
    setTrade('transport');
    open({ tab: 'pl' });
    const cogs = await screen.findByTestId('fin-cogs');
    expect(cogs.textContent).toBe('Purchases₹39,000.00');
  });

  it('compares with the previous period when switched on, or says there is none', async () => {
    open({ tab: 'pl' });
    await screen.findByTestId('fin-glance');
    m.getProfitLoss.mockResolvedValueOnce({ ...PL, compare: { from: '2025-04-01', to: '2025-05-03', netProfitPaise: 150000 } });
    fireEvent.click(screen.getByRole('switch', { name: 'Compare with the previous period' }));
    await waitFor(() => expect(screen.getByTestId('fin-glance').textContent).toContain('Net profit then₹1,500.00'));
    expect(m.getProfitLoss).toHaveBeenLastCalledWith({ compare: true });
    cleanup();
    m.getProfitLoss.mockResolvedValue(PL);
    open({ tab: 'pl' });
    fireEvent.click(await screen.findByRole('switch', { name: 'Compare with the previous period' }));
    expect(await screen.findByText('There is no earlier period with figures to compare against yet.')).toBeTruthy();
  });

  it('shows a failed statement as its text', async () => {
    m.getProfitLoss.mockRejectedValue(new ApiError(500, 'The ledger is being rebuilt'));
    open({ tab: 'pl' });
    expect((await screen.findByRole('alert')).textContent).toBe('The ledger is being rebuilt');
  });
});

describe('the balance sheet and the cash flow', () => {
  it.each([
    [true, 'Balanced. Assets equal liabilities plus equity at ₹5,000.00.'],
    [false, 'This does not balance. Assets ₹5,000.00 against liabilities and equity ₹4,800.00 — a difference of ₹200.00. Do not file anything from this until it is found.'],
  ])('balanced %s shows its note', async (balanced, text) => {
    m.getBalanceSheet.mockResolvedValue(sheet(balanced));
    open({ tab: 'bs' });
    const note = await screen.findByRole(balanced ? 'status' : 'alert');
    expect(note.textContent).toBe(text);
  });

  it('warns under the closing cash when the cash flow does not tie out', async () => {
    m.getCashFlow.mockResolvedValue(flow(false));
    open({ tab: 'cf' });
    const warning = await screen.findByRole('alert');
    expect(warning.textContent).toBe('This does not add up — a difference of ₹25.00. Do not rely on it until it is found.');
    expect(screen.getByTestId('fin-cf-closing').nextElementSibling).toBe(warning);
    expect(screen.getByText('Net from operating activities')).toBeTruthy();
  });

  it('sends no dates for picked dates whose last is before the first, and exports with the period', async () => {
    open({ tab: 'cf' });
    await screen.findByTestId('fin-cf-closing');
    expect(m.getCashFlow).toHaveBeenLastCalledWith({});
    fireEvent.change(screen.getByLabelText('Period'), { target: { value: 'custom' } });
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-04-20' } });
    fireEvent.change(screen.getByLabelText('To'), { target: { value: '2026-04-10' } });
    expect(m.getCashFlow).toHaveBeenLastCalledWith({});
    fireEvent.change(screen.getByLabelText('To'), { target: { value: '2026-04-25' } });
    await waitFor(() => expect(m.getCashFlow).toHaveBeenLastCalledWith({ from: '2026-04-20', to: '2026-04-25' }));
    fireEvent.click(screen.getByRole('button', { name: 'PDF' }));
    await waitFor(() => expect(m.exportAccountingReport).toHaveBeenCalledWith('cash-flow', 'pdf', { from: '2026-04-20', to: '2026-04-25' }));
  });

  it('shows the error card with a retry while there is no cash flow', async () => {
    m.getCashFlow.mockRejectedValueOnce(new ApiError(503, 'down')).mockResolvedValue(flow(true));
    open({ tab: 'cf' });
    fireEvent.click(await screen.findByRole('button', { name: 'Try again' }));
    await screen.findByTestId('fin-cf-closing');
  });
});
