// The built-in reports: each cloud reply laid out as a report table with fixed rows and columns.
// The figures are the cloud's; a figure the reply lacks is an empty cell, a missing list no rows.
import { markText, translate } from '../i18n/translate';
import { asObject, numberOrNull, type ReportCell, type ReportTable } from './reportTable';

type Tr = (text: string) => string;
type Obj = Record<string, unknown>;
const list = (v: unknown): Obj[] => (Array.isArray(v) ? v.map(asObject) : []);
const text = (v: unknown): string | null => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : null);
const day10 = (v: unknown): string | null => (typeof v === 'string' ? v.slice(0, 10) : null);
const money = (label: string) => ({ label, money: true });
const plain = (label: string) => ({ label });
const nonZero = (v: unknown) => numberOrNull(v) !== null && v !== 0;

export function saleReportTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const cur = (k: string) => numberOrNull(asObject(r[k]).currentPaise);
  const ps = asObject(r.paymentStatus);
  return {
    title: tr('Sale Report'), subtitle, note: tr('Total Sales is after sales returns (credit notes) issued in the same days.'),
    columns: [plain(tr('Item')), money(tr('Amount')), plain(tr('Count'))],
    rows: [
      [tr('Total Sales'), cur('sales'), null], [tr('Sales returns'), cur('returns'), null],
      [tr('Invoices'), null, numberOrNull(ps.totalCount)], [tr('Paid'), null, numberOrNull(ps.paidCount)],
      [tr('Pending'), null, numberOrNull(ps.pendingCount)], [tr('Overdue'), null, numberOrNull(ps.overdueCount)],
      [tr('GST Payable'), cur('gstPayable'), null], [tr('Collected'), cur('collected'), null],
    ],
  };
}

export function saleBillsTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const t: ReportTable = {
    title: tr('Sale Report - bills and returns'), subtitle,
    note: r.truncated === true ? tr('Only the first bills are listed here. The total covers all of them.')
      : tr('A return (credit note) is a minus. The total is bills less returns, the same as Total Sales above.'),
    columns: [plain(tr('Date')), plain(tr('Entry')), plain(tr('Number')), plain(tr('Customer')), money(tr('Amount')), money(tr('Balance due'))],
    rows: list(r.rows).map((b) => [day10(b.date), b.kind === 'return' ? tr('Return') : tr('Bill'), text(b.number), text(b.customer),
      numberOrNull(b.totalPaise), numberOrNull(b.balancePaise)]),
  };
  if (numberOrNull(r.totalPaise) !== null) t.totals = [null, tr('Total'), null, null, numberOrNull(r.totalPaise), null];
  return t;
}

export function profitLossTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const income = asObject(r.income), cogs = asObject(r.costOfGoodsSold), expenses = asObject(r.expenses);
  const lines = (v: unknown): ReportCell[][] => list(v).map((l) => [text(l.name), numberOrNull(l.amountPaise)]);
  const opt = (label: string, v: unknown): ReportCell[][] => (numberOrNull(v) === null ? [] : [[label, numberOrNull(v)]]);
  return {
    title: tr('Profit & Loss'), subtitle,
    columns: [plain(tr('Account')), money(tr('Amount'))],
    rows: [
      ['INCOME', null], ...lines(income.lines), [tr('Total income'), numberOrNull(income.totalPaise)],
      ['COST OF GOODS SOLD', null], ...opt(tr('Opening stock'), cogs.openingStockPaise), ...opt(tr('Purchases'), cogs.purchasesPaise),
      ...opt(tr('Closing stock'), cogs.closingStockPaise), [tr('Cost of goods sold'), numberOrNull(cogs.totalPaise)],
      [tr('Gross profit'), numberOrNull(r.grossProfitPaise)],
      ['EXPENSES', null], ...lines(expenses.lines), [tr('Total expenses'), numberOrNull(expenses.totalPaise)],
    ],
    totals: [tr('Net profit'), numberOrNull(r.netProfitPaise)],
  };
}

/** Basis points as whole percent with two decimals: 1234 → "12.34%". */
export function bpsPercent(bps: number): string {
  const sign = bps < 0 ? '-' : '';
  const a = Math.abs(Math.round(bps));
  return `${sign}${Math.floor(a / 100)}.${String(a % 100).padStart(2, '0')}%`;
}

