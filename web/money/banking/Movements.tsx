// What moved through one account: the recent movements of a bank, cash box or wallet, and the
// statement of a credit card for a period.
import { useState, type ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { dateText, formatMoney, istDay } from '../../shell/format';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { getAccountStatement, listAccountTransactions } from './api';
import { DANGER, Figure, SUCCESS } from './parts';
import { cardOwedText, kindLabel } from './rules';
import type { BankAccount } from './types';

export const RECENT_MOVEMENTS = 12;

/** The load's body: its data once read, the error card with retry, else skeleton rows. */
function Loading<T>({ load, rows, children }: { load: LoadState<T>; rows: number; children: (data: T) => ReactNode }) {
  return (
    <>
      {load.slow && <SlowBanner />}
      {load.data !== null && load.error && <div className="error" role="alert">{load.error}</div>}
      {load.data !== null ? children(load.data) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={rows} />}
    </>
  );
}

export function RecentTransactions({ account, version, onSignedOut }: { account: BankAccount; version: number; onSignedOut?: () => void }) {
  const load = useLoad(() => listAccountTransactions(account.id), [account.id, version], onSignedOut);
  return (
    <section className="card bank-card" aria-label={translate('Recent Transactions')}>
      <div className="bank-card-title">{translate('Recent Transactions')}</div>
      <Loading load={load} rows={5}>
        {(rows) => (rows.length === 0
          ? <div className="empty" style={{ padding: '20px 12px' }}>{translate('Nothing has moved through this account yet.')}</div>
          : (
            <ul className="bank-rows">
              {rows.slice(0, RECENT_MOVEMENTS).map((m) => (
                <li key={m.id} className="bank-row">
                  <span className="bank-date">{dateText(m.occurredAt)}</span>
                  <div className="bank-row-main">
                    <div>{m.description || kindLabel(m.kind)}</div>
                    <div className="muted" style={{ fontSize: 11.5 }}>{kindLabel(m.kind)}</div>
                  </div>
                  <span className="num bank-amount" style={{ color: m.direction === 'IN' ? SUCCESS : DANGER }}>
                    {m.direction === 'IN' ? '+ ' : '− '}{formatMoney(m.amountPaise)}
                  </span>
                  <span className="num bank-running">{formatMoney(m.runningBalancePaise)}</span>
                </li>
              ))}
            </ul>
          ))}
      </Loading>
    </section>
  );
}

/** The India day of a moment the cloud sent, for a date field. */
const dayOf = (moment: string | null | undefined): string => (moment ? (/^\d{4}-\d{2}-\d{2}$/.test(moment) ? moment : istDay(moment)) : '');

export function CardStatement({ account, version, onPayBill, onSignedOut }: {
  account: BankAccount; version: number; onPayBill: () => void; onSignedOut?: () => void;
}) {
  // null until the user picks a day: the field then shows the period the cloud used.
  const [from, setFrom] = useState<string | null>(null);
  const [to, setTo] = useState<string | null>(null);
  const load = useLoad(() => getAccountStatement(account.id, { from: from ?? undefined, to: to ?? undefined }), [account.id, from, to, version], onSignedOut);
  const view = load.data;
  return (
    <section className="card bank-card" aria-label={translate('Card statement')}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
        <div className="bank-card-title" style={{ margin: 0 }}>{translate('Card statement')}</div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <label className="bank-inline-field">
            <span>{translate('From')}</span>
            <input type="date" value={from ?? dayOf(view?.from)} onChange={(e) => setFrom(e.target.value)} />
          </label>
          <label className="bank-inline-field">
            <span>{translate('To')}</span>
            <input type="date" value={to ?? dayOf(view?.to)} onChange={(e) => setTo(e.target.value)} />
          </label>
          <button type="button" className="btn primary" onClick={onPayBill}>{translate('Pay card bill')}</button>
        </div>
      </div>
      <Loading load={load} rows={4}>
        {(v) => (
          <>
            <div className="kpis bank-figures">
              <Figure label={translate('Spent')} value={formatMoney(v.outPaise)} />
              <Figure label={translate('Paid off')} value={formatMoney(v.inPaise)} />
              <Figure label={translate('You owe')} value={formatMoney(v.closingBalancePaise < 0 ? -v.closingBalancePaise : 0)}
                color={v.closingBalancePaise < 0 ? DANGER : undefined} />
            </div>
            {v.rows.length === 0
              ? <div className="empty" style={{ padding: '20px 12px' }}>{translate('Nothing on this card in these dates.')}</div>
              : (
                <ul className="bank-rows">
                  {v.rows.map((r) => {
                    const spent = r.outPaise > 0;
                    return (
                      <li key={`${r.kind}:${r.id}`} className="bank-row">
                        <span className="bank-date">{dateText(r.date)}</span>
                        <div className="bank-row-main">
                          <div>{r.description}</div>
                          {r.reference && <div className="muted" style={{ fontSize: 11.5 }}>{r.reference}</div>}
                        </div>
                        <span className="num bank-amount" style={{ color: spent ? DANGER : SUCCESS }}>
                          {spent ? translate('Spent') : translate('Paid off')} {formatMoney(spent ? r.outPaise : r.inPaise)}
                        </span>
                        <span className="num bank-running">{cardOwedText(r.runningBalancePaise)}</span>
                      </li>
                    );
                  })}
                </ul>
              )}
          </>
        )}
      </Loading>
    </section>
  );
}
