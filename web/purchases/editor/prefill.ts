// Where a new purchase bill starts from: a purchase order, a line-by-line scan, a trade desk's or
// the expenses desk's prepared lines, the older one-line scan draft, or nothing.
import { scanDraftOf } from '../../assistant/scan/handover';
import { blankPurchaseForm, gstinTyped, hsnTyped, newPurchaseLine, paiseToRupeeInput, type PurchaseForm } from '../model/lineForm';
import { scanPrefillOf, type ScanPrefill } from '../scan/scanLines';

export type { ScanPrefill };

export interface FromOrder {
  purchaseOrderId: string;
  orderNumber?: string | null;
  vendorName?: string | null;
  vendorGstin?: string | null;
  contactId?: string | null;
  contractProjectId?: string | null;
  lines?: ReadonlyArray<{ description?: string | null; quantity?: string | number | null; unitCostPaise?: number | null; productId?: string | null; hsnCode?: string | null }>;
}

export interface GuideLine { description?: string; hsnCode?: string; quantity?: string; unitCost?: string; gstRate?: string; productId?: string }
export interface Guide { vendorName?: string; vendorGstin?: string; contactId?: string; lines?: readonly GuideLine[] }

/** The older scan flow's one-line draft. */
export interface OldScanDraft {
  vendorName?: string | null; vendorGstin?: string | null; billNumber?: string | null; billDate?: string | null; dueDate?: string | null;
  notes?: string | null; itemDescription?: string | null; quantity?: string | number | null; unitCostPaise?: number | null; gstRateBps?: number | null;
}

export interface PrefillSources {
  fromOrder?: FromOrder | null;
  scan?: ScanPrefill | null;
  guide?: Guide | null;
  draft?: OldScanDraft | null;
}

const obj = <T,>(v: unknown): T | null => (v && typeof v === 'object' && !Array.isArray(v) ? (v as T) : null);
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const first = (...values: unknown[]): string => values.map(str).find((s) => s.trim() !== '') ?? '';
const rupees = (p: unknown): string => (typeof p === 'number' && Number.isSafeInteger(p) ? paiseToRupeeInput(p) : '');

/**
 * The route's fields as prefill sources; anything not of the right shape is left out. With scanV2
 * the route's draft is the line-by-line scan, never the older one-line draft.
 */
export function prefillSources(route: { fromOrder?: unknown; guide?: unknown; draft?: unknown; scanV2?: unknown }, scan: ScanPrefill | null = null): PrefillSources {
  const fromOrder = obj<FromOrder>(route.fromOrder);
  return {
    fromOrder: fromOrder && typeof fromOrder.purchaseOrderId === 'string' && fromOrder.purchaseOrderId ? fromOrder : null,
    guide: obj<Guide>(route.guide), draft: route.scanV2 ? null : obj<OldScanDraft>(route.draft), scan,
  };
}

/** The form filled from its sources, the first non-empty source winning for each field. */
export function prefillForm(s: PrefillSources, today: string): PurchaseForm {
  const f = blankPurchaseForm(today);
  const o = s.fromOrder ?? null;
  const h = s.scan?.header ?? null;
  const g = s.guide ?? null;
  const d = s.draft ?? null;
  f.vendorName = first(o?.vendorName, h?.supplierName, g?.vendorName, d?.vendorName);
  f.vendorGstin = gstinTyped(first(o?.vendorGstin, h?.supplierGstin, d?.vendorGstin).trim());
  f.contactId = first(o?.contactId, g?.contactId);
  f.billNumber = first(h?.billNumber, d?.billNumber);
  f.billDate = first(h?.billDate, str(d?.billDate).slice(0, 10), today);
  f.dueDate = first(h?.dueDate, str(d?.dueDate).slice(0, 10));
  f.notes = first(h?.notes, d?.notes);
  f.projectId = str(o?.contractProjectId);
  if (o) f.purchaseOrderId = o.purchaseOrderId;
  if (o?.lines?.length) {
    f.lines = o.lines.map((l) => newPurchaseLine({
      description: str(l.description), quantity: str(l.quantity) || '1', unitCost: rupees(l.unitCostPaise), productId: str(l.productId), hsnCode: hsnTyped(str(l.hsnCode)),
    }));
  } else if (s.scan?.lines.length) {
    f.lines = s.scan.lines;
  } else if (g?.lines?.length) {
    f.lines = g.lines.map((l) => newPurchaseLine({
      description: str(l.description), hsnCode: hsnTyped(str(l.hsnCode)), quantity: str(l.quantity) || '1', unitCost: str(l.unitCost),
      gstRate: str(l.gstRate), productId: str(l.productId),
    }));
  } else if (d) {
    f.lines = [newPurchaseLine({
      description: str(d.itemDescription), quantity: str(d.quantity) || '1', unitCost: rupees(d.unitCostPaise),
      gstRate: typeof d.gstRateBps === 'number' && Number.isFinite(d.gstRateBps) ? String(d.gstRateBps / 100) : '',
    })];
  }
  return f;
}

/** The line-by-line scan a route carries (scanV2, with the draft beside it or in its place), or null. */
export function scanPrefillFor(scanV2: unknown, draft?: unknown): ScanPrefill | null {
  const d = scanDraftOf({ scanV2, draft });
  return d ? scanPrefillOf(d) : null;
}

/** Filled for the user to check: a scan, either draft, or a desk's guide. */
export const isPrefilled = (s: PrefillSources): boolean => Boolean(s.scan || s.draft || s.guide);
