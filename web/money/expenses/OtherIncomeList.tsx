// The other-income list: money in that is not a sale, with its figures and pages.
import { translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { EmptyState } from '../../shell/kit/EmptyState';
import { useLoad } from '../../shell/state/useLoad';
import { payModeLabel } from '../../messaging/shareTexts';
import { listOtherIncome, type IncomeListReply } from './api';
import type { OtherIncome } from './entry';
import { Figures, ListState, Pager, dayText, type Figure } from './ExpenseList';

export function incomeFigures(summary: IncomeListReply['summary'] | null | undefined): Figure[] {
  const s = summary ?? { totalPaise: 0, outputGstPaise: 0, cashPaise: 0, bankLikePaise: 0 };
  return [
    { key: 'total', label: translate('Total Other Income'), value: formatMoney(s.totalPaise ?? 0), note: translate('on the ledger') },
    { key: 'gst', label: translate('GST collected on it'), value: formatMoney(s.outputGstPaise ?? 0), note: translate('output tax you owe') },
    { key: 'cash', label: translate('Cash'), value: formatMoney(s.cashPaise ?? 0), note: '' },
    { key: 'bank', label: translate('Bank / UPI'), value: formatMoney(s.bankLikePaise ?? 0), note: '' },
  ];
}

export interface OtherIncomeListProps {
  onSignedOut?: () => void;
  tick: number;
  page: number;
  onPage: (n: number) => void;
  /** Opens the editor on a row; the categories of the loaded rows go with it. */
  onOpen: (row: OtherIncome, rowCategories: string[]) => void;
  onNew: (rowCategories: string[]) => void;
  onBack: () => void;
}

export function OtherIncomeList({ onSignedOut, tick, page, onPage, onOpen, onNew, onBack }: OtherIncomeListProps) {
  const load = useLoad(() => listOtherIncome({ page }), [page, tick], onSignedOut);
  const rowCategories = (load.data?.items ?? []).map((r) => r.category).filter((c): c is string => typeof c === 'string' && c.trim() !== '');
  return (
    <div className="page expenses-desk other-income">
      <div className="money-head">
        <div>
          <h1>{translate('Other Income')}</h1>
          <div className="muted">{translate('Money in that is not a sale. It belongs in your books all the same, and its GST is output tax you owe.')}</div>
        </div>
        <div className="row money-head-actions">
          <button type="button" className="btn" onClick={onBack}>{translate('Expenses')}</button>
          <button type="button" className="btn primary" onClick={() => onNew(rowCategories)}>{translate('+ Record Income')}</button>
        </div>
      </div>

      <Figures figures={incomeFigures(load.data?.summary)} />

      <section className="card money-list" aria-label={translate('Other Income')}>
        <ListState load={load}>
          {(data) => (data.items.length === 0 ? (
            <EmptyState glyph="₹" title={translate('No other income recorded yet.')}
              body={translate('Interest, rent, commission — money in that is not a sale lands here.')} example={translate('e.g. Bank interest · ₹420')} />
          ) : (
            <>
              <div className="money-row money-row-head" aria-hidden="true">
                <span>{translate('Date')}</span><span>{translate('Income')}</span><span>{translate('Category')}</span>
                <span className="num">{translate('GST')}</span><span className="num">{translate('Amount')}</span>
              </div>
              {data.items.map((r) => (
                <button key={r.id} type="button" className="money-row" data-testid="income-row" title={translate('Correct or cancel this entry')}
                  onClick={() => onOpen(r, rowCategories)}>
                  <span>{dayText(r.incomeDate)}</span>
                  <span className="money-what">
                    <b>{r.payerName?.trim() || r.category}</b>
                    <small className="muted">{r.reference?.trim() ? `${payModeLabel(r.receiptSource)} · ${r.reference.trim()}` : payModeLabel(r.receiptSource)}</small>
                  </span>
                  <span>{r.category}</span>
                  <span className="num">{r.outputGstPaise > 0 ? formatMoney(r.outputGstPaise) : '—'}</span>
                  <span className="num"><b>{formatMoney(r.totalPaise)}</b></span>
                </button>
              ))}
              <Pager shown={data.items.length} total={data.pagination?.total ?? data.items.length} totalPages={data.pagination?.totalPages ?? 1}
                page={page} onPage={onPage} />
            </>
          ))}
        </ListState>
      </section>
    </div>
  );
}
