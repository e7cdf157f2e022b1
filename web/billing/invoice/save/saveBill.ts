// What the editor's save buttons do. Online: the draft is created (or changed) in the cloud and the
// clerk goes on to the bill. Offline, or when the cloud could not be reached: the bill is kept on
// this computer with an offline number for the sync to create and issue. A create whose answer was
// lost keeps its key and body on the local bill, so the sync's create is the same request and the
// cloud holds one bill.
import { markText, translate, translateWith } from '../../../i18n/translate';
import { OfflineError } from '../../../cloud/errors';
import { newIdempotencyKey } from '../../../cloud/api';
import { postJson } from '../../../cloud/endpoints/request';
import { updateInvoice } from '../../../cloud/endpoints/invoices';
import { idsOf, updateLocal, type LocalRow } from '../../../cloud/localdb';
import { syncNow } from '../../../cloud/sync/now';
import type { Route } from '../../../shell/frame/route';
import { isIntraState } from '../../gst';
import type { InvoiceDraft } from '../../invoiceDraft';
import { priceBill } from '../../arithmetic';
import { parseQtyMillis } from '../../helpers';
import { createLocalInvoice, LOCAL_BILL_EXTRAS, priceLocalBill, type LocalBillExtras, type LocalBillInputLine } from '../../offlineBill';
import { type CreateAttempt } from '../../../cloud/sync/online';
import { draftIdOf } from '../../invoiceDraft';
import { rowLineBase } from '../byAmount';
import { marginSchemeInput } from '../../margin';
import { isLandService } from '../details/estimate';
import { isFilled, type InvoiceForm, type InvoiceFormRow } from '../form';
import { payNowValid, takePayments, type PayNow } from './payNow';

export type SaveAction = 'review' | 'list' | 'eway' | 'whatsapp' | 'email' | 'stay';

export const NOT_HERE_BILL_TEXT = markText('This bill has not reached this computer, so it cannot be corrected without a connection.');
export const ONLY_DRAFT_TEXT = markText('Only a draft can be corrected. An issued bill is reversed with a credit note.');
export const CUSTOMER_NOT_HERE_TEXT = markText('This customer has not synced to this machine yet.');
export const ITEM_NOT_HERE_TEXT = markText('"{0}" has not synced to this machine yet.');
export const PAY_NOW_UNFIT_TEXT = markText('The money under "Paid now" does not fit this bill. Check the amounts, then save.');

export interface SaveRequest {
  action: SaveAction;
  online: boolean;
  form: InvoiceForm;
  draft: InvoiceDraft & Record<string, unknown>;
  /** The saved bill being changed, and whether it is issued. */
  editId?: string;
  issuedCorrection?: boolean;
  dontSend: boolean;
  payNow: PayNow;
  shopState: string | null;
  taxInvoice: boolean;
  inclusiveDefault: boolean;
  roundOn: boolean;
  godownId: string | null;
}

export interface SaveDeps {
  create(body: Record<string, unknown>, key: string): Promise<unknown>;
  update(id: string, changes: Record<string, unknown>): Promise<unknown>;
  skipMessages(id: string): Promise<unknown>;
  createLocal: typeof createLocalInvoice;
  pay: typeof takePayments;
  sync(): Promise<unknown>;
}

export const liveSaveDeps: SaveDeps = {
  create: (body, key) => postJson('/invoices', body, key),
  update: (id, changes) => updateInvoice(id, changes),
  skipMessages: (id) => postJson('/messaging/skip', { what: 'invoice', documentId: id }),
  createLocal: createLocalInvoice,
  pay: takePayments,
  sync: () => syncNow(),
};

const routeAfter = (action: SaveAction, id: string | null): Route => {
  if (!id || action === 'list') return { name: 'invoices' };
  if (action === 'stay') return { name: 'newInvoice', editId: id, then: 'saved' };
  return action === 'review' ? { name: 'invoice', id } : { name: 'invoice', id, then: action };
};

/** The fields of the draft the local bill keeps, under the names the sync sends them with. */
export function extrasOfDraft(d: InvoiceDraft & Record<string, unknown>, dontSend: boolean, evenTax: boolean): LocalBillExtras {
  const out: Record<string, unknown> = {};
  for (const k of LOCAL_BILL_EXTRAS) if (d[k] !== undefined && d[k] !== null) out[k] = d[k];
  // Under bond or LUT the charges are zero-rated with the goods.
  if (d.additionalCharges?.length) out.charges = d.exportType === 'WITHOUT_IGST_LUT' ? d.additionalCharges.map((c) => ({ ...c, gstRateBps: 0 })) : d.additionalCharges;
  if (dontSend) out.noAutoSend = true;
  out.evenTax = evenTax;
  return out as LocalBillExtras;
}