export function turnoverCashTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const share = (part: Obj): string => {
    const bps = numberOrNull(part.shareBps);
    return `${bps === null ? '-' : bpsPercent(bps)} - ${part.within5 === true ? tr('Within 5%') : tr('Above 5%')}`;
  };
  const rec = asObject(r.receipts), pay = asObject(r.payments);
  const line = `${r.auditLineCrore === 10 ? tr('Rs 10 crore') : tr('Rs 1 crore')}${r.overAuditLine === true ? ` - ${tr('Net turnover is above it')}` : ''}`;
  const rows: ReportCell[][] = [
    [tr('Sales without GST (before discounts)'), numberOrNull(r.salesExGstPaise), null], [tr('Discounts'), numberOrNull(r.discountsPaise), null],
    [tr('Returns (credit notes)'), numberOrNull(r.returnsPaise), null], [tr('Net turnover'), numberOrNull(r.netTurnoverPaise), null],
    [tr('All receipts'), numberOrNull(rec.totalPaise), null], [tr('Cash receipts'), numberOrNull(rec.cashPaise), share(rec)],
    [tr('All payments'), numberOrNull(pay.totalPaise), null], [tr('Cash payments'), numberOrNull(pay.cashPaise), share(pay)],
    [tr('Tax-audit line for your turnover'), null, line],
  ];
  if (r.mandi && typeof r.mandi === 'object') {
    const m = asObject(r.mandi);
    rows.push([tr('Mandi agent: turnover two ways'), null, null],
      [tr('Gross value of produce sold'), numberOrNull(m.grossSaleValuePaise), tr('If the full buyer-bill value is your turnover')],
      [tr('Commission earned only'), numberOrNull(m.commissionPaise), tr('If only your commission is your turnover')]);
  }
  if (r.jewellery && typeof r.jewellery === 'object') {
    const j = asObject(r.jewellery);
    rows.push([tr('Jeweller: turnover with and without old gold'), null, null],
      [tr('Turnover with old gold (as billed)'), numberOrNull(j.withOldGoldPaise), null],
      [tr('Old gold taken in exchange'), numberOrNull(j.oldGoldTakenPaise), null],
      [tr('Turnover without old gold'), numberOrNull(j.withoutOldGoldPaise), null]);
  }
  return {
    status: 'management', title: tr('Turnover and Cash Share'), subtitle,
    note: tr('Cash within 5% of both receipts and payments raises the tax-audit line from Rs 1 crore to Rs 10 crore. For your CA, not a tax-audit figure.'),
    columns: [plain(tr('Item')), money(tr('Amount')), plain(tr('Cash share'))], rows,
  };
}

const MOVE_WORDS: Readonly<Record<string, string>> = { payment: markText('Receipt'), expense: markText('Expense'), 'supplier-payment': markText('Supplier payment'), refund: markText('Refund') };

/** Hours and minutes of a moment in India time. */
export function indiaClock(moment: unknown): string | null {
  if (typeof moment !== 'string') return null;
  const ms = Date.parse(moment);
  if (!Number.isFinite(ms)) return null;
  const d = new Date(ms + 330 * 60_000);
  return `${String(d.getUTCHours()).padStart(2, '0')}:${String(d.getUTCMinutes()).padStart(2, '0')}`;
}

export function cashSheetTable(reply: unknown, day: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const held = asObject(r.cashHeld);
  const zeroless = (v: unknown) => (numberOrNull(v) === 0 ? null : numberOrNull(v));
  const moves = list(r.movements).map((m): ReportCell[] => {
    const word = typeof m.kind === 'string' && MOVE_WORDS[m.kind] ? tr(MOVE_WORDS[m.kind]) : null;
    const ref = text(m.reference);
    const detail = [indiaClock(m.at), word, text(m.description), ref ? `(${ref})` : null].filter((x) => x).join(' ');
    return [detail, zeroless(m.inPaise), zeroless(m.outPaise), null];
  });
  const totals = asObject(r.totals);
  return {
    status: 'management', title: tr('Shop-day Cash Sheet'), subtitle: day,
    note: tr('Cash boxes only. UPI, card and bank money are not in this sheet.'),
    columns: [plain(tr('Detail')), money(tr('Cash in')), money(tr('Cash out')), money(tr('Cash held'))],
    rows: [[tr('Cash at the start of the day'), null, null, numberOrNull(held.openingPaise)], ...moves,
      [tr('Cash at the end of the day'), null, null, numberOrNull(held.closingPaise)]],
    totals: [tr('Day total'), numberOrNull(totals.inPaise), numberOrNull(totals.outPaise), null],
  };
}

