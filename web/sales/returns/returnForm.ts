// What the return form may save, and the body it sends: only lines with a quantity above zero,
// a service line credited by an amount sends that amount, a partly returned serial line sends the
// pieces chosen.
import { parseQtyMillis } from '../../billing/helpers';
import { returnPicks, serialCountMismatches, type ReturnPick } from '../kit';
export { submissionFor, type Submission } from '../kit';
import { billedMillis, creditAmountPaise, creditAmountProblem, isServiceLine, overBilledNames, type BillLine } from './returnMath';

export type ReturnEntry = {
  reason: string;
  date: string;
  remark: string;
  /** Typed quantities, amounts, descriptions and chosen serial numbers, by bill line id. */
  typed: Readonly<Record<string, string>>;
  amounts: Readonly<Record<string, string>>;
  descs: Readonly<Record<string, string>>;
  serials: Readonly<Record<string, readonly string[]>>;
};

export type SavedLine = { originalInvoiceLineId: string; quantity?: string | null; lineTotalPaise?: number | null };

/** A line that carried serial numbers and is coming back in part. */
export function partlyReturnedSerial(line: BillLine, quantity: string): boolean {
  const q = parseQtyMillis(quantity);
  const billed = billedMillis(line);
  return Boolean(line.serialNumbers?.length) && q !== null && billed !== null && q < billed;
}

export type ReturnCheck = {
  picks: ReturnPick[];
  over: string[];
  bad: string[];
  serialWrong: string[];
  amountWrong: string[];
  canSave: boolean;
};

export function checkReturn(lines: readonly BillLine[], e: ReturnEntry, hasInvoice: boolean): ReturnCheck {
  const { picks, bad } = returnPicks(lines, e.typed);
  const byId = new Map(lines.map((l) => [l.id, l]));
  const partial = picks.filter((p) => partlyReturnedSerial(byId.get(p.id)!, p.quantity));
  const tracked = new Set(lines.filter((l) => l.serialNumbers?.length && l.productId).map((l) => l.productId!));
  const serialWrong = serialCountMismatches(partial, lines, tracked, e.serials);
  const amountWrong = lines.filter((l) => (e.amounts[l.id] ?? '').trim() !== '' && creditAmountProblem(e.amounts[l.id], l.lineTotalPaise ?? 0) !== null).map((l) => l.id);
  const over = overBilledNames(lines, e.typed);
  const canSave = hasInvoice && e.reason.trim() !== '' && picks.length > 0 && over.length === 0 && serialWrong.length === 0 && amountWrong.length === 0;
  return { picks, over, bad, serialWrong, amountWrong, canSave };
}

/** The body of a create or an update; saved lines are the note's own when editing one. */
export function returnBody(lines: readonly BillLine[], e: ReturnEntry, saved: readonly SavedLine[] = []): Record<string, unknown> {
  const byId = new Map(lines.map((l) => [l.id, l]));
  const before = new Map(saved.map((s) => [s.originalInvoiceLineId, s]));
  const out: Record<string, unknown>[] = [];
  for (const p of checkReturn(lines, e, true).picks) {
    const line = byId.get(p.id)!;
    const amountText = (e.amounts[p.id] ?? '').trim();
    const row: Record<string, unknown> = { originalInvoiceLineId: p.id };
    const kept = before.get(p.id);
    if (isServiceLine(line) && amountText) row.amountPaise = creditAmountPaise(amountText, line.lineTotalPaise ?? 0);
    else if (isServiceLine(line) && kept && kept.quantity === p.quantity && typeof kept.lineTotalPaise === 'number') row.amountPaise = kept.lineTotalPaise;
    else row.quantity = p.quantity;
    const desc = (e.descs[p.id] ?? '').trim();
    if (desc) row.description = desc;
    if (partlyReturnedSerial(line, p.quantity)) row.serialNumbers = [...(e.serials[p.id] ?? [])];
    out.push(row);
  }
  const body: Record<string, unknown> = { reason: e.reason.trim() };
  if (e.date) body.creditNoteDate = e.date;
  if (e.remark.trim()) body.notes = e.remark.trim();
  body.lines = out;
  return body;
}


export type MandiLineQty = { originalInvoiceLineId: string; quantity: string };

/** The produce lines of a grain-market bill that have a quantity, as the credit suggestion asks for them. */
export function mandiProduceAsk(lines: readonly BillLine[], typed: Readonly<Record<string, string>>): MandiLineQty[] {
  const produce = lines.filter((l) => !l.isCharge);
  return returnPicks(produce, typed).picks.map((p) => ({ originalInvoiceLineId: p.id, quantity: p.quantity }));
}

/**
 * The typed quantities with the cloud's suggestion written into the charge lines (commission,
 * market fee) the clerk did not type himself; a charge line the reply leaves out is cleared, and
 * with no reply (no produce typed) every untouched charge line is cleared.
 */
export function withMandiSuggestion(lines: readonly BillLine[], typed: Readonly<Record<string, string>>, own: ReadonlySet<string>,
  reply: readonly MandiLineQty[] | null): Record<string, string> {
  const out = { ...typed };
  const suggested = new Map((reply ?? []).map((r) => [r.originalInvoiceLineId, r.quantity]));
  for (const l of lines) {
    if (!l.isCharge || own.has(l.id)) continue;
    out[l.id] = suggested.get(l.id) ?? '';
  }
  return out;
}
