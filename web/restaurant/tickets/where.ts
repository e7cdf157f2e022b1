// Where an order is: its table, or its token and kind. The screens show it translated; a slip
// prints it in English, as the printer prints plain ASCII only.
import { fill, markText, translate, translateWith } from '../../i18n/translate';

export interface OrderPlace {
  orderType: string;
  tableId?: string | null;
  tokenNumber?: number | null;
}

const named = (tableName: string | null | undefined) => (tableName && tableName.trim() !== '' ? tableName : '?');
const token = (order: OrderPlace, none: string) => (typeof order.tokenNumber === 'number' ? String(order.tokenNumber) : none);
const kindOf = (order: OrderPlace) => (order.orderType === 'DELIVERY' ? markText('Delivery') : markText('Takeaway'));

/** "Table 5", "Token 3 · Takeaway", in the clerk's language. */
export function orderWhere(order: OrderPlace, tableName: string | null | undefined): string {
  if (order.orderType === 'DINE_IN') return translateWith('Table {0}', named(tableName));
  return translateWith('Token {0} · {1}', token(order, '—'), translate(kindOf(order)));
}

/** The same for a slip: English, with a hyphen for the dot and the dash the printer cannot print. */
export function orderSlipWhere(order: OrderPlace, tableName: string | null | undefined): string {
  if (order.orderType === 'DINE_IN') return fill('Table {0}', [named(tableName)]);
  return fill('Token {0} - {1}', [token(order, '-'), kindOf(order)]);
}
