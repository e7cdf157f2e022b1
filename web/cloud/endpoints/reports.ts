// Reports: the built-in reports' figures, the trade reports, the insight views and their files.
// Online only: nothing here is kept or queued.
import { translateWith } from '../../i18n/translate';
import { ApiError } from '../errors';
import { saveBlobAs } from '../desktop';
import { getAccessToken } from '../session';
import { apiBase, serverText, transport } from '../transport';
import { getJson, p, patchJson, query, type QueryValue } from './request';

type Range = { from?: string; to?: string };
type Kind = 'customers' | 'suppliers';

export { getDashboardReport } from './invoices';
export const listSaleBills = (r: Range) => getJson(`/insights/sale-bills${query(r)}`);
export const getProfitLoss = (r: Range) => getJson(`/accounting/reports/profit-loss${query(r)}`);
export const getTurnoverCash = (r: Range) => getJson(`/billing-reports/turnover-cash${query(r)}`);
export const getCashSheet = (day: string) => getJson(`/bank-accounts/cash-sheet${query({ day })}`);
export const getGstr1Report = (r: Range) => getJson(`/billing-reports/gstr-1${query(r)}`);
export async function getGstr1HsnRows(r: Range): Promise<unknown[]> {
  const reply = (await getGstr1Report(r)) as { hsn?: unknown } | null;
  return Array.isArray(reply?.hsn) ? reply!.hsn : [];
}
export const getGstr3bReport = (r: Range) => getJson(`/billing-reports/gstr-3b${query(r)}`);
export const getTaxSummary = (r: Range) => getJson(`/billing-reports/tax-summary${query(r)}`);
export const getPayablesAging = () => getJson('/billing-reports/payables-aging');
export const getStockValue = () => getJson(`/inventory-items/stock-value${query({ rows: true })}`);
export const getBatchSummary = () => getJson('/inventory/batches/summary');
export const listNearExpiryBatches = () => getJson('/inventory/batches/near-expiry');
export const listExpiredBatches = () => getJson('/inventory/batches/expired');
export const getTrialBalance = (asOf: string) => getJson(`/accounting/trial-balance${query({ asOf })}`);
export const listExpenseCategories = (r: Range) => getJson(`/finance/expenses/categories${query(r)}`);
export const getPartyBalances = (kind: Kind) => getJson(`/insights/party-balances${query({ kind })}`);
export const getPartyTotals = (kind: Kind, r: Range) => getJson(`/insights/party-totals${query({ kind, ...r })}`);
export const getContactLedger = (id: string, r: Range) => getJson(`${p`/contacts/${id}/ledger`}${query(r)}`);
export const getAdvancesHeld = () => getJson('/billing-reports/advances-held');

/** A trade report: its id in the path, the non-empty inputs as the query. */
export const getTradeReport = (id: string, q: Record<string, QueryValue> = {}) => getJson(`${p`/insights/trade/${id}`}${query(q)}`);
export const getRestaurantSettings = () => getJson<{ waiterIncentiveBps?: number | null }>('/restaurant/settings');
export const updateRestaurantSettings = (waiterIncentiveBps: number | null) => patchJson('/restaurant/settings', { waiterIncentiveBps });

export const getProfitInsight = (by: string, r: Range) => getJson(`/insights/profit${query({ by, ...r })}`);
export const getDiscountInsight = (by: string, r: Range) => getJson(`/insights/discounts${query({ by, ...r })}`);
export const getTopInsight = (kind: string, n: number, r: Range) => getJson(`/insights/top${query({ kind, n, ...r })}`);
export const getCustomerActivity = (days: number) => getJson(`/insights/customer-activity${query({ days })}`);
export const getCashByMode = (r: Range) => getJson(`/insights/cash-by-mode${query(r)}`);
export const getCompareInsight = () => getJson('/insights/compare');

export type InsightParams = Record<string, string | number | undefined>;
/** The name an insight file is saved under: its report, by and kind, the day and the format. */
export function insightFileName(params: InsightParams, day: string, format: string): string {
  const parts = ['report', 'by', 'kind'].map((k) => params[k]).filter((v) => v !== undefined && v !== '').map(String);
  return `${parts.join('-')}-${day}.${format}`;
}

/** The file of an insight view, made by the cloud and saved. Straight to the network, never queued. */
export async function exportInsight(params: InsightParams, format: string, day: string): Promise<void> {
  const token = await getAccessToken();
  const response = await transport(`${apiBase()}/insights/export${query({ ...params, format })}`, {
    method: 'GET', headers: { Authorization: `Bearer ${token}` },
  });
  if (response.status < 200 || response.status > 299) {
    let text: string | null = null;
    try {
      const reply = JSON.parse(await response.text()) as { error?: unknown };
      if (typeof reply?.error === 'string' && reply.error) text = serverText(reply.error);
    } catch { /* not JSON */ }
    throw new ApiError(response.status, text ?? translateWith('Could not download that file ({0})', response.status));
  }
  await saveBlobAs(await response.blob(), insightFileName(params, day, format));
}
