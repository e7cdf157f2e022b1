// What the receipt of a bill saved on this computer says, worked out apart from its component.
// A bill holding an offline number prints as the tax document it will be; one without prints as
// an estimate with every figure marked so.
import {
  COMPOSITION_DECLARATION, docTitle, isComposition, isMixedSupplyTitle, kindAfterServiceRule, registrationOn,
  savedBillTaxSplit, sellerDocKind, type BusinessTaxFields, type LineTaxHeads, type TaxSplit,
} from '../billing/gst';
import { usedMarginOf } from '../billing/margin';
import { istDay, istParts, formatDate, formatMoney } from '../shell/format';
import { getLang, translate, translateWith } from '../i18n/translate';
import {
  dayMonthYear, headerFieldPrintPairs, jewelBreakdownText, licenceLines, lineFieldPrintLines, type PrintTradeContext,
} from '../billing/tradePrint';

export interface ReceiptBusiness extends BusinessTaxFields {
  tradeName?: string | null;
  legalName?: string | null;
}

export interface LocalBillLine {
  name?: string | null;
  quantity?: string | null;
  unitPricePaise?: number | null;
  freeQuantity?: string | null;
  hsnCode?: string | null;
  sacCode?: string | null;
  productId?: string | null;
  serviceItemId?: string | null;
  gstRateBps?: number | null;
  taxPaise?: number | null;
  cessPaise?: number | null;
  unit?: string | null;
  tradeFields?: Record<string, unknown> | null;
}

export interface LocalBillCharge {
  name?: string | null;
  amountPaise?: number | null;
  gstRateBps?: number | null;
  sacCode?: string | null;
  pureAgent?: boolean | null;
  receiptNo?: string | null;
}

export interface LocalBill {
  id?: string;
  offline?: { number?: string | null } | null;
  contactLocalId?: string | null;
  invoiceDate?: string | null;
  placeOfSupplyStateCode?: string | null;
  lines?: LocalBillLine[] | null;
  charges?: LocalBillCharge[] | null;
  subtotalPaise?: number | null;
  taxPaise?: number | null;
  cessPaise?: number | null;
  landPaise?: number | null;
  reverseCharge?: boolean | null;
  roundOffPaise?: number | null;
  totalPaise?: number | null;
  notes?: string | null;
  terms?: string | null;
  tradeFields?: Record<string, unknown> | null;
  createdAt?: string | null;
  updatedAt?: string | null;
  _sync?: string | null;
}

/** Trade pieces the receipt prints when the shop's trade gives them. */
export interface ReceiptExtras {
  licenceLines?: (business: ReceiptBusiness) => Array<[string, string]>;
  headerPairs?: (bill: LocalBill) => Array<{ label: string; value: string }>;
  linePrintLines?: (line: LocalBillLine) => string[];
}

/**
 * The trade pieces of a shop: its licence lines, the bill's printed header fields and old gold,
 * and under each line the jewellery breakdown (while the price is still the metal-rate price)
 * and the line's printed trade fields. Dates print day-month-year.
 */
export function tradeReceiptExtras(ctx: PrintTradeContext, contactName?: (id: string) => string | null | undefined): ReceiptExtras {
  return {
    licenceLines,
    headerPairs: (bill) => headerFieldPrintPairs(ctx, bill.tradeFields, bill, dayMonthYear, contactName),
    linePrintLines: (line) => {
      const breakdown = jewelBreakdownText(line.tradeFields, line.unit, line.unitPricePaise, formatMoney);
      const fields = lineFieldPrintLines(ctx, line.tradeFields, dayMonthYear, 'invoice',
        { quantity: line.quantity, unit: line.unit, rate: line.unitPricePaise, money: formatMoney });
      return breakdown ? [breakdown, ...fields] : fields;
    },
  };
}

export interface ReceiptRow {
  name: string;
  detail: string;
  split: string | null;
  extra: string[];
}

export interface ReceiptModel {
  shopName: string;
  gstin: string | null;
  licences: Array<[string, string]>;
  numbered: boolean;
  title: string;
  declaration: string | null;
  number: string | null;
  when: string | null;
  billTo: string | null;
  placeOfSupply: string | null;
  headerPairs: Array<{ label: string; value: string }>;
  lines: ReceiptRow[];
  charges: ReceiptRow[];
  totals: Array<{ label: string; value: string; bold?: boolean; note?: boolean }>;
  notes: string | null;
  terms: string | null;
  savedNote: string | null;
  shareText: string;
  shareTitle: string;
}

