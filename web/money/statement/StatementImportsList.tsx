// The statement files imported into an account; removing one takes its lines and their matches
// off, never the shop's own entries.
import { useState } from 'react';
import { plural, translate, translateWith } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { useAction } from '../../shell/kit/useAction';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { deleteStatementImport, listStatementImports } from './api';
import { periodText } from './StatementImportForm';
import type { StatementImport } from './types';

function ImportRow({ item, accountId, onRemoved }: { item: StatementImport; accountId: string; onRemoved: () => void }) {
  const [asking, setAsking] = useState(false);
  const remove = useAction();
  const period = periodText(item.fromDate, item.toDate);
  const yes = () => {
    void remove.run(() => deleteStatementImport(accountId, item.id)).then((ok) => { if (ok) { setAsking(false); onRemoved(); } });
  };
  return (
    <div className="statement-import-row" style={{ border: '1px solid var(--divider)', borderRadius: 12, padding: '10px 12px', display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
      <div className="between" style={{ marginBottom: 0, alignItems: 'baseline', gap: 10, flexWrap: 'wrap' }}>
        <div style={{ minWidth: 0 }}>
          <div style={{ fontWeight: 600, overflowWrap: 'anywhere' }}>{item.fileName}</div>
          <div className="muted" style={{ fontSize: 12 }}>
            {plural('{0} line · imported {1}', '{0} lines · imported {1}', item.lineCount, dateText(item.importedAt))}
            {period && ` · ${period}`}
          </div>
        </div>
        {!asking && <button type="button" className="btn" onClick={() => setAsking(true)}>{translate('Remove')}</button>}
      </div>
      {asking && (
        <div className="notice" role="alert" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 6 }}>
          <div>{translateWith('Remove {0}? Its lines and their matches are taken off. Your own entries stay.', item.fileName)}</div>
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn danger" disabled={remove.busy} onClick={yes}>{translate('Yes, remove')}</button>
            <button type="button" className="btn" disabled={remove.busy} onClick={() => setAsking(false)}>{translate('Cancel')}</button>
          </div>
        </div>
      )}
      {remove.error && <div className="error" role="alert">{remove.error}</div>}
    </div>
  );
}

export function StatementImportsList({ accountId, onChanged, onSignedOut }: {
  accountId: string; onChanged: () => void; onSignedOut?: () => void;
}) {
  const load = useLoad(() => listStatementImports(accountId), [accountId], onSignedOut);
  const imports = load.data?.imports ?? null;
  let body;
  if (imports) {
    body = imports.length === 0
      ? <div className="muted" style={{ padding: '14px 4px' }}>{translate('No bank statement imported yet.')}</div>
      : (
        <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 8 }}>
          {imports.map((item) => (
            <ImportRow key={item.id} item={item} accountId={accountId} onRemoved={() => { load.reload(); onChanged(); }} />
          ))}
        </div>
      );
  } else if (load.error) body = <ErrorCard error={load.cause} onRetry={load.reload} />;
  else body = <SkeletonRows count={2} />;
  return (
    <div className="statement-imports" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 10, minWidth: 0 }}>
      {load.slow && <SlowBanner />}
      {load.error && imports && <div className="error" role="alert">{load.error}</div>}
      {body}
    </div>
  );
}
