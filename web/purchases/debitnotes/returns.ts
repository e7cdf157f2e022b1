// Goods going back on a purchase bill: what each line still has to return (what was billed, less
// the notes already made on it), the typed quantities that go past that, and the drafts made one
// line at a time.
import { parseQtyMillis, qtyText } from '../../billing/helpers';
import { markText, translateWith } from '../../i18n/translate';
import type { ReturnPick } from '../../sales/kit/returns';

export interface BillLine {
  id: string; lineNumber?: number | null; description?: string | null; hsnCode?: string | null; quantity?: string | null;
  unit?: string | null; unitFactor?: string | null; unitCostPaise?: number | null; gstRateBps?: number | null; productId?: string | null;
  /** Already sent back on earlier notes, when the cloud counts it on the line. */
  returnedQuantity?: string | number | null;
}

export interface DebitNote {
  id: string; debitNoteNumber?: string | null; status: string; debitNoteDate?: string | null; reason?: string | null;
  vendorName?: string | null; originalPurchaseBillId?: string | null; taxableAmountPaise?: number | null; totalTaxPaise?: number | null;
  totalPaise?: number | null; requiresReview?: boolean | null;
  purchaseBillLineId?: string | null; quantity?: string | number | null;
}

export const NOTE_STATUSES = ['ALL', 'DRAFT', 'ISSUED', 'CANCELLED'] as const;
export type NoteStatus = (typeof NOTE_STATUSES)[number];
export const NOTE_STATUS_LABELS: Readonly<Record<NoteStatus, string>> = {
  ALL: markText('All'), DRAFT: markText('Drafts'), ISSUED: markText('Issued'), CANCELLED: markText('Cancelled'),
};

export const OTHER_REASON = '__other__';
export const MIN_REASON = 3;
export const MAX_OTHER_REASON = 120;

const millis = (q: unknown): number => (q === null || q === undefined || q === '' ? 0 : parseQtyMillis(String(q)) ?? 0);

/**
 * Thousandths each line can still send back: what it billed less the larger of the cloud's count on
 * the line (issued notes) and the notes on this bill not cancelled (drafts hold their quantity too).
 */
export function leftToReturn(lines: readonly BillLine[], notes: readonly DebitNote[]): Map<string, number> {
  const fromNotes = new Map<string, number>();
  for (const n of notes) {
    if (n.status === 'CANCELLED' || !n.purchaseBillLineId) continue;
    fromNotes.set(n.purchaseBillLineId, (fromNotes.get(n.purchaseBillLineId) ?? 0) + millis(n.quantity));
  }
  return new Map(lines.map((l) => {
    const back = Math.max(millis(l.returnedQuantity), fromNotes.get(l.id) ?? 0);
    return [l.id, Math.max(0, millis(l.quantity) - back)];
  }));
}

/** The picks that ask for more than their line still has, each with the text that says so. */
export function overReturns(picks: readonly ReturnPick[], lines: readonly BillLine[], left: ReadonlyMap<string, number>): Map<string, string> {
  const out = new Map<string, string>();
  const byId = new Map(lines.map((l) => [l.id, l]));
  for (const p of picks) {
    const can = left.get(p.id) ?? 0;
    if (millis(p.quantity) <= can) continue;
    const l = byId.get(p.id);
    const name = l?.description || translateWith('Item {0}', l?.lineNumber ?? '');
    out.set(p.id, can === 0
      ? translateWith('Nothing of {0} is left to go back on this bill.', name)
      : translateWith('Only {0} of {1} can go back on this bill.', [qtyText(can), l?.unit].filter(Boolean).join(' '), name));
  }
  return out;
}

export interface NoteBody {
  originalPurchaseBillId: string; purchaseBillLineId: string; quantity: string; reason: string; debitNoteDate?: string; serialNumbers?: string[];
}

export function noteBody(billId: string, pick: ReturnPick, reason: string, date: string, serials: readonly string[] | undefined): NoteBody {
  const body: NoteBody = { originalPurchaseBillId: billId, purchaseBillLineId: pick.id, quantity: pick.quantity, reason: reason.trim() };
  if (date) body.debitNoteDate = date;
  if (serials && serials.length) body.serialNumbers = [...serials];
  return body;
}

/**
 * Sends the picks one after another in line order. Stops at the first failure; the lines already
 * made are reported so the screen clears them and a second press sends only the rest.
 */
export async function makeDrafts(picks: readonly ReturnPick[], post: (pick: ReturnPick) => Promise<DebitNote>,
  onMade: (pick: ReturnPick, note: DebitNote) => void): Promise<{ made: number; error: unknown | null }> {
  let made = 0;
  for (const p of picks) {
    try {
      onMade(p, await post(p));
      made += 1;
    } catch (e) {
      return { made, error: e };
    }
  }
  return { made, error: null };
}

/** The error line of a run that stopped: the cloud's message, with the count when some were made. */
export function draftsErrorText(made: number, picked: number, message: string): string {
  return made === 0 ? message : translateWith('{0} of {1} drafts made. {2}', made, picked, message);
}
