// The financial statements desk, loaded when first opened.
export { Financials } from './Financials';
