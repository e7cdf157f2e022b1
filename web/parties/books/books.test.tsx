import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import * as api from './booksApi';
import { Accounting, imbalanceText } from './Accounting';
import { DayBook, LedgerList } from './BookTabs';
import { JournalEntryForm, journalEntryOf, type FormLine } from './JournalEntryForm';

vi.mock('./booksApi', () => ({
  getDaybook: vi.fn(), getJournal: vi.fn(), listLedgers: vi.fn(), getLedger: vi.fn(), getTrialBalance: vi.fn(), getBalanceSheet: vi.fn(),
  postJournalEntry: vi.fn(), listBankAccounts: vi.fn(), getDashboardReport: vi.fn(), listPurchaseBills: vi.fn(),
}));
const m = vi.mocked(api);

const ACCOUNTS = [
  { accountId: 'ac_1000', code: '1000', name: 'Cash in hand', source: 'payments', debitPaise: 12000, creditPaise: 0, balancePaise: 12000 },
  { accountId: 'ac_1100', code: '1100', name: 'Sundry debtors', source: 'bills and payments', debitPaise: 15000, creditPaise: 12000, balancePaise: 3000 },
  { accountId: 'ac_3000', code: '3000', name: 'Capital', source: 'opening balances', debitPaise: 0, creditPaise: 5000, balancePaise: -5000 },
];
const row = (id: string, extra: Partial<api.DaybookRow> = {}): api.DaybookRow => ({ id, date: '2026-12-01', voucherType: 'INVOICE', debitPaise: 10000, creditPaise: 10000, ...extra });

beforeEach(() => {
  vi.resetAllMocks();
  m.listLedgers.mockResolvedValue({ accounts: ACCOUNTS });
  m.getJournal.mockResolvedValue({ entries: [] });
  m.listBankAccounts.mockResolvedValue({ totals: { balancePaise: 12000 } });
  m.getDashboardReport.mockResolvedValue({ receivablePaise: 3000 });
  m.listPurchaseBills.mockRejectedValue(new ApiError(404, 'no purchases here'));
  m.getBalanceSheet.mockResolvedValue({ balanced: true, equity: { totalPaise: 15000 } });
});
afterEach(cleanup);

describe('the day book', () => {
  it.each([
    [[row('a')], '1 voucher'],
    [[row('a'), row('b')], '2 vouchers'],
  ])('counts its vouchers in the closing row (%#)', async (rows, text) => {
    m.getDaybook.mockResolvedValue({ rows, totals: { voucherCount: rows.length, debitPaise: 10000 * rows.length, creditPaise: 10000 * rows.length } });
    render(<DayBook />);
    expect(within(await screen.findByTestId('daybook-total')).getByText(text)).toBeTruthy();
  }, 20_000);

  it('names a voucher by its party, else its narration, and lists its account codes; zero shows a dash', async () => {
    m.getDaybook.mockResolvedValue({
      rows: [
        row('a', { partyName: 'Kavya Caterers', voucherNumber: 'INV/7', postings: [{ accountCode: '1100' }, { accountCode: '4000' }] }),
        row('b', { partyName: ' ', narration: 'Depreciation', voucherType: 'JOURNAL', creditPaise: 0 }),
      ],
      totals: { voucherCount: 2, debitPaise: 20000, creditPaise: 10000 },
    });
    render(<DayBook />);
    const [a, b] = await screen.findAllByTestId('daybook-row');
    expect(a.textContent).toContain('Kavya Caterers');
    expect(a.textContent).toContain('INV/7 · 1100 / 4000');
    expect(b.textContent).toContain('Depreciation');
    expect(b.textContent).toContain('unnumbered');
    expect(b.textContent).toMatch(/—$/);
  }, 20_000);

  it('shows the empty text and a load error in place of rows', async () => {
    m.getDaybook.mockResolvedValue({ rows: [], totals: { voucherCount: 0, debitPaise: 0, creditPaise: 0 } });
    render(<DayBook />);
    expect(await screen.findByText('No vouchers in this period.')).toBeTruthy();
    cleanup();
    m.getDaybook.mockRejectedValue(new ApiError(500, 'Books are closed for the night'));
    render(<DayBook />);
    expect((await screen.findByRole('alert')).textContent).toBe('Books are closed for the night');
  }, 20_000);
});

describe('the ledgers', () => {
  it('opens an account by click or Enter, asks for its code encoded, and goes back to all ledgers', async () => {
    m.getLedger.mockResolvedValue({
      name: 'Sundry debtors', from: '2026-04-01', to: '2026-12-15', openingBalancePaise: 0, closingBalancePaise: -2000,
      lines: [{ voucherType: 'PAYMENT_IN', voucherNumber: null, date: '2026-12-02', partyName: 'Kavya', debitPaise: 0, creditPaise: 2000, runningBalancePaise: -2000 }],
      totals: { debitPaise: 0, creditPaise: 2000 },
    });
    render(<LedgerList />);
    const rows = await screen.findAllByTestId('ledger-row');
    expect(rows[2].textContent).toContain('-₹50.00');
    fireEvent.keyDown(rows[1], { key: 'Enter' });
    expect(await screen.findByText('1100 · Sundry debtors')).toBeTruthy();
    expect(m.getLedger).toHaveBeenCalledWith('1100');
    const line = screen.getByTestId('statement-line');
    expect(line.textContent).toContain('PAYMENT IN');
    expect(line.textContent).toContain('-₹20.00');
    fireEvent.click(screen.getByRole('button', { name: '← All ledgers' }));
    expect(await screen.findAllByTestId('ledger-row')).toHaveLength(3);
  }, 20_000);
});

