// The financial statements desk: the profit and loss account, the balance sheet and the cash flow
// as the cloud's double-entry ledger works them out, and the tabs of tax at source, interest on
// overdue bills and the Tally files. Opened on one tab by its route, it shows that tab alone.
// Online only: nothing here is kept.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { DeskBusiness, Go } from '../../shell/frame/route';
import { useAction } from '../../shell/kit/useAction';
import { menuTabsOf, tradeOffers } from '../../shell/trade/menus';
import { getTrade, getTradeSections } from '../../trades/tradeStore';
import { OverdueInterest } from '../interest/OverdueInterest';
import { TallyExport } from '../tally/TallyExport';
import { TaxAtSourcePanel, type TaxAtSourceView } from '../tds/TaxAtSourcePanel';
import { exportAccountingReport, type AccountingReport, type ExportFormat } from './api';
import { BalanceSheetView } from './BalanceSheetView';
import { CashFlowStatement } from './CashFlowStatement';
import { downloadFailureText } from './exportText';
import { ProfitLossView } from './ProfitLossView';
import './financials.css';

export const FINANCIALS_TABS = ['pl', 'bs', 'cf', 'tds', 'interest', 'tally'] as const;
export type FinancialsTab = (typeof FINANCIALS_TABS)[number];

export const FINANCIALS_TAB_TITLES: Readonly<Record<FinancialsTab, string>> = {
  pl: markText('Profit & Loss'), bs: markText('Balance Sheet'), cf: markText('Cash flow'), tds: markText('TDS / TCS'),
  interest: markText('Interest on overdue bills'), tally: markText('Tally Export'),
};
const TAB_LABELS: Readonly<Record<FinancialsTab, string>> = { ...FINANCIALS_TAB_TITLES, tally: markText('Tally') };

const isTab = (t: unknown): t is FinancialsTab => typeof t === 'string' && (FINANCIALS_TABS as readonly string[]).includes(t);

/** The tabs the shop's trade sees. */
export function financialsTabs(trade: string | null, sections: readonly string[] | null): FinancialsTab[] {
  return FINANCIALS_TABS.filter((t) => (t === 'tds' ? menuTabsOf(trade, 'financials', sections).includes('tds')
    : t === 'interest' ? tradeOffers(trade, 'overdueInterest', sections) : true));
}

const businessName = (b: DeskBusiness | null | undefined) => {
  for (const f of ['tradeName', 'legalName']) {
    const v = b?.[f];
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
  }
  return translate('This business');
};

export function Financials({ go, business, onSignedOut, tab, view }: {
  go: Go; business?: DeskBusiness | null; onSignedOut?: () => void; tab?: string; view?: unknown;
}) {
  const fixed = isTab(tab) ? tab : null;
  const trade = getTrade(), sections = getTradeSections();
  const [chosen, setChosen] = useState<FinancialsTab>('pl');
  const open = fixed ?? chosen;
  const files = useAction({ describe: downloadFailureText });
  const report: AccountingReport | null = open === 'pl' ? 'profit-loss' : open === 'bs' ? 'balance-sheet' : null;
  const save = (r: AccountingReport, f: ExportFormat) => void files.run(() => exportAccountingReport(r, f));
  const signedOut = onSignedOut ?? (() => {});

  return (
    <div className="desk fin-desk">
      <div className="between fin-head">
        <div style={{ minWidth: 0 }}>
          <h1 className="fin-title">{translate(fixed ? FINANCIALS_TAB_TITLES[fixed] : 'Financial Statements')}</h1>
          <div className="muted fin-sub">{translateWith('{0} · every figure posted by the double-entry ledger.', businessName(business))}</div>
        </div>
        {report && (
          <div className="row fin-tools">
            <button type="button" className="btn" onClick={() => window.print()}>{translate('Print')}</button>
            <button type="button" className="btn" disabled={files.busy} onClick={() => save(report, 'pdf')}>{translate('PDF')}</button>
            <button type="button" className="btn" disabled={files.busy} onClick={() => save(report, 'xlsx')}>{translate('Excel')}</button>
            <button type="button" className="btn" disabled={files.busy} onClick={() => save(report, 'csv')}>{translate('CSV')}</button>
            <button type="button" className="btn" disabled={files.busy} title={translate('Trial balance as Excel')}
              onClick={() => save('trial-balance', 'xlsx')}>{translate('Trial balance')}</button>
          </div>
        )}
      </div>
      {files.error && <div className="error fin-error" role="alert">{files.error}</div>}
      {!fixed && (
        <div className="fin-tabs" role="tablist" aria-label={translate('Financial Statements')}>
          {financialsTabs(trade, sections).map((t) => (
            <button key={t} type="button" role="tab" aria-selected={t === open} className={`fin-tab${t === open ? ' on' : ''}`}
              onClick={() => { setChosen(t); files.setError(null); }}>{translate(TAB_LABELS[t])}</button>
          ))}
        </div>
      )}
      {open === 'pl' && <ProfitLossView go={go} keepsStock={tradeOffers(trade, 'stock', sections)} onSignedOut={onSignedOut} />}
      {open === 'bs' && <BalanceSheetView onSignedOut={onSignedOut} />}
      {open === 'cf' && <CashFlowStatement onSignedOut={onSignedOut} />}
      {open === 'tds' && <TaxAtSourcePanel onSignedOut={signedOut} start={typeof view === 'string' ? (view as TaxAtSourceView) : undefined} />}
      {open === 'interest' && <OverdueInterest go={go} onSignedOut={signedOut} />}
      {open === 'tally' && <TallyExport />}
    </div>
  );
}
