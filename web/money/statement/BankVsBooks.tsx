// The bank reconciliation statement as on a day: from the books' balance, through what one side
// has and the other has not, to what the bank should show and the difference.
import { useState, type ReactNode } from 'react';
import { markText, translate } from '../../i18n/translate';
import { dateText, formatMoney, todayLocal } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { getBankVsBooks } from './api';
import { BookEntryLine } from './BookEntryLine';
import { StatePill } from './Pill';
import type { BankReconciliationStatement, BookEntry, StatementLine } from './types';

const money = (paise: number | null | undefined) => (typeof paise === 'number' ? formatMoney(paise) : '—');

function Row({ label, value, bold, danger }: { label: string; value: string; bold?: boolean; danger?: boolean }) {
  return (
    <div className="between" style={{ marginBottom: 0, alignItems: 'baseline', gap: 12, padding: '6px 0', borderBottom: '1px solid var(--divider)', fontWeight: bold ? 700 : undefined }}>
      <span style={{ minWidth: 0 }}>{label}</span>
      <span style={{ whiteSpace: 'nowrap', color: danger ? 'var(--vq-danger)' : undefined }} data-danger={danger ? 'true' : undefined}>{value}</span>
    </div>
  );
}

function Group({ title, total, items }: { title: string; total: number; items: ReactNode[] }) {
  return (
    <div style={{ padding: '6px 0', borderBottom: '1px solid var(--divider)' }}>
      <div className="between" style={{ marginBottom: 0, alignItems: 'baseline', gap: 12 }}>
        <span style={{ minWidth: 0 }}>{title} ({items.length})</span>
        <span style={{ whiteSpace: 'nowrap' }}>{formatMoney(total)}</span>
      </div>
      {items.length > 0 && <div style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 3, padding: '4px 0 0 14px' }}>{items}</div>}
    </div>
  );
}

function bankItem(line: StatementLine): ReactNode {
  return (
    <span key={line.id} style={{ fontSize: 12.5, overflowWrap: 'anywhere' }}>
      {dateText(line.txnDate)} · {line.narration} · <b>{formatMoney(line.debitPaise > 0 ? line.debitPaise : line.creditPaise)}</b>
    </span>
  );
}

const bookItem = (e: BookEntry): ReactNode => <div key={`${e.kind}:${e.id}`}><BookEntryLine entry={e} /></div>;

export function BrsStatement({ brs }: { brs: BankReconciliationStatement }) {
  const t = brs.totals;
  const noBank = brs.bankBalancePaise === null || brs.bankBalancePaise === undefined;
  const diff = brs.differencePaise;
  return (
    <div className="statement-brs" style={{ fontSize: 13 }}>
      <Row label={translate('Balance as per our books')} value={formatMoney(brs.booksBalancePaise)} bold />
      <Group title={translate('Less: money we recorded in, bank has not shown yet')} total={t.depositsNotCreditedPaise}
        items={(brs.depositsNotCredited ?? []).map(bookItem)} />
      <Group title={translate('Add: money we recorded out (cheques issued), bank has not shown yet')} total={t.paymentsNotDebitedPaise}
        items={(brs.paymentsNotDebited ?? []).map(bookItem)} />
      <Group title={translate('Add: money in at the bank, not in our books')} total={t.bankCreditsNotInBooksPaise}
        items={(brs.bankCreditsNotInBooks ?? []).map(bankItem)} />
      <Group title={translate('Less: bank charges and auto-debits, not in our books')} total={t.bankDebitsNotInBooksPaise}
        items={(brs.bankDebitsNotInBooks ?? []).map(bankItem)} />
      <Row label={translate('What the bank should show')} value={formatMoney(brs.adjustedBooksBalancePaise)} bold />
      <Row label={translate('Balance as per bank statement')} value={money(brs.bankBalancePaise)} />
      <Row label={translate('Difference')} value={money(diff)} danger={typeof diff === 'number' && diff !== 0} />
      {noBank && <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('The statement has no balance column, so the difference cannot be checked.')}</div>}
    </div>
  );
}

export function BankVsBooks({ accountId, onSignedOut }: { accountId: string; onSignedOut?: () => void }) {
  const [asOf, setAsOf] = useState(() => todayLocal());
  const load = useLoad(() => getBankVsBooks(accountId, asOf || undefined), [accountId, asOf], onSignedOut);
  const id = `brs-as-of-${accountId}`;
  return (
    <div className="statement-bank-vs-books" style={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr)', gap: 10, minWidth: 0 }}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <div className="field" style={{ marginBottom: 0 }}>
          <label htmlFor={id}>{translate('As on')}</label>
          <input id={id} type="date" value={asOf} onChange={(e) => setAsOf(e.target.value)} />
        </div>
        {load.data && (
          <StatePill pill={load.data.reconciled ? { label: markText('Reconciled'), tone: 'paid' } : { label: markText('Not reconciled'), tone: 'overdue' }} />
        )}
      </div>
      {load.slow && <SlowBanner />}
      {load.error && load.data && <div className="error" role="alert">{load.error}</div>}
      <Loaded load={load}>{(brs: BankReconciliationStatement) => <BrsStatement brs={brs} />}</Loaded>
    </div>
  );
}
