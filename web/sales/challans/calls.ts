// The challan desk's cloud calls, through the endpoint catalogue.
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { getInvoice, updateInvoice } from '../../cloud/endpoints/invoices';
import type { Challan } from './challanRules';

const calls = documentCalls;

export const listChallans = (q: { page: number; limit: number; status?: string }) => calls.listDeliveryChallans(q);
export const getChallan = (id: string) => calls.getDeliveryChallan<Challan>(id);
export const saveChallan = (id: string | null, body: Record<string, unknown>) =>
  (id ? calls.updateDeliveryChallan<Challan>(id, body) : calls.createDeliveryChallan<Challan>(body));
/** The godown goes only when the shop has a choice; otherwise no body at all. */
export const dispatchChallan = (id: string, godownId: string | null) =>
  calls.dispatchDeliveryChallan(id, godownId ? { godownId } : undefined);
export const cancelChallan = (id: string, reason: string) => calls.cancelDeliveryChallan(id, { reason: reason.trim() });
export const receiveChallanBack = (id: string, note: string, lines?: ReadonlyArray<{ id: string; quantity: string }>) =>
  calls.receiveDeliveryChallanBack(id, { ...(note.trim() ? { note: note.trim() } : {}), ...(lines ? { lines } : {}) });
export const convertChallan = (id: string) => calls.convertDeliveryChallanToInvoice(id);

/** The bill a challan became: a draft the cloud made without lines gets the challan's goods first. */
export async function readyInvoice(invoiceId: string, c: Challan): Promise<void> {
  const inv = await getInvoice(invoiceId);
  const lines = Array.isArray(inv.lines) ? inv.lines : [];
  if (inv.status !== 'DRAFT' || lines.length > 0) return;
  await updateInvoice(invoiceId, { lines: c.lines.map((l) => ({ productId: l.productId, quantity: String(l.quantity) })) });
}