export type Gstr1Summary = { count: number | null; taxablePaise: number | null; taxPaise: number | null };
export function gstr1Summary(reply: unknown): Gstr1Summary {
  const r = asObject(reply);
  const n = (v: unknown) => numberOrNull(v) ?? 0;
  const docs = Array.isArray(r.docs) ? list(r.docs) : null;
  const hsn = Array.isArray(r.hsn) ? list(r.hsn) : null;
  return {
    count: docs ? docs.filter((d) => d.docNature === 1).reduce((s, d) => s + n(d.totalCount) - n(d.cancelledCount), 0) : null,
    taxablePaise: hsn ? hsn.reduce((s, h) => s + n(h.taxableAmountPaise), 0) : null,
    taxPaise: hsn ? hsn.reduce((s, h) => s + n(h.igstPaise) + n(h.cgstPaise) + n(h.sgstPaise) + n(h.utgstPaise) + n(h.cessPaise), 0) : null,
  };
}

export function gstr1Table(s: Gstr1Summary, subtitle: string, tr: Tr = translate): ReportTable {
  return {
    status: 'return', title: 'GSTR-1', subtitle,
    columns: [plain(tr('Item')), money(tr('Amount')), plain(tr('Count'))],
    rows: [[tr('Invoices'), null, s.count], [tr('Taxable value'), s.taxablePaise, null], [tr('Total tax'), s.taxPaise, null]],
  };
}

export function gstr3bTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const part = (k: string) => asObject(r[k]);
  const five = (o: Obj, pick: ReadonlyArray<'taxable' | 'igst' | 'cgst' | 'sgst' | 'cess'>): ReportCell[] => {
    const field = { taxable: 'taxablePaise', igst: 'igstPaise', cgst: 'cgstPaise', sgst: 'sgstPaise', cess: 'cessPaise' } as const;
    return (['taxable', 'igst', 'cgst', 'sgst', 'cess'] as const).map((k) => (pick.includes(k) ? numberOrNull(o[field[k]]) : null));
  };
  const credit = (label: string, v: number | null): ReportCell[][] => (v !== null && v !== 0 ? [[label, null, null, null, null, v]] : []);
  const blocked = asObject(r.itcBlocked), clause = asObject(blocked.byClause);
  const owner = numberOrNull(clause.owner) ?? 0, scheme = numberOrNull(clause.scheme) ?? 0;
  const blockedPaise = numberOrNull(blocked.paise);
  const nonGst = part('nonGstSupplies'), rcm = part('inwardReverseCharge');
  const note = [tr('Indicative: how IGST credit is set off against CGST and SGST is decided when filing, with your CA.'),
    typeof r.commonItcReviewNote === 'string' && r.commonItcReviewNote ? tr(r.commonItcReviewNote) : null].filter(Boolean).join(' ');
  return {
    status: 'return', title: 'GSTR-3B', subtitle, note,
    columns: [plain(tr('Table')), money(tr('Taxable value')), money('IGST'), money('CGST'), money('SGST/UTGST'), money(tr('Cess'))],
    rows: [
      [tr('3.1(a) Outward taxable supplies'), ...five(part('outwardTaxableSupplies'), ['taxable', 'igst', 'cgst', 'sgst', 'cess'])],
      [tr('3.1(b) Zero-rated supplies (exports, SEZ)'), ...five(part('zeroRatedSupplies'), ['taxable', 'igst', 'cess'])],
      [tr('3.1(c) Nil-rated and exempt supplies'), ...five(part('exemptNilSupplies'), ['taxable'])],
      ...(nonZero(nonGst.taxablePaise) ? [[tr('3.1(e) Non-GST outward supplies (liquor)'), ...five(nonGst, ['taxable'])]] : []),
      ...(nonZero(rcm.taxablePaise) ? [[tr('3.1(d) Inward supplies on reverse charge'), ...five(rcm, ['taxable', 'igst', 'cgst', 'sgst'])]] : []),
      [tr('4(A) Eligible input tax credit'), ...five(part('eligibleItc'), ['igst', 'cgst', 'sgst'])],
      ...credit(tr('Not claimable (supplier has no GSTIN)'), numberOrNull(r.itcIneligiblePaise)),
      ...credit(tr('Credit blocked by law (s.17(5))'), blockedPaise === null ? null : blockedPaise - scheme - owner),
      ...credit(tr('Credit not claimed (your choice)'), owner),
      ...credit(tr('Credit not claimed (5% scheme)'), scheme),
      [tr('Tax to pay in cash (indicative)'), ...five(part('netPayable'), ['igst', 'cgst', 'sgst'])],
    ],
  };
}

