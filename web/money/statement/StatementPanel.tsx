// The bank statement panel under a bank or card account: reconcile, import, bank vs books and
// the imported files. Every figure is the cloud's; nothing here works offline.
import { useState } from 'react';
import { markText, plural, translate } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { Card } from '../../shell/kit/Card';
import { useOnline } from '../../shell/state/hooks';
import { BankVsBooks } from './BankVsBooks';
import { ReconcileList } from './ReconcileList';
import { StatementImportForm } from './StatementImportForm';
import { StatementImportsList } from './StatementImportsList';
import type { AccountReconciliation, StatementAccount } from './types';

export const STATEMENT_TABS = [
  ['match', markText('Reconcile')],
  ['import', markText('Import bank statement')],
  ['brs', markText('Bank vs books')],
  ['files', markText('Imported files')],
] as const;
export type StatementTab = (typeof STATEMENT_TABS)[number][0];

/** The line under the title: the account's counts, or how to begin. */
export function panelLine(rec: AccountReconciliation | null | undefined): string {
  if (!rec) return translate('Import the bank’s statement to tick off each line against your books.');
  if (!rec.statementLines) return translate('No bank statement imported yet.');
  return plural('{0} line from the bank · {1} not matched · last {2}', '{0} lines from the bank · {1} not matched · last {2}',
    rec.statementLines, rec.unmatchedLines, rec.lastStatementDate ? dateText(rec.lastStatementDate) : '—');
}

export function StatementPanel({ account, onChanged, onSignedOut }: {
  account: StatementAccount;
  onChanged: () => void;
  onSignedOut?: () => void;
}) {
  const online = useOnline();
  // The open tab belongs to the account: another account starts on Reconcile.
  const [opened, setOpened] = useState<{ id: string; tab: StatementTab }>({ id: account.id, tab: 'match' });
  const tab: StatementTab = opened.id === account.id ? opened.tab : 'match';
  const open = (next: StatementTab) => setOpened({ id: account.id, tab: next });
  const panelId = `statement-panel-${account.id}`;
  return (
    <Card title={translate('Match with bank statement')}>
      <div className="statement-panel" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 12, minWidth: 0 }}>
        <div className="muted" style={{ fontSize: 12.5, marginTop: -6 }}>{panelLine(account.reconciliation)}</div>
        {!online && (
          <div className="notice" role="status">
            {translate('You are offline. Bank statements and matching work online only — nothing is kept on this computer; connect and this panel fills in.')}
          </div>
        )}
        <div role="tablist" aria-label={translate('Match with bank statement')} className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {STATEMENT_TABS.map(([id, label]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} aria-controls={panelId}
              className={`btn${tab === id ? ' primary' : ''}`} onClick={() => open(id)}>{translate(label)}</button>
          ))}
        </div>
        <div role="tabpanel" id={panelId} key={`${account.id}:${tab}`} style={{ minWidth: 0 }}>
          {tab === 'match' && <ReconcileList accountId={account.id} onChanged={onChanged} onSignedOut={onSignedOut} />}
          {tab === 'import' && <StatementImportForm accountId={account.id} onChanged={onChanged} onGoToMatching={() => open('match')} />}
          {tab === 'brs' && <BankVsBooks accountId={account.id} onSignedOut={onSignedOut} />}
          {tab === 'files' && <StatementImportsList accountId={account.id} onChanged={onChanged} onSignedOut={onSignedOut} />}
        </div>
      </div>
    </Card>
  );
}
