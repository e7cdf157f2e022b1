// Reads of the shop's books as the cloud keeps them, and the one write: a manual journal entry.
import { getJson, p, postJson, query } from '../../cloud/endpoints/request';

export interface DaybookRow {
  id: string; date: string; partyName?: string | null; narration?: string | null; voucherNumber?: string | null;
  voucherType: string; postings?: Array<{ accountCode: string }>; debitPaise: number; creditPaise: number;
}
export interface Daybook { rows: DaybookRow[]; totals: { voucherCount: number; debitPaise: number; creditPaise: number } }
export interface JournalLine { accountCode: string; debitPaise?: number; creditPaise?: number }
export interface JournalEntry { id: string; entryDate: string; narration?: string | null; lines: JournalLine[] }
export interface LedgerAccount { accountId: string; code: string; name: string; source?: string | null; debitPaise: number; creditPaise: number; balancePaise: number }
export interface TrialRow { accountId: string; code: string; name: string; debitPaise?: number | null; creditPaise?: number | null }
export interface LedgerBook {
  name?: string | null; from?: string; to?: string; openingBalancePaise: number; closingBalancePaise: number;
  lines: Array<{ voucherType: string; voucherId?: string; voucherNumber?: string | null; date: string; partyName?: string | null;
    narration?: string | null; debitPaise: number; creditPaise: number; runningBalancePaise: number }>;
  totals?: { debitPaise: number; creditPaise: number };
}
export interface BalanceSheet {
  equity?: { totalPaise?: number }; balanced?: boolean; totalAssetsPaise?: number; totalLiabilitiesAndEquityPaise?: number; differencePaise?: number;
}
export interface NewJournalEntry { entryDate: string; idempotencyKey: string; narration?: string; reference?: string; lines: JournalLine[] }

export const getDaybook = (): Promise<Daybook> => getJson('/accounting/daybook');
export const getJournal = (): Promise<{ entries: JournalEntry[] }> => getJson('/accounting/journal');
export const listLedgers = (): Promise<{ accounts: LedgerAccount[] }> => getJson('/accounting/ledgers');
export const getLedger = (code: string): Promise<LedgerBook> => getJson(p`/accounting/ledgers/${code}`);
export const getTrialBalance = (asOf?: string): Promise<{ rows: TrialRow[] }> => getJson(`/accounting/trial-balance${query({ asOf })}`);
export const getBalanceSheet = (): Promise<BalanceSheet> => getJson('/accounting/reports/balance-sheet');
export const postJournalEntry = (entry: NewJournalEntry): Promise<JournalEntry> => postJson('/accounting/journal', entry, entry.idempotencyKey);

// The figures above the books.
export const listBankAccounts = (): Promise<{ totals?: { balancePaise?: number } }> => getJson('/bank-accounts');
export const listPurchaseBills = (): Promise<{ summary?: { payablePaise?: number } }> => getJson('/purchases/bills?page=1&limit=20');
export { getDashboardReport } from '../../cloud/endpoints/invoices';
