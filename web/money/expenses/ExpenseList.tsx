// The expense list: figures, category tabs, search, the page of entries and the totals by category.
import { useEffect, useState, type ReactNode } from 'react';
import { plural, translate, translateWith } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { AiButton } from '../../assistant/consent';
import { itcBlockReason, itcStatus } from '../../purchases/model/itc';
import { PageButton } from '../../billing/list/PageButton';
import { pageButtons } from '../../billing/list/pager';
import { inputCreditKind } from '../../gst/notices';
import { listExpenses, type ExpenseListReply } from './api';
import { topCategory, type CategoryTotal } from './categories';
import type { Expense } from './entry';

export const SEARCH_WAIT_MS = 300;

/** A row's day, read at noon India time so it never slips a day. */
export function dayText(moment: string | null | undefined): string {
  const day = String(moment ?? '').slice(0, 10);
  return /^\d{4}-\d{2}-\d{2}$/.test(day) ? dateText(`${day}T12:00:00+05:30`) : '—';
}

export interface Figure { key: string; label: string; value: string; note: string }

/** The four figures over the list, from the list's summary and the category totals. */
export function expenseFigures(summary: ExpenseListReply['summary'] | null | undefined, categories: readonly CategoryTotal[] | null | undefined): Figure[] {
  const s = summary ?? { totalPaise: 0, inputGstPaise: 0, expenseCount: 0, needsAmountCount: 0, needsCategoryCount: 0 };
  const top = topCategory(categories ?? []);
  const unfinished = (s.needsAmountCount ?? 0) + (s.needsCategoryCount ?? 0);
  return [
    { key: 'total', label: translate('Total Expenses'), value: formatMoney(s.totalPaise ?? 0), note: translate('on the ledger') },
    { key: 'top', label: translate('Top Category'), value: top ? top.category : '—', note: top ? formatMoney(top.totalPaise) : translate('nothing recorded yet') },
    {
      key: 'credit', label: translate('Input credit (eligible)'), value: formatMoney(s.itcClaimablePaise ?? s.inputGstPaise ?? 0),
      note: translate('eligible, subject to your CA'),
    },
    {
      key: 'entries', label: translate('Entries'), value: String(s.expenseCount ?? 0),
      note: unfinished > 0 ? translateWith('{0} need finishing', unfinished) : translate('all complete'),
    },
  ];
}

/** The one credit line of a row: why its credit is blocked, that it cannot be claimed, or that it can. */
export function creditLine(e: Pick<Expense, 'inputGstPaise' | 'itcBlockedClause' | 'vendorGstin'>): string {
  if (inputCreditKind({ inputGstPaise: e.inputGstPaise ?? 0, itcBlockedClause: e.itcBlockedClause }) === 'blocked') {
    return itcBlockReason(e.itcBlockedClause, translate);
  }
  const status = itcStatus(e);
  if (status === 'no_gstin') return translate('Not claimable (supplier has no GSTIN)');
  if (status === 'eligible') return translate('Eligible, subject to your CA');
  return '';
}

export function Figures({ figures }: { figures: readonly Figure[] }) {
  return (
    <div className="kpis money-figures">
      {figures.map((f) => (
        <div key={f.key} className="card kpi" data-testid={`figure-${f.key}`}>
          <div className="kpi-label">{f.label}</div>
          <div className="kpi-value">{f.value}</div>
          <div className="kpi-note">{f.note}</div>
        </div>
      ))}
    </div>
  );
}

/** The loading, slow, error and old-data states every list of this desk shows the same way. */
export function ListState<T>({ load, children }: { load: LoadState<T>; children: (data: T) => ReactNode }) {
  return (
    <>
      {load.slow && <SlowBanner />}
      {load.data === null && load.loading && <SkeletonRows count={6} />}
      {load.data === null && !load.loading && load.error !== null && <ErrorCard error={load.cause} onRetry={load.reload} />}
      {load.data !== null && load.error !== null && <div className="error" role="alert">{load.error}</div>}
      {load.data !== null && children(load.data)}
    </>
  );
}

export function Pager({ shown, total, totalPages, page, onPage }: { shown: number; total: number; totalPages: number; page: number; onPage: (n: number) => void }) {
  return (
    <div className="money-pager row">
      <span className="muted">{translateWith('Showing {0} of {1} entries', shown, total)}</span>
      <span className="grow" />
      {pageButtons(totalPages).map((n) => <PageButton key={n} label={String(n)} active={n === page} onClick={() => onPage(n)} />)}
    </div>
  );
}

export interface ExpenseListProps {
  go: (r: Route) => void;
  onSignedOut?: () => void;
  /** Moves after every save or void, so the page is read again. */
  tick: number;
  page: number;
  onPage: (n: number) => void;
  categories: readonly CategoryTotal[] | null;
  onOpen: (e: Expense) => void;
  onNew: () => void;
  onIncome: () => void;
}

