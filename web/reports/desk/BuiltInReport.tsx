// The built-in report runners: the figures of a period, day or moment asked of the cloud and laid
// out as report tables. Online only; the figures are the cloud's.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { useOnline } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { EmptyState } from '../../shell/kit/EmptyState';
import { todayLocal } from '../../shell/format';
import {
  getBatchSummary, getCashSheet, getDashboardReport, getGstr1Report, getGstr3bReport, getPayablesAging, getProfitLoss,
  getStockValue, getTaxSummary, getTrialBalance, getTurnoverCash, listExpiredBatches, listNearExpiryBatches, listSaleBills,
} from '../../cloud/endpoints/reports';
import {
  cashSheetTable, expiryBatches, gstr1Summary, gstr1Table, gstr3bTable, gstTransactionTable, payablesAgingTable, profitLossTable,
  saleBillsTable, saleReportTable, stockExpiryTable, stockItemsTable, stockSummaryTable, trialBalanceTable, turnoverCashTable,
  type StockExpiry,
} from '../builtInTables';
import { ReportExportButtons, ReportTableView } from '../ReportTableView';
import type { ReportTable } from '../reportTable';
import { indiaDayEnd, indiaDayStart, periodWords, reportRange, useReportPeriod, type ReportRunKind } from '../reportPeriod';
import { DayField, ReportCard } from './ReportCard';

type Inputs = { from: string; to: string; day: string; subtitle: string };
type Built = { table: ReportTable; second?: ReportTable | null };
type Runner = { kind: ReportRunKind; title: string; run: (i: Inputs) => Promise<Built> };

/** Batches expired and near expiry when both answer; else the summary alone. */
export async function loadStockExpiry(): Promise<StockExpiry> {
  const summary = await getBatchSummary();
  try {
    const [near, expired] = await Promise.all([listNearExpiryBatches(), listExpiredBatches()]);
    return { summary, batches: expiryBatches(expired, near) };
  } catch {
    return { summary, batches: null };
  }
}

export const BUILT_IN_REPORTS: Readonly<Record<string, Runner>> = {
  sale: { kind: 'range', title: markText('Sale Report'), run: async (i) => {
    const [figures, bills] = await Promise.all([
      getDashboardReport(indiaDayStart(i.from), indiaDayEnd(i.to)),
      // The bills are a second table: their failure only drops it.
      listSaleBills({ from: i.from, to: i.to }).catch(() => null),
    ]);
    return { table: saleReportTable(figures, i.subtitle), second: bills ? saleBillsTable(bills, i.subtitle) : null };
  } },
  'profit-loss': { kind: 'range', title: markText('Profit & Loss'), run: async (i) => ({ table: profitLossTable(await getProfitLoss({ from: i.from, to: i.to }), i.subtitle) }) },
  'turnover-cash': { kind: 'range', title: markText('Turnover and Cash Share'), run: async (i) => ({ table: turnoverCashTable(await getTurnoverCash({ from: i.from, to: i.to }), i.subtitle) }) },
  'cash-sheet': { kind: 'day', title: markText('Shop-day Cash Sheet'), run: async (i) => ({ table: cashSheetTable(await getCashSheet(i.day), i.day) }) },
  gstr1: { kind: 'range', title: markText('GSTR-1'), run: async (i) => ({ table: gstr1Table(gstr1Summary(await getGstr1Report({ from: i.from, to: i.to })), i.subtitle) }) },
  gstr3b: { kind: 'range', title: markText('GSTR-3B'), run: async (i) => ({ table: gstr3bTable(await getGstr3bReport({ from: i.from, to: i.to }), i.subtitle) }) },
  'tax-summary': { kind: 'range', title: markText('GST Transaction Report'), run: async (i) => ({ table: gstTransactionTable(await getTaxSummary({ from: i.from, to: i.to }), i.subtitle) }) },
  payables: { kind: 'now', title: markText('Supplier Payables'), run: async () => ({ table: payablesAgingTable(await getPayablesAging()) }) },
  'stock-summary': { kind: 'now', title: markText('Stock Summary'), run: async (i) => {
    const reply = await getStockValue();
    const items = (reply as { items?: unknown } | null)?.items;
    return { table: stockSummaryTable(reply, i.subtitle), second: Array.isArray(items) && items.length > 0 ? stockItemsTable(reply, i.subtitle) : null };
  } },
  'stock-expiry': { kind: 'now', title: markText('Stock Expiry / Near-Expiry'), run: async (i) => ({ table: stockExpiryTable(await loadStockExpiry(), i.subtitle) }) },
  'trial-balance': { kind: 'asAt', title: markText('Trial Balance'), run: async (i) => ({ table: trialBalanceTable(await getTrialBalance(i.day), i.subtitle) }) },
};

export function subtitleOf(kind: ReportRunKind, from: string, to: string, day: string, today: string): string {
  if (kind === 'range') return periodWords(from, to);
  if (kind === 'day') return day;
  return `${translate('As at')} ${kind === 'now' ? today : day}`;
}

export function BuiltInReport({ report, shop, onSignedOut }: { report: string; shop: string; onSignedOut?: () => void }) {
  const runner = BUILT_IN_REPORTS[report];
  const online = useOnline();
  const today = todayLocal();
  const period = useReportPeriod(report === 'profit-loss' ? 'fy' : 'month');
  const [day, setDay] = useState(today);
  const kind = runner?.kind ?? 'now';
  const { from, to } = reportRange(period.range);
  const subtitle = subtitleOf(kind, from, to, day, today);
  const watch = kind === 'range' ? `${from}|${to}` : kind === 'now' ? today : day;
  const load = useLoad(async () => (online && runner ? runner.run({ from, to, day, subtitle }) : null), [report, watch, online], onSignedOut);
  if (!runner) return <div className="empty" role="status">{translate('This screen is not in this build yet.')}</div>;
  const controls = kind === 'range' ? period.picker
    : kind === 'day' || kind === 'asAt' ? <DayField label={kind === 'day' ? translate('Day') : translate('As at')} value={day} max={today} onChange={setDay} />
    : null;
  const built = load.data;
  return (
    <>
      <ReportCard title={translate(runner.title)} shop={shop} controls={controls} table={built?.table ?? null} online={online}
        loading={load.loading} error={load.error}>
        {built && built.table.rows.length === 0 && <ReportsNeedHistory />}
      </ReportCard>
      {online && built?.second && (
        <section className="card rp-run" aria-label={built.second.title} style={{ padding: '16px 18px', borderRadius: 14, marginBottom: 16 }}>
          <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 10 }}>
            <div style={{ fontSize: 15.5, fontWeight: 600 }}>{built.second.title}</div>
            <ReportExportButtons table={built.second} />
          </div>
          <ReportTableView table={built.second} />
        </section>
      )}
    </>
  );
}

export function ReportsNeedHistory() {
  return (
    <div style={{ marginTop: 12 }}>
      <EmptyState glyph="≣" title={translate('Reports need a little history')}
        body={translate('This report has nothing to draw on for the period you picked. Raise a few invoices and bills, and the P&L, GSTR-1, stock summary and party statements fill in on their own.')}
        tips={[translate('Profit & loss'), translate('Balance sheet'), 'GSTR-1']} />
    </div>
  );
}
