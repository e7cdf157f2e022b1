import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { BankReconciliationStatement, StatementImport } from './types';

const cloud = vi.hoisted(() => ({
  online: true,
  brs: null as unknown,
  brsAsked: [] as Array<string | undefined>,
  imports: [] as unknown[],
  importReads: 0,
  deleted: [] as string[],
}));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => cloud.online }));
vi.mock('./api', async (orig) => ({
  ...(await orig<object>()),
  getReconciliation: async () => ({ lines: [], unmatchedBook: [], summary: { matched: 0, unmatched: 0, ignored: 0, statementBalancePaise: null, booksBalancePaise: 0 } }),
  getBankVsBooks: async (_id: string, asOf?: string) => { cloud.brsAsked.push(asOf); return cloud.brs; },
  listStatementImports: async () => { cloud.importReads += 1; return { imports: cloud.imports }; },
  deleteStatementImport: async (_id: string, importId: string) => { cloud.deleted.push(importId); cloud.imports = []; },
}));
const { StatementPanel, BankHowToCard, BANK_STATEMENT_PRESETS } = await import('./index');

const BRS: BankReconciliationStatement = {
  reconciled: false, booksBalancePaise: 1000000,
  totals: { depositsNotCreditedPaise: 50000, paymentsNotDebitedPaise: 20000, bankCreditsNotInBooksPaise: 1500, bankDebitsNotInBooksPaise: 5900 },
  depositsNotCredited: [{ kind: 'receipt', id: 'r1', date: '2026-05-30', description: 'Cheque from Mehta', inPaise: 50000, outPaise: 0, attributed: true }],
  paymentsNotDebited: [{ kind: 'supplier-payment', id: 'p1', date: '2026-05-29', description: 'Cheque to Shah', inPaise: 0, outPaise: 20000, attributed: true }],
  bankCreditsNotInBooks: [{ id: 'l1', txnDate: '2026-05-31', narration: 'INT CREDIT', debitPaise: 0, creditPaise: 1500, status: 'UNMATCHED' }],
  bankDebitsNotInBooks: [{ id: 'l2', txnDate: '2026-05-31', narration: 'SMS CHARGES', debitPaise: 5900, creditPaise: 0, status: 'UNMATCHED' }],
  adjustedBooksBalancePaise: 965600, bankBalancePaise: 965600, differencePaise: 0,
};

beforeEach(() => {
  cloud.online = true; cloud.brs = BRS; cloud.brsAsked = []; cloud.imports = []; cloud.importReads = 0; cloud.deleted = [];
});
afterEach(() => cleanup());

const account = (id = 'ba1', reconciliation?: { statementLines: number; unmatchedLines: number; lastStatementDate: string | null } | null) =>
  ({ id, type: 'BANK', reconciliation });
const tabs = () => screen.getAllByRole('tab');

describe('the panel head and its tabs', () => {
  it.each([
    [undefined, 'Import the bank’s statement to tick off each line against your books.'],
    [{ statementLines: 0, unmatchedLines: 0, lastStatementDate: null }, 'No bank statement imported yet.'],
    [{ statementLines: 120, unmatchedLines: 7, lastStatementDate: '2026-05-31' }, '120 lines from the bank · 7 not matched · last 31 May 2026'],
    [{ statementLines: 1, unmatchedLines: 1, lastStatementDate: null }, '1 line from the bank · 1 not matched · last —'],
  ])('reads %j as %j', (rec, line) => {
    render(<StatementPanel account={account('ba1', rec)} onChanged={vi.fn()} />);
    expect(screen.getByText('Match with bank statement')).toBeTruthy();
    expect(screen.getByText(line)).toBeTruthy();
  });

  it('opens on Reconcile, keeps the tab while the account stays, and starts another account on Reconcile', async () => {
    const { rerender } = render(<StatementPanel account={account('ba1')} onChanged={vi.fn()} />);
    expect(tabs().map((t) => t.textContent)).toEqual(['Reconcile', 'Import bank statement', 'Bank vs books', 'Imported files']);
    expect(tabs()[0].className).toBe('btn primary');
    expect(await screen.findByText('Every bank line is matched or ignored.')).toBeTruthy();
    fireEvent.click(tabs()[3]);
    expect(tabs()[3].className).toBe('btn primary');
    expect(tabs()[0].className).toBe('btn');
    expect(await screen.findByText('No bank statement imported yet.', { selector: '.statement-imports *' })).toBeTruthy();
    rerender(<StatementPanel account={account('ba1', { statementLines: 2, unmatchedLines: 1, lastStatementDate: null })} onChanged={vi.fn()} />);
    expect(tabs()[3].getAttribute('aria-selected')).toBe('true');
    rerender(<StatementPanel account={account('ba2')} onChanged={vi.fn()} />);
    expect(tabs()[0].getAttribute('aria-selected')).toBe('true');
  });

  it('says it needs the connection while offline', () => {
    cloud.online = false;
    render(<StatementPanel account={account()} onChanged={vi.fn()} />);
    expect(screen.getByText(/^You are offline\. Bank statements and matching work online only/)).toBeTruthy();
  });
});

