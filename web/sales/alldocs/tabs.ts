// The all-documents tabs: which list each reads, which of the trade's document kinds turn it on,
// where a row opens, and the words of the intro.
import { markText, translate, translateWith } from '../../i18n/translate';
import type { GenericCollection, GenericRow } from '../../cloud/endpoints/generic';
import type { Route } from '../../shell/frame/route';
import { tabOfKind } from '../estimates/words';

export interface VoucherTab {
  key: string;
  /** A fixed label; the returns tab takes the trade's own word instead. */
  label: string | 'returnTile';
  /** The list the tab reads; none for a tab that opens another screen at once. */
  path: GenericCollection | null;
  /** Document kinds of the trade that turn the tab on; empty: always shown. */
  kinds: readonly string[];
  /** Where a row opens; none when rows open nothing. */
  opens?: (row: GenericRow) => Route;
  /** For a tab that navigates instead of being selected. */
  route?: Route;
  /** The print template of a printable kind. */
  template?: string;
}

export const VOUCHER_TABS: readonly VoucherTab[] = [
  {
    key: 'quotation', label: markText('Quotation'), path: 'estimates', kinds: ['quotation', 'estimate', 'proforma'], template: 'ESTIMATE',
    opens: (r) => ({ name: 'estimates', tab: tabOfKind((r.kind ?? 'QUOTATION') as 'QUOTATION'), id: r.id }),
  },
  { key: 'salesOrder', label: markText('Sale Order'), path: 'sales-orders', kinds: ['salesOrder'], opens: (r) => ({ name: 'salesOrders', id: r.id }) },
  { key: 'challan', label: markText('Delivery Challan'), path: 'delivery-challans', kinds: ['challan'], opens: (r) => ({ name: 'challans', id: r.id }) },
  { key: 'creditNote', label: 'returnTile', path: 'credit-notes', kinds: ['creditNote'], template: 'CREDIT_NOTE', opens: (r) => ({ name: 'creditNote', id: r.id }) },
  { key: 'salesDebitNote', label: markText('Debit Note (customer)'), path: 'sales-debit-notes', kinds: ['salesDebitNote'], template: 'SALES_DEBIT_NOTE' },
  { key: 'supplierDebitNote', label: markText('Debit Note (supplier)'), path: 'debit-notes', kinds: ['supplierDebitNote'] },
  { key: 'payment', label: markText('Payment'), path: 'payments', kinds: [] },
  { key: 'purchaseOrder', label: markText('Purchase Order'), path: null, kinds: ['purchaseOrder'], route: { name: 'purchaseOrders' } },
  { key: 'proforma', label: markText('Proforma'), path: null, kinds: ['proforma'], route: { name: 'estimates', tab: 'proforma' } },
];

export function tabsForDocs(docs: readonly string[]): VoucherTab[] {
  return VOUCHER_TABS.filter((t) => t.kinds.length === 0 || t.kinds.some((k) => docs.includes(k)));
}

const QUOTATION_KINDS = ['quotation', 'estimate', 'proforma'];
const NOTE_KINDS = ['creditNote', 'salesDebitNote', 'supplierDebitNote'];

/** The trade's kinds in words, in order, payments always last. */
export function kindWords(docs: readonly string[]): string[] {
  const has = (ks: readonly string[]) => ks.some((k) => docs.includes(k));
  const out: string[] = [];
  if (has(QUOTATION_KINDS)) out.push(translate('quotations'));
  if (docs.includes('salesOrder')) out.push(translate('orders'));
  if (docs.includes('challan')) out.push(translate('challans'));
  if (docs.includes('purchaseOrder')) out.push(translate('purchase orders'));
  if (has(NOTE_KINDS)) out.push(translate('notes'));
  out.push(translate('payments'));
  return out;
}

/** "Quotations, challans, notes and payments": joined, the last with "and", the first letter capitalised. */
export function kindList(docs: readonly string[]): string {
  const words = kindWords(docs);
  const text = words.length === 1 ? words[0] : translateWith('{0} and {1}', words.slice(0, -1).join(', '), words[words.length - 1]);
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export const hasQuotations = (docs: readonly string[]) => QUOTATION_KINDS.some((k) => docs.includes(k));

/** A numbered document that is neither a draft nor cancelled can be printed and shared. */
export function printable(tab: VoucherTab, row: GenericRow): boolean {
  return !!tab.template && !!row.number && row.status !== 'DRAFT' && row.status !== 'CANCELLED';
}
