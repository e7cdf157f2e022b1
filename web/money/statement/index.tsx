// The bank statement panel of a bank or card account, and the how-to card of the Cash & Bank desk.
export { StatementPanel } from './StatementPanel';
export { BankHowToCard, BANK_STATEMENT_PRESETS } from './BankHowToCard';
export { BookEntryLine } from './BookEntryLine';
export { STATEMENT_FILE_MAX_BYTES } from './api';
export type { AccountReconciliation, BookEntry, StatementAccount } from './types';
