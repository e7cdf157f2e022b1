// The draft handed to the purchase bill and expense forms through their routes. The route's
// scanV2 marks a line-by-line draft, which travels as its draft; a form reads it back with scanDraftOf.
import type { ExpensePrefill, ScanDraft } from './draft';
import { expensePrefill } from './draft';

export type PurchaseBillRoute = { name: 'newPurchaseBill'; scanV2: true; draft: ScanDraft };
export type ExpenseRoute = { name: 'expenses'; scan: ExpensePrefill };

export function purchaseBillRoute(answered: ScanDraft): PurchaseBillRoute {
  return { name: 'newPurchaseBill', scanV2: true, draft: answered };
}

export function expenseRoute(answered: ScanDraft): ExpenseRoute {
  return { name: 'expenses', scan: expensePrefill(answered) };
}

/** The line-by-line draft a purchase form was opened with, or null (a first-generation draft is not one). */
export function scanDraftOf(props: { scanV2?: unknown; draft?: unknown }): ScanDraft | null {
  const d = typeof props.scanV2 === 'object' && props.scanV2 !== null ? props.scanV2 : props.scanV2 === true ? props.draft : null;
  return d && typeof d === 'object' && (d as ScanDraft).version === 2 && Array.isArray((d as ScanDraft).lines) ? (d as ScanDraft) : null;
}
