// The e-invoice and e-way bill desk, loaded when first opened.
export { EInvoice } from './EInvoice';
