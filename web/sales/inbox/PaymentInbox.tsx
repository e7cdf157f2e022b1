// The payments inbox: money received by status, each payment opened under its row to allocate it
// (by a suggestion the clerk accepts, or by hand), refund it, make or view its receipt, or cancel a
// receipt typed twice.
import { Fragment, useEffect, useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { getPayment, listPayments } from '../../cloud/endpoints/payments';
import { translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useContactMap } from '../../shell/state/hooks';
import { ListTabs } from '../../billing/editor/layout';
import { PaymentPanel } from './PaymentPanel';
import { PaymentReceiptView } from './ReceiptView';
import {
  ALL_TAB, INBOX_PAGE, INBOX_STATUSES, appliedText, listPaymentsUpTo, payerSubLine, payerText,
  type InboxPayment, type PaymentPage, type PaymentReceipt,
} from './words';

export interface PaymentInboxProps { go: (r: Route) => void; onSignedOut?: () => void }

const STATUS_TEXT: Readonly<Record<string, string>> = Object.fromEntries(INBOX_STATUSES);

export function PaymentInbox({ go, onSignedOut }: PaymentInboxProps) {
  const [tab, setTab] = useState<string>('UNMATCHED');
  const [limit, setLimit] = useState(INBOX_PAGE);
  const [tick, setTick] = useState(0);
  // A reply is kept with the tab it was asked for, so rows of another tab are never shown.
  const [shown, setShown] = useState<{ tab: string; page: PaymentPage } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  // The open payment stays on screen after a change moves it to another status, until it is closed.
  const [opened, setOpened] = useState<InboxPayment | null>(null);
  const openId = opened?.id ?? null;
  const [receipt, setReceipt] = useState<PaymentReceipt | null>(null);
  const contacts = useContactMap(onSignedOut);

  useEffect(() => {
    let alive = true;
    setLoading(true);
    setError(null);
    listPaymentsUpTo((q) => listPayments(q), limit, tab === ALL_TAB ? undefined : tab)
      .then((page) => { if (alive) setShown({ tab, page }); })
      .catch((e: unknown) => {
        if (!alive) return;
        if (e instanceof ApiError && e.status === 401 && onSignedOut) { onSignedOut(); return; }
        setError(e instanceof Error ? e.message : translate('That did not work'));
      })
      .finally(() => { if (alive) setLoading(false); });
    return () => { alive = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tab, limit, tick]);

  if (receipt) return <PaymentReceiptView receipt={receipt} onBack={() => setReceipt(null)} />;

  const page = shown && shown.tab === tab ? shown.page : null;
  const chooseTab = (t: string) => { setTab(t); setLimit(INBOX_PAGE); setOpened(null); };
  const rows = page ? (opened && !page.items.some((p) => p.id === opened.id) ? [opened, ...page.items] : page.items) : [];
  const nameOf = (p: InboxPayment) => (p.contactId ? String(contacts.data?.get(p.contactId)?.displayName ?? '') : '');
  const tabs = [{ value: ALL_TAB, label: translate('All') }, ...INBOX_STATUSES.map(([value, label]) => ({ value, label: translate(label) }))];

  return (
    <div className="sales-desk payment-inbox">
      <div className="row" style={{ alignItems: 'flex-start', gap: 12, marginBottom: 14, flexWrap: 'wrap' }}>
        <div style={{ flex: 1, minWidth: 260 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{translate('Payments Inbox')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>
            {translate('Money received, and the invoices it settles. Suggestions are only a guess — nothing is matched until you accept it.')}
          </div>
        </div>
        <button type="button" className="btn" onClick={() => go({ name: 'collection' })}>{translate('← Collection')}</button>
        <button type="button" className="btn primary" onClick={() => go({ name: 'recordPayment' })}>{translate('Record payment')}</button>
      </div>
      <div className="card" style={{ overflow: 'hidden' }}>
        <ListTabs options={tabs} value={tab} onChange={chooseTab} label={translate('Payments Inbox')} />
        {error && <div className="field-error" role="alert" style={{ padding: '8px 16px' }}>{error}</div>}
        {!page && loading && <div className="skeleton-bar" role="status" aria-label={translate('Loading')} style={{ margin: 16, height: 14, borderRadius: 6, background: 'var(--line, #e5e5e5)' }} />}
        {page && rows.length === 0 && (
          <div className="empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
            <div aria-hidden="true" style={{ fontSize: 30 }}>₹</div>
            <div style={{ fontWeight: 600, fontSize: 15 }}>{translate('No payments here.')}</div>
            <div className="muted" style={{ fontSize: 13 }}>{translate('Money you receive — cash, UPI, bank — lands here with the invoices it settles.')}</div>
            <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>{translate('e.g. ₹12,500 by UPI from Shree Traders, settling two bills')}</div>
          </div>
        )}
        {page && rows.length > 0 && (
          <div className="doc-paper-scroll">
            <table className="table sales-desk-table" style={{ width: '100%' }}>
              <thead><tr><th>{translate('Received from')}</th><th className="num">{translate('Amount')}</th><th>{translate('Applied')}</th><th>{translate('Status')}</th></tr></thead>
              <tbody>
                {rows.map((p) => {
                  const payer = payerText(p, nameOf(p));
                  const open = openId === p.id;
                  return (
                    <Fragment key={p.id}>
                      <tr className="clickable" tabIndex={0} aria-expanded={open} onClick={() => setOpened(open ? null : p)}
                        onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) setOpened(open ? null : p); }}>
                        <td><b>{payer}</b><div className="muted" style={{ fontSize: 12 }}>{payerSubLine(p, payer, p.receivedAt ? dateText(p.receivedAt) : '')}</div></td>
                        <td className="num">{formatMoney(p.amountPaise)}</td>
                        <td>{appliedText(p)}</td>
                        <td><span className="pill">{STATUS_TEXT[p.status] ? translate(STATUS_TEXT[p.status]) : p.status}</span></td>
                      </tr>
                      {open && (
                        <tr className="inbox-panel-row"><td colSpan={4}>
                          <PaymentPanel initial={p} reread={() => getPayment(p.id) as Promise<unknown> as Promise<InboxPayment>}
                            onChanged={() => setTick((t) => t + 1)} onReceipt={setReceipt} />
                        </td></tr>
                      )}
                    </Fragment>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
        {page && page.items.length < page.total && (
          <div className="row" style={{ padding: '10px 16px', gap: 12, alignItems: 'center' }}>
            <span className="muted">{translateWith('Showing {0} of {1}', page.items.length, page.total)}</span>
            <button type="button" className="btn" disabled={loading} onClick={() => setLimit((l) => l + INBOX_PAGE)}>{translate('Show more')}</button>
          </div>
        )}
      </div>
    </div>
  );
}