export function ExpenseList({ go, onSignedOut, tick, page, onPage, categories, onOpen, onNew, onIncome }: ExpenseListProps) {
  const [tab, setTab] = useState<string | null>(null);
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => {
    const t = setTimeout(() => setSearch(typed.trim()), SEARCH_WAIT_MS);
    return () => clearTimeout(t);
  }, [typed]);
  const load = useLoad(() => listExpenses({ page, search, category: tab }), [page, search, tab, tick], onSignedOut);
  const figures = expenseFigures(load.data?.summary, categories);
  const pick = (c: string | null) => { setTab(c); onPage(1); };

  return (
    <div className="page expenses-desk">
      <div className="money-head">
        <div>
          <h1>{translate('Expenses')}</h1>
          <div className="muted">{translate('Every business expense by category — scan the receipt and Quorvel drafts it for you to save.')}</div>
        </div>
        <div className="row money-head-actions">
          <AiButton onGo={() => go({ name: 'docScan' })}>{translate('Scan Receipt')}</AiButton>
          <button type="button" className="btn" onClick={onIncome}>{translate('Other income')}</button>
          <button type="button" className="btn primary" onClick={onNew}>{translate('+ Record Expense')}</button>
        </div>
      </div>

      <Figures figures={figures} />

      <div className="money-filters">
        <div className="row money-tabs" role="tablist" aria-label={translate('Category')}>
          <button type="button" role="tab" aria-selected={tab === null} className={`btn${tab === null ? ' primary' : ''}`} onClick={() => pick(null)}>{translate('All')}</button>
          {(categories ?? []).map((c) => (
            <button key={c.category} type="button" role="tab" aria-selected={tab === c.category} className={`btn${tab === c.category ? ' primary' : ''}`}
              onClick={() => pick(c.category)}>
              {c.category} <span className="money-count">{c.entryCount}</span>
            </button>
          ))}
        </div>
        <input className="input money-search" type="search" value={typed} aria-label={translate('Search expenses or vendors…')}
          placeholder={translate('Search expenses or vendors…')} onChange={(e) => { setTyped(e.target.value); onPage(1); }} />
      </div>

      <div className="money-body">
        <section className="card money-list" aria-label={translate('Expenses')}>
          <ListState load={load}>
            {(data) => (data.items.length === 0 ? (
              <EmptyState glyph="₹" title={tab ? translateWith('Nothing recorded under {0}.', tab) : translate('No expenses recorded yet.')}
                body={translate('Every expense you record lands here, with its GST and the account it was paid from.')}
                example={translate('e.g. Shop rent · ₹15,000 · paid from HDFC Bank')} />
            ) : (
              <>
                <div className="money-row money-row-head" aria-hidden="true">
                  <span>{translate('Date')}</span><span>{translate('Expense')}</span><span>{translate('Category')}</span>
                  <span className="num">{translate('GST')}</span><span className="num">{translate('Amount')}</span>
                </div>
                {data.items.map((e) => <ExpenseRow key={e.id} e={e} onOpen={onOpen} />)}
                <Pager shown={data.items.length} total={data.pagination?.total ?? data.items.length} totalPages={data.pagination?.totalPages ?? 1}
                  page={page} onPage={onPage} />
              </>
            ))}
          </ListState>
        </section>
        <ByCategory categories={categories} />
      </div>
    </div>
  );
}

function ExpenseRow({ e, onOpen }: { e: Expense; onOpen: (e: Expense) => void }) {
  const vendor = e.vendorName?.trim() ?? '';
  const head = e.notes?.trim() || vendor || e.category;
  const credit = creditLine(e);
  return (
    <button type="button" className="money-row" data-testid="expense-row" title={translate('Correct or cancel this expense')} onClick={() => onOpen(e)}>
      <span>{dayText(e.expenseDate)}</span>
      <span className="money-what">
        <b>{head}</b>
        <small className="muted">{vendor ? `${e.paymentSource} · ${vendor}` : e.paymentSource}</small>
        {credit && <small className="money-credit">{credit}</small>}
      </span>
      <span>{e.category}</span>
      <span className="num">{e.inputGstPaise > 0 ? formatMoney(e.inputGstPaise) : '—'}</span>
      <span className="num"><b>{formatMoney(e.totalPaise)}</b></span>
    </button>
  );
}

function ByCategory({ categories }: { categories: readonly CategoryTotal[] | null }) {
  if (!categories || categories.length === 0) return null;
  return (
    <aside className="card money-by-category" aria-label={translate('By Category')}>
      <h2>{translate('By Category')}</h2>
      <ul>
        {categories.map((c) => (
          <li key={c.category}>
            <span>
              <b>{c.category}</b>
              <small className="muted">{plural('{0} entry', '{0} entries', c.entryCount)}</small>
            </span>
            <span className="num">{formatMoney(c.totalPaise)}</span>
          </li>
        ))}
      </ul>
    </aside>
  );
}
