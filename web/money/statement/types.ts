// What the cloud answers about a bank account's statements, lines and matches. Money is paise.

export interface AccountReconciliation {
  statementLines: number;
  unmatchedLines: number;
  lastStatementDate: string | null;
}

/** The account the panel works on, as the Cash & Bank desk hands it over. */
export interface StatementAccount {
  id: string;
  type: string;
  reconciliation?: AccountReconciliation | null;
}

export type StatementDateFormat = 'DMY' | 'MDY' | 'YMD';

/** Columns by their position in the preview's headers; -1 (date, narration) or null means not chosen. */
export interface StatementMapping {
  headerRow: number;
  date: number;
  narration: number;
  debit: number | null;
  credit: number | null;
  amount: number | null;
  drCr: number | null;
  reference: number | null;
  balance: number | null;
  dateFormat: StatementDateFormat;
}

export interface StatementPreview {
  fileName: string;
  rowCount: number;
  headers: string[];
  sampleRows: string[][];
  headerRow: number;
  mapping?: StatementMapping | null;
  mappingSource?: string | null;
  detectedBank?: string | null;
}

export interface StatementImportResult {
  imported: number;
  duplicates: number;
  skipped: number;
  fromDate?: string | null;
  toDate?: string | null;
  autoMatchSuggestions: number;
  errors?: Array<{ row: number; message: string }> | null;
}

export type StatementLineStatus = 'UNMATCHED' | 'MATCHED' | 'IGNORED';

export interface BookEntry {
  kind: string;
  id: string;
  date: string;
  description: string;
  partyName?: string | null;
  reference?: string | null;
  inPaise: number;
  outPaise: number;
  attributed?: boolean;
}

export interface StatementMatchSuggestion {
  confidence: string;
  reasons?: string[] | null;
  entries: BookEntry[];
}

export interface InvoiceSuggestion {
  exact: boolean;
  invoiceNumber?: string | null;
  partyName?: string | null;
  balanceDuePaise: number;
}

export interface StatementLine {
  id: string;
  txnDate: string;
  narration: string;
  reference?: string | null;
  debitPaise: number;
  creditPaise: number;
  status: StatementLineStatus;
  matches?: BookEntry[] | null;
  suggestion?: StatementMatchSuggestion | null;
  invoiceSuggestion?: InvoiceSuggestion | null;
}

export interface ReconciliationView {
  lines: StatementLine[];
  summary: {
    matched: number;
    unmatched: number;
    ignored: number;
    statementBalancePaise: number | null;
    booksBalancePaise: number;
  };
  unmatchedBook: BookEntry[];
}

export type ReconcileStatus = 'unmatched' | 'matched' | 'ignored' | 'all';

export interface LineEntryDraft {
  kind: 'receipt' | 'expense';
  amountPaise: number;
  date: string;
  narration: string;
  contactId?: string | null;
  contactName?: string | null;
  category?: string | null;
  invoiceId?: string | null;
  invoiceNumber?: string | null;
  invoiceBalanceDuePaise?: number | null;
}

/** What a new entry made from a line sends; every field but kind only when it applies. */
export interface LineEntryPost {
  kind: 'receipt' | 'expense';
  contactId?: string;
  payerName?: string;
  category?: string;
  notes?: string;
  invoiceId?: string;
}

export interface BankReconciliationStatement {
  reconciled: boolean;
  booksBalancePaise: number;
  totals: {
    depositsNotCreditedPaise: number;
    paymentsNotDebitedPaise: number;
    bankCreditsNotInBooksPaise: number;
    bankDebitsNotInBooksPaise: number;
  };
  depositsNotCredited: BookEntry[];
  paymentsNotDebited: BookEntry[];
  bankCreditsNotInBooks: StatementLine[];
  bankDebitsNotInBooks: StatementLine[];
  adjustedBooksBalancePaise: number;
  bankBalancePaise: number | null;
  differencePaise: number | null;
}

export interface StatementImport {
  id: string;
  fileName: string;
  lineCount: number;
  importedAt: string;
  fromDate?: string | null;
  toDate?: string | null;
}
