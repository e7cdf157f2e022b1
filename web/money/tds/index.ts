// The TDS / TCS tab of the financial statements desk.
export { TaxAtSourcePanel, TAX_AT_SOURCE_VIEWS, type TaxAtSourceView } from './TaxAtSourcePanel';
export { TcsReturnView } from './TcsReturnView';
export { TdsCertificates } from './TdsCertificates';
