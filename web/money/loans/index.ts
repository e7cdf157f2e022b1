// The loan desk, loaded the first time it is opened, and the pieces other money screens may show.
export { Loans } from './Loans';
export { LoanPanel } from './LoanPanel';
export { LoanForm } from './LoanForm';
export { LoanSchedule, RepaymentHistory } from './LoanRecords';
export { SCHEDULE_ROWS_SHOWN, amountFieldText, loanKindText } from './rules';
export * from './api';
export type * from './types';
export { LOAN_TYPES } from './types';
