// The card at the top of the Cash & Bank desk: no direct bank link yet, so how to get a statement
// file from net banking, with the columns the common banks' files have.
import { markText, translate, translateWith } from '../../i18n/translate';
import { Card } from '../../shell/kit/Card';

export const BANK_STATEMENT_PRESETS = [
  { id: 'HDFC', bank: markText('HDFC Bank'), columns: 'Withdrawal Amt., Deposit Amt., Closing Balance' },
  { id: 'SBI', bank: markText('State Bank of India'), columns: 'Txn Date, Ref No./Cheque No., Debit, Credit, Balance' },
  { id: 'ICICI', bank: markText('ICICI Bank'), columns: 'Transaction Remarks, Withdrawal Amount, Deposit Amount' },
  { id: 'Axis', bank: markText('Axis Bank'), columns: 'Tran Date, Particulars, Dr/Cr' },
  { id: 'Kotak', bank: markText('Kotak Mahindra Bank'), columns: 'Dr/Cr, Amount, Balance' },
] as const;

export function BankHowToCard() {
  return (
    <Card title={translate('Direct bank connection — coming soon')} right={<span className="pill neutral">{translate('Coming soon')}</span>}>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 6 }}>{translate('Today: import your bank statement and match it in one click')}</div>
      <details className="bank-how-to">
        <summary style={{ cursor: 'pointer', fontSize: 13, fontWeight: 600 }}>{translate('How to get your statement')}</summary>
        <div style={{ fontSize: 12.5, display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6, marginTop: 6 }}>
          <div>{translate('Log in to your bank’s net banking, open the account statement, pick the dates, and download it as Excel or CSV (not PDF). Up to 5 MB.')}</div>
          <ul style={{ margin: 0, paddingLeft: 18 }}>
            {/* The column titles stay as the bank's file writes them. */}
            {BANK_STATEMENT_PRESETS.map((p) => <li key={p.id}>{translateWith('{0} statements have these columns: {1}', translate(p.bank), p.columns)}</li>)}
          </ul>
          <div>{translate('Other banks work too: Quorvel asks you which column is which.')}</div>
        </div>
      </details>
    </Card>
  );
}