export function gstTransactionTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  return {
    status: 'return', title: tr('GST Transaction Report'), subtitle,
    columns: [plain(tr('Item')), money(tr('Amount'))],
    rows: [
      [tr('Tax on invoices'), numberOrNull(r.invoiceTaxPaise)], [tr('Tax on credit notes'), numberOrNull(r.creditTaxPaise)],
      [tr('Net tax'), numberOrNull(r.netTaxPaise)], ['CGST', numberOrNull(r.cgstPaise)], ['SGST', numberOrNull(r.sgstPaise)],
      ...(nonZero(r.utgstPaise) ? [['UTGST', numberOrNull(r.utgstPaise)]] : []), ['IGST', numberOrNull(r.igstPaise)],
    ],
  };
}

export function payablesAgingTable(reply: unknown, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  return {
    title: tr('Supplier Payables'), subtitle: tr('Open purchase bills, by how late they are'),
    note: tr('The total includes opening balances; the rows age the open bills.'),
    columns: [plain(tr('Item')), money(tr('Amount'))],
    rows: [[tr('Current'), numberOrNull(r.current)], [tr('1-30 days'), numberOrNull(r.days1To30)], [tr('31-60 days'), numberOrNull(r.days31To60)],
      [tr('61-90 days'), numberOrNull(r.days61To90)], [tr('90+ days'), numberOrNull(r.days90Plus)]],
    totals: [tr('Total payable'), numberOrNull(r.totalPayablePaise)],
  };
}

export function stockSummaryTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const count = (label: string, k: string): ReportCell[] => [tr(label), null, numberOrNull(r[k])];
  return {
    title: tr('Stock Summary'), subtitle, note: tr('Items with no cost recorded are not in the stock value.'),
    columns: [plain(tr('Item')), money(tr('Amount')), plain(tr('Count'))],
    rows: [[tr('Stock value'), numberOrNull(r.stockValuePaise), null], count(markText('Items valued'), 'itemsValued'), count(markText('No cost recorded'), 'itemsMissingCost'),
      count(markText('Negative stock'), 'itemsNegative'), count(markText('Low stock'), 'lowCount'), count(markText('Out of stock'), 'outCount'),
      count(markText('Near expiry'), 'nearExpiryCount'), count(markText('Expired'), 'expiredCount')],
  };
}

export function stockItemsTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const t: ReportTable = {
    title: tr('Stock Summary - items'), subtitle,
    note: r.itemsTruncated === true ? tr('Only the first items are listed here. The total covers all of them.')
      : tr('A blank cost means none is recorded for the item. The total is worked out once over all items, so it can differ from the rows by a paisa or two.'),
    columns: [plain(tr('Item')), plain(tr('Unit')), plain(tr('Quantity')), money(tr('Cost')), money(tr('Value'))],
    rows: list(r.items).map((i) => [text(i.name), text(i.unit), text(i.quantity), numberOrNull(i.costPaise), numberOrNull(i.stockValuePaise)]),
  };
  if (numberOrNull(r.stockValuePaise) !== null) t.totals = [tr('Total'), null, null, null, numberOrNull(r.stockValuePaise)];
  return t;
}

