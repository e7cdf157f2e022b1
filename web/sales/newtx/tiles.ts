// The new-transaction tiles: what the clerk can record, in three groups, each opening its form.
import { markText } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';

export type TileGroup = 'Sales' | 'Purchases' | 'Other';
export const TILE_GROUPS: readonly TileGroup[] = ['Sales', 'Purchases', 'Other'];
export const GROUP_TEXT: Readonly<Record<TileGroup, string>> = { Sales: markText('Sales'), Purchases: markText('Purchases'), Other: markText('Other') };

export interface TransactionTile {
  group: TileGroup;
  /** 'returnTile': the trade's own word for a return. */
  label: string;
  hint: string;
  glyph: string;
  route: Route;
  /** Shown as written in every language. */
  fixedLabel?: boolean;
  /** Goes through the AI-processing consent. */
  ai?: boolean;
}

export const RETURN_TILE = 'returnTile';
// The plain plus: the full-width one is missing from the fonts the shops' computers carry.
const PLUS = '+';

export const TRANSACTION_TILES: readonly TransactionTile[] = [
  { group: 'Sales', label: markText('Sale Invoice'), hint: markText('Bill a customer'), glyph: PLUS, route: { name: 'newInvoice' } },
  { group: 'Sales', label: 'Payment-In', fixedLabel: true, hint: markText('Record money received'), glyph: '↓', route: { name: 'recordPayment' } },
  { group: 'Sales', label: RETURN_TILE, hint: markText('Sale return / refund'), glyph: '↩', route: { name: 'creditNote', mode: 'new' } },
  { group: 'Sales', label: markText('Estimate'), hint: markText('Quotation / proforma'), glyph: '≈', route: { name: 'estimates', mode: 'new' } },
  { group: 'Sales', label: markText('Delivery Challan'), hint: markText('Goods dispatch note'), glyph: '▤', route: { name: 'challans', mode: 'new' } },
  { group: 'Sales', label: markText('Sale Order'), hint: markText('Confirmed order'), glyph: '☑', route: { name: 'salesOrders', mode: 'new' } },
  { group: 'Sales', label: markText('Recurring Bill'), hint: markText('Repeats every cycle'), glyph: '↻', route: { name: 'recurring', mode: 'new' } },
  { group: 'Purchases', label: markText('Purchase Bill'), hint: markText('Vendor bill'), glyph: PLUS, route: { name: 'newPurchaseBill' } },
  { group: 'Purchases', label: 'Payment-Out', fixedLabel: true, hint: markText('Pay a supplier'), glyph: '↑', route: { name: 'purchases' } },
  { group: 'Purchases', label: markText('Purchase Return'), hint: markText('Debit note'), glyph: '↩', route: { name: 'supplierDebitNote' } },
  { group: 'Purchases', label: markText('Purchase Order'), hint: markText('Order to supplier'), glyph: '☑', route: { name: 'purchaseOrders' } },
  { group: 'Other', label: markText('Expense'), hint: markText('Record an expense'), glyph: '▦', route: { name: 'expenses' } },
  { group: 'Other', label: markText('Scan Document'), hint: markText('Read a bill or receipt'), glyph: '▣', route: { name: 'docScan' }, ai: true },
  { group: 'Other', label: markText('New Customer'), hint: markText('Add a buyer'), glyph: '☺', route: { name: 'customers' } },
  { group: 'Other', label: markText('New Supplier'), hint: markText('Add a vendor'), glyph: '☺', route: { name: 'suppliers' } },
];

/** The groups in order with the tiles whose screen the trade has; a group left empty is dropped. */
export function visibleGroups(has: (screen: string) => boolean): Array<{ group: TileGroup; tiles: TransactionTile[] }> {
  return TILE_GROUPS
    .map((group) => ({ group, tiles: TRANSACTION_TILES.filter((t) => t.group === group && has(t.route.name)) }))
    .filter((g) => g.tiles.length > 0);
}
