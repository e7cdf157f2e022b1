// A party's ledger as the page reads it, and as a CSV file and a printed statement.
import { translate } from '../../i18n/translate';
import { dateText, formatMoney } from '../../shell/format';
import { escapeHtml } from '../../print/escposPage';
import { csvSafeCell } from '../../shell/kit/csv';

export type HistoryKind = 'invoice' | 'sales-debit-note' | 'credit-note' | 'payment';
export interface LedgerLine {
  voucherType: string;
  voucherId?: string;
  voucherNumber?: string | null;
  date: string;
  debitPaise: number;
  creditPaise: number;
  runningBalancePaise: number;
}
export interface PartyLedger {
  from: string;
  to: string;
  displayName?: string;
  gstin?: string | null;
  openingBalancePaise: number;
  closingBalancePaise: number;
  outstandingPaise?: number | null;
  duesPaise?: number | null;
  advancesHeldPaise?: number | null;
  lines: LedgerLine[];
  totals: { debitPaise: number; creditPaise: number };
}

// The cloud names kinds in capitals; the page works in its own lower-case names.
const KIND_ALIASES: Record<string, HistoryKind> = {
  INVOICE: 'invoice', DEBIT_NOTE: 'sales-debit-note', SALES_DEBIT_NOTE: 'sales-debit-note', CREDIT_NOTE: 'credit-note',
  PAYMENT: 'payment', PAYMENT_IN: 'payment',
};

export function ledgerOf(raw: unknown): PartyLedger | null {
  const r = raw as Record<string, unknown> | null;
  if (!r || !Array.isArray(r.lines)) return null;
  const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  const lines = (r.lines as Array<Record<string, unknown>>).map((l) => ({
    voucherType: KIND_ALIASES[String(l.voucherType)] ?? String(l.voucherType ?? ''),
    voucherId: typeof l.voucherId === 'string' ? l.voucherId : undefined,
    voucherNumber: typeof l.voucherNumber === 'string' && l.voucherNumber ? l.voucherNumber : null,
    date: String(l.date ?? '').slice(0, 10),
    debitPaise: num(l.debitPaise), creditPaise: num(l.creditPaise), runningBalancePaise: num(l.runningBalancePaise),
  }));
  const totals = (r.totals ?? {}) as Record<string, unknown>;
  return {
    from: String(r.from ?? ''), to: String(r.to ?? ''),
    displayName: typeof r.displayName === 'string' ? r.displayName : typeof r.name === 'string' ? r.name : undefined,
    gstin: typeof r.gstin === 'string' ? r.gstin : null,
    openingBalancePaise: num(r.openingBalancePaise), closingBalancePaise: num(r.closingBalancePaise),
    outstandingPaise: typeof r.outstandingPaise === 'number' ? r.outstandingPaise : null,
    duesPaise: typeof r.duesPaise === 'number' ? r.duesPaise : null,
    advancesHeldPaise: typeof r.advancesHeldPaise === 'number' ? r.advancesHeldPaise : null,
    lines, totals: { debitPaise: num(totals.debitPaise), creditPaise: num(totals.creditPaise) },
  };
}

export const HISTORY_KINDS: Record<HistoryKind, { filter: 'bills' | 'returns' | 'payments'; label: string }> = {
  invoice: { filter: 'bills', label: 'Bill' },
  'sales-debit-note': { filter: 'bills', label: 'Debit note' },
  'credit-note': { filter: 'returns', label: 'Return' },
  payment: { filter: 'payments', label: 'Payment' },
};

export interface StatementWords {
  title: string; period: string; date: string; what: string; billed: string; received: string; owesAfter: string;
  opening: string; owesNow: string; total: string; gstin: string; empty: string; kinds: Record<string, string>;
}

