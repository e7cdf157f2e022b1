// The restaurant's reports as report tables: the period asked for, and each card's table built from
// the cloud's figures, so the screen, its CSV files and the tests read the same cells.
import { asObject, numberOrNull, reportFileName, toCsv, withReportNote, type ReportColumn, type ReportTable } from '../../reports';
import { markText, translate, translateWith } from '../../i18n/translate';
import { dateTimeText, istDay } from '../../shell/format';

export const PERIODS = [[1, markText('Today')], [7, markText('7 days')], [30, markText('30 days')]] as const;
export type PeriodDays = (typeof PERIODS)[number][0];
export const DEFAULT_DAYS: PeriodDays = 7;
export const BEST_SELLERS_SHOWN = 20;

const DAY_MS = 24 * 60 * 60 * 1000;

/** India-time days: to is today, from is the day of now less (days - 1) x 24 hours. */
export function periodOf(days: PeriodDays, now: number = Date.now()): { from: string; to: string } {
  return { from: istDay(now - (days - 1) * DAY_MS), to: istDay(now) };
}

export function periodText(p: { from: string; to: string }): string {
  return p.from === p.to ? p.from : `${p.from} ${translate('to')} ${p.to}`;
}

const list = (v: unknown): Array<Record<string, unknown>> => (Array.isArray(v) ? v.map(asObject) : []);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const cols = (...labels: Array<string | [string, 'money']>): ReportColumn[] =>
  labels.map((l) => (Array.isArray(l) ? { label: translate(l[0]), money: true } : { label: translate(l) }));

export const ORDER_TYPE_LABEL: Readonly<Record<string, string>> = {
  DINE_IN: markText('Dine-in'), TAKEAWAY: markText('Takeaway'), DELIVERY: markText('Delivery'),
};

export const hourText = (hour: number): string => `${String(hour).padStart(2, '0')}:00`;

/** A bar's width in percent: the hour's value against the largest (taken as at least 1 paisa), never below 4. */
export function barPercent(valuePaise: number, largestPaise: number): number {
  return Math.max(4, (Math.max(0, valuePaise) / Math.max(1, largestPaise)) * 100);
}

export const EMPTY_SALES = markText('No settled tables in this period.');
export const EMPTY_VOIDS = markText('Nothing cancelled in this period.');
export const EMPTY_INGREDIENTS = markText('No recipe dishes billed in this period.');
export const EMPTY_FOOD_COST = markText('No dish has a recipe yet.');

export interface HourRow { hour: number; orders: number; valuePaise: number }

/** Hours with at least one order, in the day's order. */
export function hoursOf(report: unknown): HourRow[] {
  return list(asObject(report).byHour)
    .map((h) => ({ hour: numberOrNull(h.hour) ?? -1, orders: numberOrNull(h.orders) ?? 0, valuePaise: numberOrNull(h.valuePaise) ?? 0 }))
    .filter((h) => h.hour >= 0 && h.hour <= 23 && h.orders > 0)
    .sort((a, b) => a.hour - b.hour);
}

export interface RestaurantTables { bestSellers: ReportTable; byHour: ReportTable; byOrderType: ReportTable; voids: ReportTable }

/** The four tables of the report reply. */
export function reportTables(report: unknown, period: { from: string; to: string }): RestaurantTables {
  const r = asObject(report);
  const subtitle = periodText(period);
  return {
    bestSellers: {
      title: translate('Best-selling dishes'), subtitle, columns: cols('Dish', 'Quantity', ['Value', 'money']),
      rows: list(r.bestSellers).slice(0, BEST_SELLERS_SHOWN).map((d) => [text(d.name), text(d.quantity), numberOrNull(d.valuePaise)]),
    },
    byHour: {
      title: translate('Sales by hour'), subtitle, columns: cols('Hour', 'Orders', ['Value', 'money']),
      rows: hoursOf(r).map((h) => [hourText(h.hour), h.orders, h.valuePaise]),
    },
    byOrderType: {
      title: translate('By order type'), subtitle, columns: cols('Order type', 'Orders', ['Value', 'money']),
      rows: list(r.byOrderType).map((t) => {
        const type = text(t.orderType);
        return [ORDER_TYPE_LABEL[type] ? translate(ORDER_TYPE_LABEL[type]) : type, numberOrNull(t.orders), numberOrNull(t.valuePaise)];
      }),
    },
    voids: {
      title: translate('Cancelled dishes'), subtitle, columns: cols('Dish', 'Quantity', 'Reason', 'Cancelled at'),
      rows: list(r.voids).map((v) => [text(v.name), text(v.quantity), text(v.reason) || null, v.voidedAt ? dateTimeText(text(v.voidedAt)) : null]),
    },
  };
}

const withUnit = (qty: string, unit: unknown) => `${qty} ${text(unit)}`.trim();

export function ingredientsTable(reply: unknown, period: { from: string; to: string }): ReportTable {
  return {
    title: translate('Ingredients used'), subtitle: periodText(period),
    note: translate('By the recipes of dishes on issued bills, less what returns put back.'),
    columns: cols('Ingredient', 'Used', 'In stock', 'Low stock'),
    rows: list(asObject(reply).items).map((i) => [
      text(i.name), withUnit(text(i.usedQuantity), i.unit),
      typeof i.onHandQuantity === 'string' ? withUnit(i.onHandQuantity, i.unit) : null,
      i.low === true ? translate('Low') : null,
    ]),
  };
}

/** A food cost in basis points as a percent with one decimal. */
export function percentText(bps: number): string {
  return `${(Math.round(bps / 10) / 10).toFixed(1)}%`;
}

export function foodCostTable(reply: unknown): ReportTable {
  return {
    title: translate('Food cost of each dish'),
    note: translate('Ingredient cost at your purchase prices, against the menu price. Dishes with a recipe only.'),
    columns: cols('Dish', ['Ingredient cost', 'money'], ['Menu price', 'money'], 'Food cost', 'Not priced'),
    rows: list(asObject(reply).items).map((f) => {
      const bps = numberOrNull(f.foodCostBps);
      const missing = Array.isArray(f.missing) ? f.missing.filter((m): m is string => typeof m === 'string') : [];
      return [text(f.name), numberOrNull(f.costPaise), numberOrNull(f.pricePaise), bps === null ? null : percentText(bps),
        f.complete === false && missing.length ? translateWith('no price for {0}', missing.join(', ')) : null];
    }),
  };
}

/** Paise as plain rupees with two decimals, as a spreadsheet reads them. */
export function plainRupees(paise: number): string {
  const neg = paise < 0;
  const a = Math.abs(Math.round(paise));
  return `${neg ? '-' : ''}${Math.floor(a / 100)}.${String(a % 100).padStart(2, '0')}`;
}

/** A table as a CSV file's text: a byte-order mark, the title lines, the header, the rows, the note. */
export function tableCsv(given: ReportTable): string {
  const table = withReportNote(given);
  const rows: unknown[][] = [[table.title]];
  if (table.subtitle) rows.push([table.subtitle]);
  rows.push(table.columns.map((c) => c.label));
  for (const row of [...table.rows, ...(table.totals ? [table.totals] : [])]) {
    rows.push(table.columns.map((c, i) => {
      const cell = row[i] ?? null;
      return c.money && typeof cell === 'number' ? plainRupees(cell) : cell;
    }));
  }
  if (table.note) rows.push([table.note]);
  return `\uFEFF${toCsv(rows)}`;
}

export const tableCsvName = (table: ReportTable, day: string) => reportFileName(table, day, 'csv');