export const FOOTER_LINE = 'Powered by Quorvel · Morvanta';

const n = (v: number | null | undefined): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const t = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');
const pct = (bps: number): string => String(bps / 100);

export function isServiceLine(l: LocalBillLine): boolean {
  return Boolean(t(l.serviceItemId)) || (!t(l.productId) && Boolean(t(l.sacCode)));
}

function codeOf(l: { hsnCode?: string | null; sacCode?: string | null }): string {
  return t(l.hsnCode) || t(l.sacCode) || '—';
}

function splitText(h: LineTaxHeads | undefined, split: TaxSplit | null): string | null {
  if (!h || !split) return null;
  if (split.intraState) {
    return `CGST ${pct(h.cgstBps)}% ${formatMoney(h.cgstPaise)} + ${split.stateHead} ${pct(h.sgstBps)}% ${formatMoney(h.sgstPaise)}`;
  }
  return `IGST ${pct(h.igstBps)}% ${formatMoney(h.igstPaise)}`;
}

/** "Needs attention" for a refused bill, "Offline · waiting to sync" for one not yet sent. */
export function localBillPill(bill: LocalBill): { text: string; tone: 'danger' | 'warning' } | null {
  if (!t(bill.offline?.number) || bill._sync === 'synced') return null;
  return bill._sync === 'error'
    ? { text: translate('Needs attention'), tone: 'danger' }
    : { text: translate('Offline · waiting to sync'), tone: 'warning' };
}

function hhmm(moment: string | null | undefined): string | null {
  const p = istParts(moment ?? null);
  return p ? `${String(p.hour).padStart(2, '0')}:${String(p.minute).padStart(2, '0')}` : null;
}

