// The supplier debit-note calls the desk makes, over the endpoint catalogue.
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { itemsOf } from '../../cloud/endpoints/request';
import type { BillLine, DebitNote, NoteBody, NoteStatus } from './returns';

const notesOf = (r: unknown): DebitNote[] => {
  const list = (r as { debitNotes?: unknown } | null)?.debitNotes;
  return Array.isArray(list) ? (list as DebitNote[]) : itemsOf<DebitNote>(r);
};

export const listNotes = async (status: NoteStatus) => notesOf(await documentCalls.listDebitNotes(status === 'ALL' ? {} : { status }));
export const listBillNotes = async (billId: string) => notesOf(await documentCalls.listPurchaseBillDebitNotes({ purchaseBillId: billId }));
export const createNote = (body: NoteBody, key: string) => documentCalls.createDebitNote<DebitNote>(body, { key });
export const issueNote = (id: string) => documentCalls.issueDebitNote<DebitNote>(id, {});
export const cancelNote = (id: string) => documentCalls.cancelDebitNote(id, {});

export interface BillChoice { id: string; billNumber?: string | null; vendorName?: string | null; totalPaise?: number | null; stage?: string | null }
export interface BillWithLines extends BillChoice { lines?: BillLine[] }

export async function listBillChoices(): Promise<BillChoice[]> {
  return itemsOf<BillChoice>(await documentCalls.listPurchasesBills({ page: 1, limit: 20 })).filter((b) => b.stage !== 'DRAFT');
}
export const getBill = (id: string) => documentCalls.getPurchasesBill<BillWithLines>(id);