export function statementWords(trade: string | null | undefined): StatementWords {
  return {
    title: translate(trade === 'kirana' ? 'Khata statement' : 'Statement of account'),
    period: translate('Period'), date: translate('Date'), what: translate('What'), billed: translate('Billed'),
    received: translate('Received'), owesAfter: translate('They owe after'), opening: translate('Opening balance'),
    owesNow: translate('They owe now'), total: translate('Total'), gstin: translate('GSTIN'),
    empty: translate('Nothing billed or received in this period.'),
    kinds: { invoice: translate('Bill'), 'credit-note': translate('Credit note'), 'sales-debit-note': translate('Debit note'), payment: translate('Payment') },
  };
}

export function paiseText(paise: number): string {
  const neg = paise < 0;
  const abs = Math.abs(Math.round(paise));
  return `${neg ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** One CSV cell: formula starts defused (a negative amount stays a number), quoted only when it must be. */
export function csvCell(cell: string): string {
  const text = csvSafeCell(cell);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

const kindText = (l: LedgerLine, w: StatementWords) =>
  [w.kinds[l.voucherType] ?? l.voucherType, l.voucherNumber ?? ''].filter(Boolean).join(' ');

export function statementCsv(l: PartyLedger, w: StatementWords): string {
  const rows: string[][] = [
    [w.date, w.what, w.billed, w.received, w.owesAfter],
    [l.from, w.opening, '', '', paiseText(l.openingBalancePaise)],
    ...l.lines.map((x) => [x.date, kindText(x, w), x.debitPaise ? paiseText(x.debitPaise) : '', x.creditPaise ? paiseText(x.creditPaise) : '', paiseText(x.runningBalancePaise)]),
    [l.to, w.total, paiseText(l.totals.debitPaise), paiseText(l.totals.creditPaise), ''],
    [l.to, w.owesNow, '', '', paiseText(l.closingBalancePaise)],
  ];
  return rows.map((r) => r.map(csvCell).join(',')).join('\r\n') + '\r\n';
}

export function statementFileName(trade: string | null | undefined, name: string): string {
  return `${trade === 'kirana' ? 'khata' : 'statement'}-${name.replace(/[^\p{L}\p{N}]+/gu, '_')}.csv`;
}

export type StatementPaper = 'A4' | 'A5' | 'SLIP';
export const STATEMENT_PAPERS: ReadonlyArray<[StatementPaper, string]> = [['A4', 'A4 page'], ['A5', 'A5 page'], ['SLIP', '80 mm slip']];

const PAGE_STYLE: Record<StatementPaper, string> = {
  SLIP: '@page{size:80mm auto;margin:3mm}body{font-size:10.5px;width:74mm}',
  A4: '@page{size:A4;margin:12mm}body{font-size:12px}',
  A5: '@page{size:A5;margin:8mm}body{font-size:11px}',
};

export function statementHtml(l: PartyLedger, paper: StatementPaper, w: StatementWords, shopName: string,
  money: (p: number) => string = formatMoney, date: (d: string) => string = dateText): string {
  const e = escapeHtml;
  const amount = (p: number) => (p ? e(money(p)) : '');
  const row = (cells: string[], cls = '') => `<tr${cls ? ` class="${cls}"` : ''}>${cells.map((c, i) => `<td${i >= 2 ? ' class="n"' : ''}>${c}</td>`).join('')}</tr>`;
  const body = [
    row([e(date(l.from)), e(w.opening), '', '', e(money(l.openingBalancePaise))]),
    ...l.lines.map((x) => row([e(date(x.date)), e(kindText(x, w)), amount(x.debitPaise), amount(x.creditPaise), e(money(x.runningBalancePaise))])),
    row([e(date(l.to)), e(w.total), e(money(l.totals.debitPaise)), e(money(l.totals.creditPaise)), ''], 't'),
    row([e(date(l.to)), e(w.owesNow), '', '', e(money(l.closingBalancePaise))], 't'),
  ].join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>${e(w.title)}</title><style>${PAGE_STYLE[paper]}`
    + 'table{width:100%;border-collapse:collapse}td,th{border:1px solid #444;padding:2px 4px}.n{text-align:right}.t td{font-weight:bold}</style></head><body>'
    + `<h1>${e(shopName || translate('our shop'))}</h1><h2>${e(w.title)} · ${e(l.displayName ?? '')}</h2>`
    + (l.gstin ? `<p>${e(w.gstin)} ${e(l.gstin)}</p>` : '')
    + `<p>${e(w.period)} ${e(date(l.from))} – ${e(date(l.to))}</p>`
    + `<table><thead><tr><th>${e(w.date)}</th><th>${e(w.what)}</th><th class="n">${e(w.billed)}</th><th class="n">${e(w.received)}</th><th class="n">${e(w.owesAfter)}</th></tr></thead><tbody>${body}</tbody></table>`
    + (l.lines.length ? '' : `<p>${e(w.empty)}</p>`)
    + '</body></html>';
}

