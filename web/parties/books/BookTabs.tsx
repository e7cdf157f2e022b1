// The four books: day book, journal, ledgers (each opening one account's ledger) and trial balance.
import { useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { dateText } from '../../shell/format';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { getDaybook, getJournal, getLedger, getTrialBalance, listLedgers } from './booksApi';
import { AmountCell, BookHeader, BookRow, Cell, Statement, particulars } from './bookParts';

type SignOut = { onSignedOut?: () => void };

/** Loading text, error text or the empty text of a tab; null once there are rows to show. */
function TabState<T>({ load, loading, empty, isEmpty, children }: {
  load: LoadState<T>; loading: string; empty: string; isEmpty: (d: T) => boolean; children: (d: T) => ReactNode;
}) {
  const note = (text: string, role?: string) => <div role={role} className="muted" style={{ padding: '14px', fontSize: 12.5 }}>{text}</div>;
  if (load.data == null) return load.error ? note(load.error, 'alert') : note(translate(loading), 'status');
  if (isEmpty(load.data)) return note(translate(empty));
  return <>{children(load.data)}</>;
}

export function DayBook({ onSignedOut }: SignOut) {
  const load = useLoad(getDaybook, [], onSignedOut);
  return (
    <div role="table" aria-label={translate('Day Book')}>
      <BookHeader columns={['Date', 'Particulars', 'Voucher', 'Debit', 'Credit']} />
      <TabState load={load} loading="Loading the day book…" empty="No vouchers in this period." isEmpty={(d) => !d.rows.length}>
        {(d) => (
          <>
            {d.rows.map((r) => {
              const codes = (r.postings ?? []).map((p) => p.accountCode);
              return (
                <BookRow key={r.id} testId="daybook-row">
                  <Cell>{dateText(r.date)}</Cell>
                  <Cell>
                    <div>{particulars(r.partyName, r.narration)}</div>
                    <div className="muted" style={{ fontSize: 11 }}>{(r.voucherNumber || translate('unnumbered')) + (codes.length ? ` · ${codes.join(' / ')}` : '')}</div>
                  </Cell>
                  <Cell right>{r.voucherType}</Cell>
                  <AmountCell paise={r.debitPaise} />
                  <AmountCell paise={r.creditPaise} />
                </BookRow>
              );
            })}
            <BookRow shaded testId="daybook-total">
              <Cell>{translate('Total for the period')}</Cell>
              <Cell>{voucherCountText(d.totals.voucherCount)}</Cell>
              <Cell />
              <AmountCell paise={d.totals.debitPaise} bold />
              <AmountCell paise={d.totals.creditPaise} bold />
            </BookRow>
          </>
        )}
      </TabState>
    </div>
  );
}

export const voucherCountText = (n: number) => translateWith('{0} voucher{1}', n, n === 1 ? '' : 's');

export function JournalList({ onSignedOut }: SignOut) {
  const load = useLoad(getJournal, [], onSignedOut);
  return (
    <div role="table" aria-label={translate('Journal')}>
      <BookHeader columns={['Date', 'Narration', 'Accounts', 'Debits', 'Credits']} />
      <TabState load={load} loading="Loading…" empty="No manual journal entries. Vouchers post themselves — this is for adjustments like depreciation."
        isEmpty={(d) => !d.entries.length}>
        {(d) => d.entries.map((e) => (
          <BookRow key={e.id} testId="journal-row">
            <Cell>{dateText(e.entryDate)}</Cell>
            <Cell>{e.narration?.trim() || translate('Journal entry')}</Cell>
            <Cell right>{e.lines.map((l) => l.accountCode).join(' / ')}</Cell>
            <Cell right>{translateWith('{0} Dr', e.lines.filter((l) => (l.debitPaise ?? 0) > 0).length)}</Cell>
            <Cell right>{translateWith('{0} Cr', e.lines.filter((l) => (l.creditPaise ?? 0) > 0).length)}</Cell>
          </BookRow>
        ))}
      </TabState>
    </div>
  );
}

export function LedgerView({ code, onBack, onSignedOut }: { code: string; onBack: () => void } & SignOut) {
  const load = useLoad(() => getLedger(code), [code], onSignedOut);
  const name = load.data?.name;
  return <Statement load={load} title={name ? `${code} · ${name}` : code} onBack={onBack} backLabel="All ledgers" />;
}

export function LedgerList({ onSignedOut }: SignOut) {
  const [open, setOpen] = useState<string | null>(null);
  const load = useLoad(listLedgers, [], onSignedOut);
  if (open) return <LedgerView code={open} onBack={() => setOpen(null)} onSignedOut={onSignedOut} />;
  return (
    <div role="table" aria-label={translate('Ledgers')}>
      <BookHeader columns={['Code', 'Account', 'Debit', 'Credit', 'Balance']} />
      <TabState load={load} loading="Loading ledgers…" empty="No accounts have movement yet." isEmpty={(d) => !d.accounts.length}>
        {(d) => d.accounts.map((a) => (
          <BookRow key={a.accountId || a.code} title={translate("Open this account's ledger")} onOpen={() => setOpen(a.code)} testId="ledger-row">
            <Cell mono>{a.code}</Cell>
            <Cell><div>{a.name}</div>{a.source && <div className="muted" style={{ fontSize: 11 }}>{a.source}</div>}</Cell>
            <AmountCell paise={a.debitPaise} />
            <AmountCell paise={a.creditPaise} />
            <AmountCell paise={a.balancePaise} bold />
          </BookRow>
        ))}
      </TabState>
    </div>
  );
}

export function TrialBalance({ onSignedOut }: SignOut) {
  const load = useLoad(() => getTrialBalance(), [], onSignedOut);
  return (
    <div role="table" aria-label={translate('Trial Balance')}>
      <BookHeader columns={['Code', 'Account', 'Debit', 'Credit', '']} />
      <TabState load={load} loading="Loading…" empty="Nothing to show yet." isEmpty={(d) => !d.rows.length}>
        {(d) => d.rows.map((r) => (
          <BookRow key={r.accountId || r.code} testId="trial-row">
            <Cell mono>{r.code}</Cell>
            <Cell>{r.name}</Cell>
            <AmountCell paise={r.debitPaise ?? 0} />
            <AmountCell paise={r.creditPaise ?? 0} />
            <Cell />
          </BookRow>
        ))}
      </TabState>
    </div>
  );
}
