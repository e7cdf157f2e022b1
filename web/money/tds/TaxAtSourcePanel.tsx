// The TDS / TCS tab of the financial statements desk.
export type TaxAtSourceView = 'receivable' | 'payable' | 'tcs' | 'tcsPaid' | 'tcsReturn' | 'certs';

export function TaxAtSourcePanel(_props: { onSignedOut: () => void; start?: TaxAtSourceView }) {
  return null;
}
