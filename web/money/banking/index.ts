// The Cash & Bank desk and the pieces other money screens may show.
export { Banking } from './Banking';
export { BankAccountForm } from './BankAccountForm';
export { AccountPanel } from './AccountPanel';
export { CardStatement, RecentTransactions } from './Movements';
export { TransferForm } from './TransferForm';
export { ChequeRegister } from './ChequeRegister';
export { ChequeForm } from './ChequeForm';
export { BANK_TXN_KIND_LABELS, cardOwedText } from './rules';
export * from './api';
export type * from './types';
