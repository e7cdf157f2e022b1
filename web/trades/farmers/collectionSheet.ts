// A month's collection list as the collector takes it to the door: a printable A4 sheet with an
// empty "collected" box on every row, and a CSV for a spreadsheet. Pure: the calling desk prints
// the page and saves the text.
import { csvSafeCell } from '../../shell/kit/csv';

export type BillState = 'none' | 'draft' | 'due' | 'paid';

export interface CollectionRow {
  customerName: string | null; customerPhone: string | null; tradeFields?: Record<string, unknown> | null;
  planName: string | null; billState: BillState; balanceDuePaise?: number | null; contactId?: string | null;
}
export interface CollectionArea { area: string | null; rows: CollectionRow[]; dueTotalPaise?: number | null; unpaid: number; count?: number | null }
export interface CollectionSheet { month: string; areas: CollectionArea[]; dueTotalPaise?: number | null; [more: string]: unknown }

export interface CollectionSheetLabels {
  title: string; month: string; area: string; noArea: string; subscriber: string; accountNo: string; phone: string;
  plan: string; status: string; due: string; collected: string; areaTotal: string; grandTotal: string;
  unpaidOf: string; states: Record<BillState, string>;
}

const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

export function keptAreas(sheet: CollectionSheet, filter: string): CollectionArea[] {
  return filter === '' ? sheet.areas : sheet.areas.filter((a) => (a.area ?? '') === filter);
}

/** The due total that may be printed for the areas shown, or null. */
export function sheetDueTotal(sheet: CollectionSheet, shown: readonly CollectionArea[]): number | null {
  if (shown.length === sheet.areas.length) return isNum(sheet.dueTotalPaise) ? sheet.dueTotalPaise : null;
  if (shown.length === 1) return isNum(shown[0].dueTotalPaise) ? shown[0].dueTotalPaise! : null;
  return null;
}

/** 1205 paise as "12.05", -1250 as "-12.50". */
export function plainAmount(paise: number): string {
  const a = Math.abs(Math.trunc(paise));
  return `${paise < 0 ? '-' : ''}${Math.floor(a / 100)}.${String(a % 100).padStart(2, '0')}`;
}

const accountOf = (r: CollectionRow): string => (typeof r.tradeFields?.accountNo === 'string' ? r.tradeFields.accountNo.trim() : '');

// A plain negative amount stays a number (csvSafeCell); any other formula start gets an apostrophe.
function csvCell(text: string): string {
  const safe = csvSafeCell(text);
  return /["\r\n,]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
}

export function collectionSheetCsv(sheet: CollectionSheet, filter: string, l: CollectionSheetLabels): string {
  const rows: string[][] = [[l.area, l.subscriber, l.accountNo, l.phone, l.plan, l.status, l.due]];
  const kept = keptAreas(sheet, filter);
  for (const a of kept) {
    const name = a.area ?? l.noArea;
    for (const r of a.rows) {
      rows.push([name, r.customerName ?? '', accountOf(r), r.customerPhone ?? '', r.planName ?? '', l.states[r.billState] ?? '',
        r.billState === 'due' && isNum(r.balanceDuePaise) ? plainAmount(r.balanceDuePaise) : '']);
    }
    if (isNum(a.dueTotalPaise)) rows.push([`${l.areaTotal} ${name}`, '', '', '', '', '', plainAmount(a.dueTotalPaise)]);
  }
  const total = sheetDueTotal(sheet, kept);
  if (total !== null && kept.length > 1) rows.push([l.grandTotal, '', '', '', '', '', plainAmount(total)]);
  return rows.map((r) => r.map(csvCell).join(',')).join('\r\n') + '\r\n';
}

const esc = (s: unknown) => String(s ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const fill = (t: string, a: unknown, b: unknown) => t.replace('{0}', String(a)).replace('{1}', String(b));

const STYLE = `@page{size:A4;margin:12mm}body{font:12px/1.35 system-ui,sans-serif}h1{font-size:18px;margin:0}
h2{font-size:14px;margin:16px 0 4px}h2 small{display:inline;font-size:10.5px;font-weight:normal;margin-left:8px}
small{display:block;font-size:10.5px}table{width:100%;border-collapse:collapse}
td,th{border:1px solid;padding:4px 6px;text-align:left;vertical-align:top}.n{text-align:right}.box{width:70px}
tr.total{font-weight:bold}p.grand{font-weight:bold;font-size:14px;margin-top:14px}`;

export function collectionSheetHtml(sheet: CollectionSheet, filter: string, l: CollectionSheetLabels, shopName: string,
  money: (paise: number) => string): string {
  const kept = keptAreas(sheet, filter);
  const parts: string[] = [];
  for (const a of kept) {
    const name = a.area ?? l.noArea;
    parts.push(`<h2>${esc(name)}<small>${esc(fill(l.unpaidOf, a.unpaid, isNum(a.count) ? a.count : a.rows.length))}</small></h2>`);
    parts.push(`<table><thead><tr><th>${esc(l.subscriber)}</th><th>${esc(l.plan)}</th><th>${esc(l.status)}</th><th class="n">${esc(l.due)}</th><th class="box">${esc(l.collected)}</th></tr></thead><tbody>`);
    for (const r of a.rows) {
      const sub = [accountOf(r), (r.customerPhone ?? '').trim()].filter(Boolean).join(' · ');
      const due = r.billState === 'due' && isNum(r.balanceDuePaise) ? esc(money(r.balanceDuePaise)) : '';
      parts.push(`<tr><td>${esc(r.customerName ?? '')}${sub ? `<small>${esc(sub)}</small>` : ''}</td><td>${esc(r.planName ?? '')}</td><td>${esc(l.states[r.billState] ?? '')}</td><td class="n">${due}</td><td class="box"></td></tr>`);
    }
    if (isNum(a.dueTotalPaise)) parts.push(`<tr class="total"><td colspan="3">${esc(`${l.areaTotal} ${name}`)}</td><td class="n">${esc(money(a.dueTotalPaise))}</td><td></td></tr>`);
    parts.push('</tbody></table>');
  }
  const total = sheetDueTotal(sheet, kept);
  if (total !== null && kept.length > 1) parts.push(`<p class="grand">${esc(l.grandTotal)}: ${esc(money(total))}</p>`);
  return `<!doctype html><html><head><meta charset="utf-8"><title>${esc(l.title)}</title><style>${STYLE}</style></head><body>`
    + `<h1>${esc(shopName)} - ${esc(l.title)}</h1><p>${esc(l.month)}: ${esc(sheet.month)}</p>${parts.join('')}</body></html>`;
}
