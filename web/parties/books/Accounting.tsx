// The accounting screen: the shop's double-entry books as the cloud keeps them. Every voucher posts
// itself in the cloud; here the books are read and manual adjustments posted.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { getBalanceSheet, getDashboardReport, listBankAccounts, listPurchaseBills, type BalanceSheet } from './booksApi';
import { BookFigure } from './bookParts';
import { DayBook, JournalList, LedgerList, TrialBalance } from './BookTabs';
import { JournalEntryForm } from './JournalEntryForm';

export const BOOK_TABS = [
  ['daybook', markText('Day Book')], ['journal', markText('Journal')], ['ledgers', markText('Ledgers')], ['trial', markText('Trial Balance')],
] as const;
type Tab = (typeof BOOK_TABS)[number][0];

/** A figure's amount, "—" until read or when its read failed. */
const figure = (v: number | null | undefined) => (typeof v === 'number' ? formatMoney(v) : '—');

/** The three amounts of a balance sheet that does not balance; null when it balances (or is not read). */
export function imbalanceText(sheet: BalanceSheet | null): string | null {
  if (!sheet || sheet.balanced !== false) return null;
  return translateWith('Assets {0} against liabilities and equity {1} — a difference of {2}. This needs a bookkeeper before any return is filed.',
    formatMoney(sheet.totalAssetsPaise ?? 0), formatMoney(sheet.totalLiabilitiesAndEquityPaise ?? 0), formatMoney(sheet.differencePaise ?? 0));
}

export function Accounting({ onSignedOut }: { onSignedOut?: () => void }) {
  const [tab, setTab] = useState<Tab>('daybook');
  const [formOpen, setFormOpen] = useState(false);
  const [round, setRound] = useState(0);
  const bank = useLoad(listBankAccounts, [], onSignedOut);
  const dash = useLoad(getDashboardReport, [], onSignedOut);
  const bills = useLoad(listPurchaseBills, [], onSignedOut);
  const sheet = useLoad(getBalanceSheet, [round], onSignedOut);
  const imbalance = imbalanceText(sheet.data);
  const posted = () => { setFormOpen(false); setTab('journal'); setRound((n) => n + 1); };
  return (
    <div className="desk accounting" style={{ padding: '20px 24px', maxWidth: 1200 }}>
      <div className="between" style={{ gap: 12, marginBottom: 14, flexWrap: 'wrap' }}>
        <div>
          <h2 style={{ margin: 0 }}>{translate('Accounting')}</h2>
          <div className="muted" style={{ fontSize: 12.5 }}>{translate('Day book, journal and ledgers — every voucher posts here automatically, double-entry.')}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => setFormOpen((o) => !o)}>{translate(formOpen ? 'Close' : '+ New Entry')}</button>
      </div>
      {formOpen && <JournalEntryForm onPosted={posted} onSignedOut={onSignedOut} />}
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(180px, 1fr))', gap: 12, marginBottom: 14 }}>
        <BookFigure label="Cash & Bank" value={figure(bank.data?.totals?.balancePaise)} note="liquid assets" />
        <BookFigure label="Receivables" value={figure(dash.data?.receivablePaise)} note="sundry debtors" />
        <BookFigure label="Payables" value={figure(bills.data?.summary?.payablePaise)} note="sundry creditors" />
        <BookFigure label="Net Worth" value={figure(sheet.data?.equity?.totalPaise)} note="equity, from the balance sheet" gold />
      </div>
      {imbalance && (
        <div role="alert" className="card" style={{ padding: '12px 16px', marginBottom: 14, border: '1px solid var(--danger)' }}>
          <b>{translate('The books do not balance.')}</b>
          <div style={{ fontSize: 12.5 }}>{imbalance}</div>
        </div>
      )}
      <div role="tablist" className="row" style={{ gap: 6, marginBottom: 10 }}>
        {BOOK_TABS.map(([id, label]) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={`btn${tab === id ? ' primary' : ''}`} onClick={() => setTab(id)}>
            {translate(label)}</button>
        ))}
      </div>
      <div className="card" role="tabpanel" key={`${tab}-${round}`} style={{ borderRadius: 14, overflow: 'hidden' }}>
        {tab === 'daybook' && <DayBook onSignedOut={onSignedOut} />}
        {tab === 'journal' && <JournalList onSignedOut={onSignedOut} />}
        {tab === 'ledgers' && <LedgerList onSignedOut={onSignedOut} />}
        {tab === 'trial' && <TrialBalance onSignedOut={onSignedOut} />}
      </div>
    </div>
  );
}