export type StockExpiry = { summary: unknown; batches: Obj[] | null };
/** Expired first, then near expiry, by days left and then expiry day. */
export function expiryBatches(expired: unknown, near: unknown): Obj[] {
  const rows = (v: unknown) => list(Array.isArray(v) ? v : asObject(v).items ?? asObject(v).batches);
  return [...rows(expired), ...rows(near)].sort((a, b) => ((numberOrNull(a.daysLeft) ?? 0) - (numberOrNull(b.daysLeft) ?? 0))
    || String(a.expDate ?? '').localeCompare(String(b.expDate ?? '')));
}

export function stockExpiryTable(data: StockExpiry, subtitle: string, tr: Tr = translate): ReportTable {
  if (data.batches && data.batches.length > 0) {
    return {
      title: tr('Stock Expiry / Near-Expiry'), subtitle,
      note: tr('Days left is below zero once a batch has expired. Value is at cost; a batch with no cost shows a dash.'),
      columns: [plain(tr('Item')), plain(tr('Batch')), plain(tr('Expires')), plain(tr('Days left')), plain(tr('Quantity')), money(tr('Value'))],
      rows: data.batches.map((b) => [text(b.product ?? b.productName), text(b.batchNo), day10(b.expDate), numberOrNull(b.daysLeft), text(b.quantityInStock), numberOrNull(b.valuePaise)]),
    };
  }
  const s = asObject(data.summary);
  return {
    title: tr('Stock Expiry / Near-Expiry'), subtitle, columns: [plain(tr('Item')), plain(tr('Count'))],
    rows: [[tr('Near expiry'), numberOrNull(s.nearExpiry)], [tr('Expired'), numberOrNull(s.expired)]],
  };
}

export function trialBalanceTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const imbalance = numberOrNull(r.imbalancePaise);
  const totals = asObject(r.totals);
  const d = numberOrNull(r.totalDebitPaise ?? totals.debitPaise), c = numberOrNull(r.totalCreditPaise ?? totals.creditPaise);
  const t: ReportTable = {
    title: tr('Trial Balance'), subtitle,
    ...(imbalance !== null && imbalance !== 0 ? { note: tr('The books do not balance: the difference is shown, not hidden.') } : {}),
    columns: [plain(tr('Code')), plain(tr('Account')), money(tr('Debit')), money(tr('Credit'))],
    rows: list(r.rows).map((a) => [text(a.code), text(a.name), numberOrNull(a.debitPaise) ?? 0, numberOrNull(a.creditPaise) ?? 0]),
  };
  if (d !== null && c !== null) t.totals = [null, tr('Total'), d, c];
  return t;
}

/** 1800 → "18%", 1250 → "12.50%". */
export function ratePercent(bps: number): string {
  const whole = Math.trunc(bps / 100), rest = Math.abs(bps % 100);
  return rest === 0 ? `${whole}%` : `${whole}.${String(rest).padStart(2, '0')}%`;
}

export function hsnSummaryTable(rows: unknown, monthLabel: string, tr: Tr = translate): ReportTable {
  const hsn = list(rows);
  const ut = hsn.some((h) => nonZero(h.utgstPaise));
  return {
    status: 'return', title: tr('Sale Summary by HSN'), subtitle: monthLabel,
    note: tr('The same figures as table 12 of your GSTR-1: issued bills in this month, less credit notes.'),
    columns: [plain('HSN / SAC'), plain(tr('Description')), plain('UQC'), plain(tr('Rate')), plain(tr('Total quantity')), money(tr('Taxable value')),
      money('IGST'), money('CGST'), money('SGST'), ...(ut ? [money('UTGST')] : []), money(tr('Cess'))],
    rows: hsn.map((h) => {
      const unit = text(h.unit) ?? text(h.uqc) ?? 'OTH';
      const rate = numberOrNull(h.gstRateBps);
      return [text(h.hsnCode ?? h.code), text(h.description), unit, rate === null ? null : ratePercent(rate), unit === 'NA' ? null : text(h.quantity),
        numberOrNull(h.taxableAmountPaise), numberOrNull(h.igstPaise), numberOrNull(h.cgstPaise), numberOrNull(h.sgstPaise),
        ...(ut ? [numberOrNull(h.utgstPaise)] : []), numberOrNull(h.cessPaise)];
    }),
  };
}