describe('the balance sheet warning', () => {
  it.each([
    [{ balanced: false, totalAssetsPaise: 150000, totalLiabilitiesAndEquityPaise: 140000, differencePaise: 10000 },
      'Assets ₹1,500.00 against liabilities and equity ₹1,400.00 — a difference of ₹100.00. This needs a bookkeeper before any return is filed.'],
    [{ balanced: true, totalAssetsPaise: 150000, totalLiabilitiesAndEquityPaise: 150000, differencePaise: 0 }, null],
    [null, null],
  ])('%#', (sheet, text) => expect(imbalanceText(sheet)).toBe(text));
});

const line = (accountCode: string, side: FormLine['side'], amount: string): FormLine => ({ accountCode, side, amount });
const form = (lines: FormLine[]) => ({ entryDate: '2026-12-15', reference: ' JV-12 ', narration: '  ', lines });

describe('a manual journal entry', () => {
  it.each([
    ['two debits and no credit', [line('5100', 'debit', '25'), line('1500', 'debit', '25')]],
    ['a line without an account', [line('5100', 'debit', '25'), line('', 'credit', '25')]],
    ['a zero amount', [line('5100', 'debit', '0'), line('1500', 'credit', '25')]],
    ['an amount that is not money', [line('5100', 'debit', '2,5'), line('1500', 'credit', '25')]],
  ])('cannot be posted with %s', (_, lines) => expect(journalEntryOf(form(lines), 'k')).toBeNull());

  it('sends each side as its own field in paise, trims the reference and leaves a blank narration out', () => {
    expect(journalEntryOf(form([line('5100', 'debit', '25.50'), line('1500', 'credit', '25.50')]), 'key-1')).toEqual({
      entryDate: '2026-12-15', idempotencyKey: 'key-1', reference: 'JV-12',
      lines: [{ accountCode: '5100', debitPaise: 2550 }, { accountCode: '1500', creditPaise: 2550 }],
    });
  });

  it('keeps its lines and its key after a refusal, and removing lines stops at two', async () => {
    m.postJournalEntry.mockRejectedValueOnce(new ApiError(422, 'Debits and credits must be equal.', { code: 'UNBALANCED' }));
    m.postJournalEntry.mockResolvedValueOnce({ id: 'je_1', entryDate: '2026-12-15', lines: [] });
    const onPosted = vi.fn();
    render(<JournalEntryForm onPosted={onPosted} />);
    await screen.findAllByRole('combobox', { name: 'Account' });
    expect((screen.getAllByRole('button', { name: 'Remove line' }) as HTMLButtonElement[]).every((b) => b.disabled)).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: '+ Add line' }));
    expect(screen.getAllByTestId('journal-line')).toHaveLength(3);
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove line' })[2]);
    const accounts = screen.getAllByRole('combobox', { name: 'Account' });
    const amounts = screen.getAllByRole('textbox', { name: 'Amount' });
    fireEvent.change(accounts[0], { target: { value: '1000' } });
    fireEvent.change(amounts[0], { target: { value: '30' } });
    fireEvent.change(accounts[1], { target: { value: '3000' } });
    fireEvent.change(amounts[1], { target: { value: '20' } });
    const post = screen.getByRole('button', { name: 'Post entry' });
    fireEvent.click(post);
    expect((await screen.findByRole('alert')).textContent).toContain('Debits and credits must be equal.');
    expect((amounts[0] as HTMLInputElement).value).toBe('30');
    fireEvent.change(amounts[1], { target: { value: '30' } });
    fireEvent.click(post);
    await waitFor(() => expect(onPosted).toHaveBeenCalled());
    const [first, second] = m.postJournalEntry.mock.calls.map((c) => c[0]);
    expect(second.idempotencyKey).toBe(first.idempotencyKey);
    expect(second.lines).toEqual([{ accountCode: '1000', debitPaise: 3000 }, { accountCode: '3000', creditPaise: 3000 }]);
  }, 20_000);
});

describe('the accounting screen', () => {
  it('shows what it could read, a dash for a failed figure, and reads the journal afresh after a post', async () => {
    m.getDaybook.mockResolvedValue({ rows: [], totals: { voucherCount: 0, debitPaise: 0, creditPaise: 0 } });
    m.postJournalEntry.mockResolvedValue({ id: 'je_1', entryDate: '2026-12-15', lines: [] });
    render(<Accounting />);
    expect(await screen.findByText('₹150.00')).toBeTruthy();
    expect(screen.getByText('Payables').parentElement!.textContent).toContain('—');
    expect(screen.queryByText('The books do not balance.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '+ New Entry' }));
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
    const accounts = await screen.findAllByRole('combobox', { name: 'Account' });
    const amounts = screen.getAllByRole('textbox', { name: 'Amount' });
    fireEvent.change(accounts[0], { target: { value: '1000' } });
    fireEvent.change(amounts[0], { target: { value: '5' } });
    fireEvent.change(accounts[1], { target: { value: '3000' } });
    fireEvent.change(amounts[1], { target: { value: '5' } });
    const journalReads = m.getJournal.mock.calls.length;
    fireEvent.click(screen.getByRole('button', { name: 'Post entry' }));
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Journal' }).getAttribute('aria-selected')).toBe('true'));
    expect(screen.queryByRole('region', { name: 'New journal entry' })).toBeNull();
    await waitFor(() => expect(m.getJournal.mock.calls.length).toBeGreaterThan(journalReads));
  }, 20_000);
});