/** Null until the shop's document kind is known. */
export function offlineReceiptModel(business: ReceiptBusiness | null | undefined, bill: LocalBill,
  names: { customer?: string | null; mechanic?: string | null } = {}, extras: ReceiptExtras = {}): ReceiptModel | null {
  const day = istDay(bill.invoiceDate ?? bill.createdAt ?? Date.now());
  const sellerKind = business ? sellerDocKind(business, day) : null;
  if (!business || !sellerKind) return null;
  const lines = bill.lines ?? [];
  const charges = bill.charges ?? [];
  const numbered = Boolean(t(bill.offline?.number));
  const registration = registrationOn(business, day);
  const kind = kindAfterServiceRule(sellerKind, bill.invoiceDate, lines) ?? sellerKind;
  const taxInvoice = kind === 'TAX_INVOICE';
  const title = numbered
    ? docTitle(kind, null, isMixedSupplyTitle(kind, bill.invoiceDate, lines))
    : translate('ESTIMATE — not a tax invoice yet');
  const split = numbered ? savedBillTaxSplit(bill, business, kind) : null;
  const est = (label: string): string => (numbered ? label : translateWith('{0} (estimated)', label));

  const rows: ReceiptRow[] = lines.map((l, i) => {
    let detail = `${t(l.quantity)} × ${formatMoney(n(l.unitPricePaise))}`;
    if (t(l.freeQuantity) && Number(l.freeQuantity) > 0) detail += translateWith(' +{0} free', t(l.freeQuantity));
    if (numbered) {
      const code = codeOf(l);
      const service = isServiceLine(l);
      const rate = pct(n(l.gstRateBps));
      let tail: string;
      if (taxInvoice) tail = service ? translateWith('SAC {0} · GST {1}%', code, rate) : translateWith('HSN {0} · GST {1}%', code, rate);
      else tail = service ? translateWith('SAC {0}', code) : translateWith('HSN {0}', code);
      detail += ` · ${tail}`;
    }
    return { name: t(l.name), detail, split: splitText(split?.lines[i], split), extra: extras.linePrintLines?.(l) ?? [] };
  });

  const chargeRows: ReceiptRow[] = numbered ? charges.map((c, i) => {
    const extra: string[] = [];
    if (c.pureAgent) {
      extra.push(`${translate('Paid on your behalf')} · ${translateWith('Receipt no. {0}', t(c.receiptNo) || '—')}`);
    }
    return {
      name: t(c.name),
      detail: `${formatMoney(n(c.amountPaise))} · ${translateWith('SAC {0} · GST {1}%', t(c.sacCode) || '—', pct(n(c.gstRateBps)))}`,
      split: splitText(split?.lines[lines.length + i], split),
      extra,
    };
  }) : [];

  const totals: ReceiptModel['totals'] = [];
  totals.push({ label: est(translate('Taxable')), value: formatMoney(n(bill.subtotalPaise)) });
  if (split) {
    if (split.intraState) {
      totals.push({ label: est('CGST'), value: formatMoney(split.totals.cgstPaise) });
      totals.push({ label: est(split.stateHead), value: formatMoney(split.totals.sgstPaise) });
    } else totals.push({ label: est('IGST'), value: formatMoney(split.totals.igstPaise) });
  } else totals.push({ label: est(translate('GST')), value: formatMoney(n(bill.taxPaise)) });
  if (n(bill.cessPaise) > 0) totals.push({ label: est(translate('Cess')), value: formatMoney(n(bill.cessPaise)) });
  const paidForCustomer = charges.filter((c) => c.pureAgent).reduce((s, c) => s + n(c.amountPaise), 0);
  const outside = n(bill.landPaise) - paidForCustomer;
  if (outside > 0) {
    const used = lines.map((l) => usedMarginOf(l.tradeFields ?? null)).filter((m) => m !== null);
    let label: string;
    if (used.length > 0 && used.every((m) => m.kind === 'GOODS')) label = translate('Purchase price of used item (not taxed)');
    else if (used.length > 0) label = translate('Purchase price of used vehicle (not taxed)');
    else label = translate('Land value (one-third, not taxed)');
    totals.push({ label: est(label), value: formatMoney(outside) });
  }
  if (paidForCustomer > 0) totals.push({ label: est(translate('Paid to RTO / insurer on your behalf')), value: formatMoney(paidForCustomer) });
  const taxed = n(bill.taxPaise) + n(bill.cessPaise) > 0;
  if (bill.reverseCharge && taxed) {
    totals.push({ label: translate('Tax payable on reverse charge: Yes. The GST shown is payable by the recipient and is not included in the total.'), value: '', note: true });
  }
  const roundOff = n(bill.roundOffPaise);
  if (roundOff !== 0) {
    totals.push({ label: est(translate('Round off')), value: `${roundOff > 0 ? '+' : ''}${formatMoney(roundOff)}` });
    if (split && split.totals.cgstPaise > 0 && split.totals.sgstPaise > 0) {
      totals.push({ label: translate('CGST and SGST are kept equal; the odd paisa of tax is in Round off.'), value: '', note: true });
    }
  }
  totals.push({ label: numbered ? translate('TOTAL') : translate('TOTAL (estimated)'), value: formatMoney(n(bill.totalPaise)), bold: true });

  const shopName = t(business.tradeName) || t(business.legalName);
  const number = numbered ? t(bill.offline?.number) : null;
  const dateShown = formatDate(bill.invoiceDate ?? bill.createdAt ?? null, getLang(), { pad: true });
  const time = hhmm(bill.createdAt ?? bill.updatedAt);
  const shareTitle = number ? `${title} ${number}` : title;
  return {
    shopName,
    gstin: registration.gstin || null,
    licences: (extras.licenceLines ?? licenceLines)(business),
    numbered,
    title,
    declaration: numbered && isComposition(registration.registrationType) ? translate(COMPOSITION_DECLARATION) : null,
    number,
    when: numbered ? [dateShown, time].filter(Boolean).join(' ') : null,
    billTo: t(names.customer) ? translateWith('Bill to: {0}', t(names.customer)) : null,
    placeOfSupply: t(bill.placeOfSupplyStateCode) ? translateWith('Place of supply: {0}', t(bill.placeOfSupplyStateCode)) : null,
    headerPairs: [
      ...(t(names.mechanic) ? [{ label: translate('Mechanic'), value: t(names.mechanic) }] : []),
      ...(extras.headerPairs?.(bill) ?? []),
    ],
    lines: rows,
    charges: chargeRows,
    totals,
    notes: t(bill.notes) ? String(bill.notes) : null,
    terms: t(bill.terms) ? String(bill.terms) : null,
    savedNote: numbered ? null : translate('Saved on this computer — the GST invoice and its number come when it syncs.'),
    shareTitle,
    shareText: [shopName, shareTitle, dateShown, `${translate('Total')} ${formatMoney(n(bill.totalPaise))}`].join('\n'),
  };
}