/** The points of the balance line on a 600 × 70 canvas; fewer than three values draw nothing. */
export function balancePoints(l: PartyLedger): Array<{ x: number; y: number }> {
  const values = [l.openingBalancePaise, ...l.lines.map((x) => x.runningBalancePaise)];
  if (values.length < 3) return [];
  const low = Math.min(0, ...values);
  const span = (Math.max(0, ...values) - low) || 1;
  return values.map((v, i) => ({ x: (i / (values.length - 1)) * 600, y: 70 - ((v - low) / span) * 62 - 4 }));
}

// ---- what they bought, from the bills kept here ----

export interface BoughtItem { name: string; unit: string; quantity: string; bills: number; lastDay: string }
type BillRow = { id: string; deletedAt?: unknown; status?: unknown; contactId?: unknown; invoiceDate?: unknown; lines?: unknown };

export function quantityMillis(text: unknown): number | null {
  const m = /^(-?)(\d{1,12})(?:\.(\d{1,3}))?$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const v = Number(m[2]) * 1000 + Number((m[3] ?? '').padEnd(3, '0'));
  return m[1] ? -v : v;
}

export function boughtQuantityText(millis: number): string {
  const neg = millis < 0;
  const abs = Math.abs(millis);
  const frac = String(abs % 1000).padStart(3, '0').replace(/0+$/, '');
  return `${neg ? '-' : ''}${Math.floor(abs / 1000)}${frac ? `.${frac}` : ''}`;
}

export function boughtItems(bills: readonly BillRow[], partyIds: readonly string[]): BoughtItem[] {
  const groups = new Map<string, { name: string; unit: string; millis: number; bills: Set<string>; lastDay: string }>();
  for (const b of bills) {
    if (b.deletedAt || b.status !== 'ISSUED' || !partyIds.includes(String(b.contactId ?? ''))) continue;
    const day = String(b.invoiceDate ?? '').slice(0, 10);
    for (const line of (Array.isArray(b.lines) ? b.lines : []) as Array<Record<string, unknown>>) {
      if (line.isCharge) continue;
      const q = quantityMillis(line.quantity);
      const name = String(line.sourceName ?? line.description ?? '').trim();
      const pid = typeof line.productId === 'string' && line.productId ? line.productId : '';
      if (q === null || (!pid && !name)) continue;
      const key = pid || name.toLowerCase();
      let g = groups.get(key);
      if (!g) { g = { name, unit: String(line.unit ?? ''), millis: 0, bills: new Set(), lastDay: day }; groups.set(key, g); }
      g.millis += q;
      g.bills.add(b.id);
      if (day > g.lastDay) { g.lastDay = day; if (name) g.name = name; }
    }
  }
  return [...groups.values()]
    .map((g) => ({ name: g.name, unit: g.unit, quantity: boughtQuantityText(g.millis), bills: g.bills.size, lastDay: g.lastDay }))
    .sort((a, b) => (a.lastDay < b.lastDay ? 1 : a.lastDay > b.lastDay ? -1 : a.name.localeCompare(b.name)));
}