export function expenseCategoryTable(reply: unknown, subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  return {
    title: tr('Expense Category'), subtitle, note: tr('Expenses dated in this period, cancelled ones left out. Totals include GST.'),
    columns: [plain(tr('Category')), plain(tr('Entries')), money(tr('Total'))],
    rows: list(Array.isArray(reply) ? reply : r.categories ?? r.rows).map((c) => [text(c.category), numberOrNull(c.entryCount), numberOrNull(c.totalPaise)]),
  };
}

export function partyBalancesTable(reply: unknown, kind: 'customers' | 'suppliers', tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const customers = kind === 'customers';
  const t: ReportTable = customers
    ? { title: tr('All Parties Report - customers'), note: tr('What each customer owes today, before any advance they hold with you.'),
      columns: [plain(tr('Customer')), plain(tr('Phone')), money(tr('They owe')), money(tr('Overdue')), money(tr('Advance held'))], rows: [] }
    : { title: tr('All Parties Report - suppliers'), note: tr('What you owe each supplier today.'),
      columns: [plain(tr('Supplier')), plain(tr('Phone')), money(tr('You owe')), money(tr('Overdue'))], rows: [] };
  t.subtitle = `${tr('As at')} ${text(r.asOf) ?? ''}`.trim();
  t.rows = list(r.rows).map((p) => [text(p.name), text(p.phone), numberOrNull(p.owedPaise), numberOrNull(p.overduePaise),
    ...(customers ? [numberOrNull(p.advancePaise)] : [])]);
  if (numberOrNull(r.totalPaise) !== null) {
    t.totals = [tr('Total'), null, numberOrNull(r.totalPaise), numberOrNull(r.overduePaise), ...(customers ? [numberOrNull(r.advancesPaise)] : [])];
  }
  return t;
}

export function partyTotalsTable(reply: unknown, kind: 'customers' | 'suppliers', subtitle: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const customers = kind === 'customers';
  const t: ReportTable = {
    title: customers ? tr('Sale by Party') : tr('Purchase by Party'), subtitle,
    columns: customers ? [plain(tr('Customer')), plain(tr('Bills')), money(tr('Sales'))] : [plain(tr('Supplier')), plain(tr('Purchase bills')), money(tr('Purchases'))],
    rows: list(r.rows).map((p) => [text(p.label), numberOrNull(p.count), numberOrNull(p.valuePaise)]),
  };
  if (numberOrNull(r.totalPaise) !== null) t.totals = [tr('Total'), null, numberOrNull(r.totalPaise)];
  return t;
}

const VOUCHER_TYPE_LABELS: Readonly<Record<string, string>> = {
  invoice: markText('Bill'), 'sales-debit-note': markText('Debit note'), 'credit-note': markText('Credit note'), payment: markText('Payment received'),
};

export function partyStatementTable(reply: unknown, partyName: string, from: string, to: string, tr: Tr = translate): ReportTable {
  const r = asObject(reply);
  const totals = asObject(r.totals);
  return {
    title: `${tr('Party Statement')} - ${partyName}`, subtitle: `${from.slice(0, 10)} ${tr('to')} ${to.slice(0, 10)}`,
    columns: [plain(tr('Date')), plain(tr('Entry')), plain(tr('Number')), money(tr('Debit')), money(tr('Credit')), money(tr('Balance'))],
    rows: [[null, tr('Opening balance'), null, null, null, numberOrNull(r.openingBalancePaise)],
      ...list(r.lines ?? r.entries).map((l): ReportCell[] => {
        const type = text(l.voucherType);
        return [day10(l.date), type && VOUCHER_TYPE_LABELS[type] ? tr(VOUCHER_TYPE_LABELS[type]) : type, text(l.voucherNumber),
          numberOrNull(l.debitPaise), numberOrNull(l.creditPaise), numberOrNull(l.runningBalancePaise)];
      })],
    totals: [null, tr('Closing balance'), null, numberOrNull(totals.debitPaise), numberOrNull(totals.creditPaise), numberOrNull(r.closingBalancePaise)],
  };
}
