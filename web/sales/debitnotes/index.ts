// The sales debit-note screen, loaded the first time it is opened.
export { SalesDebitNote } from './SalesDebitNote';
