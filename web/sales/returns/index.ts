// The credit-note desk, loaded the first time it is opened.
export { CreditNote } from './CreditNote';