/** The local line of a row: its item's local id on a new bill, the row's item id on a correction. */
export function localLineOf(r: InvoiceFormRow, productLocalId: string | null, day: string, taxInvoice: boolean, inclusiveDefault: boolean,
  draftLine: Record<string, unknown>): LocalBillInputLine {
  const name = String(r.product?.name ?? r.service?.name ?? '');
  const base = r.product ? rowLineBase(r, day, taxInvoice, inclusiveDefault) : null;
  const servicePrice = r.priceOverride.trim() ? Number(draftLine.unitPricePaise ?? 0) : Number(r.service?.sellingPricePaise ?? 0);
  const l: LocalBillInputLine = {
    name, quantity: r.quantity.trim(),
    unitPricePaise: base?.unitPricePaise ?? (r.service ? servicePrice : 0),
    gstRateBps: base?.gstRateBps ?? (r.service && taxInvoice ? Number(r.service.defaultGstRateBps ?? 0) : 0),
    priceIncludesTax: Boolean(draftLine.priceIncludesTax),
    hsnCode: String(r.product?.hsnCode ?? r.service?.sacCode ?? '') || null,
  };
  if (r.service) l.serviceItemId = r.service.id; else l.productLocalId = productLocalId ?? r.product!.id;
  if (base?.cessRateBps) l.cessRateBps = base.cessRateBps;
  // Used goods on the margin and a promoter's construction keep part of their value out of the tax.
  const margin = base && taxInvoice ? marginSchemeInput({ ...base, qtyMillis: 0 }, r.tradeFields) : null;
  if (margin?.landDeduction) Object.assign(l, { gstRateBps: margin.gstRateBps, priceIncludesTax: false, landDeduction: true, landFixedPaise: margin.landFixedPaise });
  else if (isLandService(r, taxInvoice)) l.landDeduction = true;
  for (const k of ['discountPaise', 'discountBps', 'freeQuantity', 'unit', 'serialNumbers', 'refillDays', 'batchId', 'expiredOverrideReason',
    'schemeId', 'description', 'tradeFields'] as const) {
    if (draftLine[k] !== undefined) (l as unknown as Record<string, unknown>)[k] = draftLine[k];
  }
  return l;
}

async function localRowsOf(req: SaveRequest, correction: boolean): Promise<LocalBillInputLine[]> {
  const rows = req.form.rows.filter(isFilled);
  const day = req.form.invoiceDate;
  // An export under bond or LUT is zero-rated: the estimate carries no IGST.
  const taxed = req.taxInvoice && req.draft.exportType !== 'WITHOUT_IGST_LUT';
  const out: LocalBillInputLine[] = [];
  for (let i = 0; i < rows.length; i += 1) {
    const r = rows[i];
    let localId: string | null = null;
    if (r.product && !correction) {
      const found = await idsOf('products', r.product.id);
      if (!found.localId) throw new Error(translateWith(ITEM_NOT_HERE_TEXT, r.product.name));
      localId = found.localId;
    }
    out.push(localLineOf(r, localId, day, taxed, req.inclusiveDefault, req.draft.lines[i] as unknown as Record<string, unknown>));
  }
  return out;
}

/** The place of supply: the chosen state, else the customer's, else the shop's. */
function placeOf(form: InvoiceForm, draft: InvoiceDraft, shopState: string | null): string {
  const c = form.customer;
  const own = typeof c?.stateCode === 'string' && c.stateCode ? c.stateCode : typeof c?.gstin === 'string' && /^\d\d/.test(c.gstin) ? c.gstin.slice(0, 2) : '';
  return draft.placeOfSupplyStateCode || own || shopState || '';
}

