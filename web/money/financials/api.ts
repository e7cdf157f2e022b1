// The cloud calls of the financial statements desk: three statements worked out by the cloud's
// ledger, and their printable files. Nothing here is kept or queued: the desk is online only.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { downloadToFile } from '../../cloud/endpoints/files';
import { allowed, query } from '../../cloud/endpoints/request';
import { todayLocal } from '../../shell/format';
import type { DateRange } from '../../shell/kit/period';

export interface LedgerLine { name: string; code: string; amountPaise: number; accountId?: string }
export interface LineSection { lines: LedgerLine[]; totalPaise: number }

export interface ProfitLoss {
  from: string; to: string;
  income: LineSection;
  farmerProduce?: { soldPaise: number };
  costOfGoodsSold: { openingStockPaise?: number; purchasesPaise?: number; closingStockPaise?: number; totalPaise: number };
  grossProfitPaise: number;
  expenses: LineSection;
  netProfitPaise: number;
  netMarginBps: number;
  compare?: { from: string; to: string; netProfitPaise: number };
}

export interface BalanceSheet {
  asOf: string;
  assets: LineSection; liabilities: LineSection; equity: LineSection;
  balanced: boolean;
  totalAssetsPaise: number; totalLiabilitiesAndEquityPaise: number; differencePaise: number;
}

export interface CashFlowLine { key: string; label: string; amountPaise: number }
export interface CashFlowSection { key: string; label: string; lines: CashFlowLine[]; totalPaise: number }
export interface CashFlow {
  from: string; to: string;
  openingCashPaise: number;
  sections: CashFlowSection[];
  netChangePaise: number; closingCashPaise: number;
  tiesOut: boolean; differencePaise: number;
}

export const REPORTS = ['profit-loss', 'balance-sheet', 'cash-flow', 'trial-balance'] as const;
export type AccountingReport = (typeof REPORTS)[number];
export const FORMATS = ['csv', 'xlsx', 'pdf'] as const;
export type ExportFormat = (typeof FORMATS)[number];

export function getProfitLoss({ compare }: { compare: boolean }): Promise<ProfitLoss> {
  return documentCalls.getAccountingReportsProfitLoss<ProfitLoss>({ compare });
}

export function getBalanceSheet(): Promise<BalanceSheet> {
  return documentCalls.getAccountingReportsBalanceSheet<BalanceSheet>();
}

export function getCashFlow(range: DateRange): Promise<CashFlow> {
  return documentCalls.getAccountingReportsCashFlow<CashFlow>({ from: range.from, to: range.to });
}

/** The export's file name: the report, today's local date and the format. */
export const exportFileName = (report: AccountingReport, format: ExportFormat, today: Date = new Date()) =>
  `${report}-${todayLocal(today)}.${format}`;

export async function exportAccountingReport(report: AccountingReport, format: ExportFormat, range: DateRange = {}): Promise<void> {
  const q = query({ report: allowed(report, REPORTS), format: allowed(format, FORMATS), from: range.from, to: range.to });
  await downloadToFile(`/accounting/reports/export${q}`, exportFileName(report, format));
}
