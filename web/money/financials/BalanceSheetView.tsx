// The balance sheet at today, with the cloud's word on whether it balances.
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { getBalanceSheet, type BalanceSheet } from './api';
import { LedgerSection } from './parts';

export function BalanceSheetView({ onSignedOut }: { onSignedOut?: () => void }) {
  const load = useLoad(getBalanceSheet, [], onSignedOut);
  const bs = load.data;
  if (!bs) return load.error ? <div className="error" role="alert">{load.error}</div> : <div className="card muted fin-wait">{translate('Running the statement…')}</div>;
  return (
    <div className="card fin-card" data-testid="fin-bs">
      <div className="fin-card-head">
        <h2>{translate('Balance Sheet')}</h2>
        <span className="muted">{translateWith('as at {0}', dateText(bs.asOf))}</span>
      </div>
      <LedgerSection title={markText('Assets')} section={bs.assets} testId="fin-assets" />
      <LedgerSection title={markText('Liabilities')} section={bs.liabilities} testId="fin-liabilities" />
      <LedgerSection title={markText('Equity')} section={bs.equity} testId="fin-equity" />
      <BalanceNote bs={bs} />
    </div>
  );
}

export function BalanceNote({ bs }: { bs: BalanceSheet }) {
  if (bs.balanced) {
    return (
      <div className="notice fin-note" role="status">
        <b>{translate('Balanced.')}</b> {translateWith('Assets equal liabilities plus equity at {0}.', formatMoney(bs.totalAssetsPaise))}
      </div>
    );
  }
  return (
    <div className="error fin-note" role="alert">
      <b>{translate('This does not balance.')}</b>{' '}
      {translateWith('Assets {0} against liabilities and equity {1} — a difference of {2}. Do not file anything from this until it is found.',
        formatMoney(bs.totalAssetsPaise), formatMoney(bs.totalLiabilitiesAndEquityPaise), formatMoney(bs.differencePaise))}
    </div>
  );
}