async function saveOffline(req: SaveRequest, deps: SaveDeps, attempt: CreateAttempt | null): Promise<Route> {
  const place = placeOf(req.form, req.draft, req.shopState);
  const extras = extrasOfDraft(req.draft, req.dontSend && !req.editId, isIntraState(req.shopState, place, req.draft.supplyType));
  const tcs = typeof req.draft.tcsRateBps === 'number' ? { rateBps: req.draft.tcsRateBps, section: null, dayIso: new Date().toISOString() } : null;
  if (req.editId) {
    const { localId, row } = await idsOf('invoices', req.editId);
    if (!row || !localId) throw new Error(translate(NOT_HERE_BILL_TEXT));
    if (req.issuedCorrection || row.status !== 'DRAFT') throw new Error(translate(ONLY_DRAFT_TEXT));
    const priced = priceLocalBill(await localRowsOf(req, true), req.roundOn, extras, tcs);
    const { series: _s, ...change } = req.draft as Record<string, unknown>;
    await updateLocal('invoices', localId, { ...extras, ...priced, isEstimate: true }, change);
    return routeAfter('list', null);
  }
  const customer = req.form.customer!;
  const who = (await idsOf('contacts', customer.id)).row ?? (customer.serverId ? (await idsOf('contacts', String(customer.serverId))).row : undefined);
  if (!who) throw new Error(translate(CUSTOMER_NOT_HERE_TEXT));
  const lines = await localRowsOf(req, false);
  // A save that fell back from the cloud weighs the tenders again, against the bill as kept here.
  if (req.payNow.on && !payNowValid(req.payNow, priceLocalBill(lines, req.roundOn, extras, tcs).totalPaise)) throw new Error(translate(PAY_NOW_UNFIT_TEXT));
  const bill = await deps.createLocal({
    contactLocalId: (who as LocalRow).id, lines, placeOfSupply: place, roundOn: req.roundOn,
    godownId: req.godownId, extras, tcs, numbered: true, createAttempt: attempt,
  });
  await deps.pay(req.payNow, bill.id, null);
  deps.sync().catch(() => undefined);
  return routeAfter('list', null);
}

/**
 * Saves the bill and answers where the clerk goes next; a refusal is thrown as it came (its text
 * for the error line), a local check as an Error with its text.
 */
export async function saveBill(req: SaveRequest, deps: SaveDeps = liveSaveDeps): Promise<Route> {
  if (!req.online) return saveOffline(req, deps, null);
  if (req.editId) {
    try { await deps.update(req.editId, req.draft); } catch (e) {
      if (e instanceof OfflineError) return saveOffline(req, deps, null);
      throw e;
    }
    return routeAfter(req.action, req.editId);
  }
  const attempt: CreateAttempt = { key: newIdempotencyKey(), body: { series: 'INV', ...req.draft } };
  let id: string;
  try { id = draftIdOf(await deps.create(attempt.body, attempt.key)); } catch (e) {
    if (e instanceof OfflineError) return saveOffline(req, deps, attempt);
    throw e;
  }
  if (req.dontSend) await deps.skipMessages(id).catch(() => undefined);
  if (req.payNow.on) {
    await deps.pay(req.payNow, id, id);
    deps.sync().catch(() => undefined);
  }
  return routeAfter(req.action, id);
}

/** The bill's total as this computer works it out, for when the cloud's preview cannot be had. */
export function offlineTotalPaise(form: InvoiceForm, draft: InvoiceDraft | null, taxInvoice: boolean, inclusiveDefault: boolean, roundOn: boolean,
  shopState: string | null): number | null {
  if (!draft) return null;
  const evenTax = isIntraState(shopState, placeOf(form, draft, shopState), draft.supplyType);
  const rows = form.rows.filter(isFilled);
  const taxed = taxInvoice && draft.exportType !== 'WITHOUT_IGST_LUT';
  const inputs = rows.map((r, i) => {
    const l = localLineOf(r, null, form.invoiceDate, taxed, inclusiveDefault, draft.lines[i] as unknown as Record<string, unknown>);
    return { qtyMillis: parseQtyMillis(l.quantity) ?? 0, unitPricePaise: l.unitPricePaise, gstRateBps: l.gstRateBps, cessRateBps: l.cessRateBps ?? 0,
      discountBps: l.discountBps ?? 0, discountPaise: l.discountPaise ?? 0, priceIncludesTax: l.priceIncludesTax,
      ...(l.landDeduction ? { landDeduction: true, landFixedPaise: l.landFixedPaise ?? undefined } : {}) };
  });
  try {
    return priceBill(inputs, draft.additionalCharges ?? [], { bps: draft.billDiscountBps ?? 0, paise: draft.billDiscountPaise ?? 0 }, roundOn, null,
      evenTax, draft.reverseCharge === true).bill.totalPaise;
  } catch { return null; }
}
