// The rest of the endpoint catalogue, as named calls built from tables. Screens import from here
// (not from the index) so the tables load with the desks that use them.
import { operationsOf, type Operation } from './catalogueTable';
import { DOCUMENT_OPERATIONS } from './catalogueDocuments';
import { TRADE_OPERATIONS } from './catalogueTrades';

export { documentCalls, cancelEInvoice, DOCUMENT_OPERATIONS, EWAY_BILL_THRESHOLD_PAISE } from './catalogueDocuments';
export { tradeCalls, TRADE_OPERATIONS } from './catalogueTrades';
export {
  ALL_PAGES_LIMIT, TRADE_PATH_SECTIONS, fillPath, type Operation, type KeyRule, type TradePathSection,
} from './catalogueTable';

/** Every operation of both tables, read out: what the offline keep consults for kept and queued paths. */
export const CATALOGUE_OPERATIONS: readonly Operation[] = Object.freeze([
  ...operationsOf(DOCUMENT_OPERATIONS), ...operationsOf(TRADE_OPERATIONS),
]);