describe('bank vs books', () => {
  it('lays the statement out in order, as on today until the day is emptied', async () => {
    render(<StatementPanel account={account()} onChanged={vi.fn()} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Bank vs books' }));
    await screen.findByText('Balance as per our books');
    const day = screen.getByLabelText('As on') as HTMLInputElement;
    expect(cloud.brsAsked).toEqual([day.value]);
    expect(day.value).toMatch(/^\d{4}-\d{2}-\d{2}$/);
    expect(screen.getByText('Not reconciled').className).toBe('pill overdue');
    const text = (document.querySelector('.statement-brs') as HTMLElement).textContent!;
    const order = ['Balance as per our books', 'Less: money we recorded in, bank has not shown yet (1)', 'Cheque from Mehta',
      'Add: money we recorded out (cheques issued), bank has not shown yet (1)', 'Cheque to Shah',
      'Add: money in at the bank, not in our books (1)', '31 May 2026 · INT CREDIT · ₹15.00',
      'Less: bank charges and auto-debits, not in our books (1)', '31 May 2026 · SMS CHARGES · ₹59.00',
      'What the bank should show', 'Balance as per bank statement', 'Difference'];
    const at = order.map((t) => text.indexOf(t));
    expect(at.every((i) => i >= 0)).toBe(true);
    expect([...at].sort((a, b) => a - b)).toEqual(at);
    expect(screen.queryByText(/has no balance column/)).toBeNull();
    fireEvent.change(day, { target: { value: '' } });
    await waitFor(() => expect(cloud.brsAsked).toEqual([expect.any(String), undefined]));
  });

  it('without a bank balance shows "—" twice and the note, and no danger colour', async () => {
    cloud.brs = { ...BRS, reconciled: true, bankBalancePaise: null, differencePaise: null };
    render(<StatementPanel account={account()} onChanged={vi.fn()} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Bank vs books' }));
    expect(await screen.findByText('The statement has no balance column, so the difference cannot be checked.')).toBeTruthy();
    expect(screen.getByText('Reconciled').className).toBe('pill paid');
    const row = (label: string) => screen.getByText(label).parentElement!.lastElementChild as HTMLElement;
    expect(row('Balance as per bank statement').textContent).toBe('—');
    expect(row('Difference').textContent).toBe('—');
    expect(row('Difference').dataset.danger).toBeUndefined();
  });

  it('draws a difference that is not zero in the danger colour', async () => {
    cloud.brs = { ...BRS, differencePaise: -1200 };
    render(<StatementPanel account={account()} onChanged={vi.fn()} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Bank vs books' }));
    await screen.findByText('Difference');
    const value = screen.getByText('Difference').parentElement!.lastElementChild as HTMLElement;
    expect(value.textContent).toBe('-₹12.00');
    expect(value.getAttribute('style')).toContain('var(--vq-danger)');
  });
});

describe('the imported files', () => {
  const FILE: StatementImport = { id: 'imp1', fileName: 'hdfc-may.xlsx', lineCount: 120, importedAt: '2026-06-01T05:30:00Z', fromDate: '2026-05-01', toDate: '2026-05-31' };

  it('lists each file with its lines and days, and removes one only after asking, then reloads it and the desk', async () => {
    cloud.imports = [FILE, { ...FILE, id: 'imp2', fileName: 'old.csv', lineCount: 1, fromDate: null }];
    const onChanged = vi.fn();
    render(<StatementPanel account={account()} onChanged={onChanged} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Imported files' }));
    expect(await screen.findByText('hdfc-may.xlsx')).toBeTruthy();
    expect(screen.getByText('120 lines · imported 01 Jun 2026 · 01 May 2026 – 31 May 2026')).toBeTruthy();
    expect(screen.getByText('1 line · imported 01 Jun 2026')).toBeTruthy();
    const row = screen.getByText('hdfc-may.xlsx').closest('.statement-import-row') as HTMLElement;
    fireEvent.click(within(row).getByRole('button', { name: 'Remove' }));
    expect(within(row).getByText('Remove hdfc-may.xlsx? Its lines and their matches are taken off. Your own entries stay.')).toBeTruthy();
    fireEvent.click(within(row).getByRole('button', { name: 'Cancel' }));
    expect(cloud.deleted).toEqual([]);
    fireEvent.click(within(row).getByRole('button', { name: 'Remove' }));
    const reads = cloud.importReads;
    fireEvent.click(within(row).getByRole('button', { name: 'Yes, remove' }));
    expect(await screen.findByText('No bank statement imported yet.', { selector: '.statement-imports *' })).toBeTruthy();
    expect(cloud.deleted).toEqual(['imp1']);
    expect(cloud.importReads).toBe(reads + 1);
    expect(onChanged).toHaveBeenCalledTimes(1);
  });
});

describe('the how-to card', () => {
  it('names the banks in their order with their columns, folded away at first', () => {
    render(<BankHowToCard />);
    expect(BANK_STATEMENT_PRESETS.map((p) => p.id)).toEqual(['HDFC', 'SBI', 'ICICI', 'Axis', 'Kotak']);
    expect(screen.getByText('Direct bank connection — coming soon')).toBeTruthy();
    expect(screen.getByText('Coming soon').className).toBe('pill neutral');
    const details = screen.getByText('How to get your statement').closest('details') as HTMLDetailsElement;
    expect(details.open).toBe(false);
    expect(within(details).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      'HDFC Bank statements have these columns: Withdrawal Amt., Deposit Amt., Closing Balance',
      'State Bank of India statements have these columns: Txn Date, Ref No./Cheque No., Debit, Credit, Balance',
      'ICICI Bank statements have these columns: Transaction Remarks, Withdrawal Amount, Deposit Amount',
      'Axis Bank statements have these columns: Tran Date, Particulars, Dr/Cr',
      'Kotak Mahindra Bank statements have these columns: Dr/Cr, Amount, Balance',
    ]);
  });
});
