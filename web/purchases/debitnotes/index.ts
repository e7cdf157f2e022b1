// The supplier debit-note desk, loaded when first opened.
export { SupplierDebitNote } from './SupplierDebitNote';
