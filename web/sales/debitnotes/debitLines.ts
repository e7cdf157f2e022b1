// What a clerk types on a debit note, turned into the lines the cloud prices, and a saved note
// turned back into the form.
import { markText } from '../../i18n/translate';
import { isQuantity, toPaise } from '../../shell/format';

export const DEBIT_REASONS = [
  markText('Price revised upward'), markText('Rate billed short'), markText('Freight or packing charged later'),
] as const;

// The cloud taxes the extra at the bill line's rate on top of it, also on a line whose price included GST.
export const EXTRA_BEFORE_GST = markText('The extra per unit is before GST: the line\'s GST is added on top of it, even where the bill\'s rate includes GST.');
export const DEBIT_LINE_PROBLEM = markText('The extra per unit must be more than ₹0 (up to 2 decimals), and a quantity must be a positive number.');

/** What the form holds for one bill line. */
export interface DebitLineInput { extra: string; quantity: string; description: string }

export interface DebitLine {
  originalInvoiceLineId: string;
  additionalUnitPricePaise: number;
  quantity?: string;
  description?: string;
}

export interface SalesDebitNoteDoc {
  id: string;
  status: string;
  debitNoteNumber: string | null;
  debitNoteDate?: string | null;
  reason?: string | null;
  notes?: string | null;
  taxableAmountPaise?: number;
  totalTaxPaise?: number;
  totalPaise?: number;
  lines?: Array<{ originalInvoiceLineId: string; additionalUnitPricePaise: number; quantity?: string | null; quantityTyped?: boolean; description?: string | null }>;
  editLock?: { editable: boolean; reason: string | null } | null;
}

/** The lines to send, and the ids of the lines that cannot be sent; lines with no extra are left out. */
export function debitLinesFromInputs(inputs: Readonly<Record<string, DebitLineInput>>): { lines: DebitLine[]; invalid: string[] } {
  const lines: DebitLine[] = [];
  const invalid: string[] = [];
  for (const [id, input] of Object.entries(inputs)) {
    if (!input.extra.trim()) continue;
    const paise = toPaise(input.extra);
    const qty = input.quantity.trim();
    if (paise === null || paise <= 0 || (qty !== '' && !isQuantity(qty))) {
      invalid.push(id);
      continue;
    }
    const line: DebitLine = { originalInvoiceLineId: id, additionalUnitPricePaise: paise };
    if (qty) line.quantity = qty;
    const description = input.description.trim().slice(0, 500);
    if (description) line.description = description;
    lines.push(line);
  }
  return { lines, invalid };
}

export interface DebitForm { reason: string; date: string; notes: string; inputs: Record<string, DebitLineInput> }

/** The body of a save: a new note names its bill, a changed one does not. */
export function debitNoteBody(form: DebitForm, lines: DebitLine[], invoiceId: string | null): Record<string, unknown> {
  const body: Record<string, unknown> = { reason: form.reason.trim(), lines };
  if (form.date) body.debitNoteDate = form.date;
  if (form.notes.trim()) body.notes = form.notes.trim();
  if (invoiceId) body.originalInvoiceId = invoiceId;
  return body;
}

/** A saved note as the form shows it for editing. */
export function formOfNote(n: SalesDebitNoteDoc): DebitForm {
  const inputs: Record<string, DebitLineInput> = {};
  for (const l of n.lines ?? []) {
    inputs[l.originalInvoiceLineId] = {
      extra: (l.additionalUnitPricePaise / 100).toFixed(2),
      // The cloud fills in the billed quantity when none was typed; only a typed one comes back.
      quantity: l.quantityTyped === false ? '' : l.quantity ?? '',
      description: l.description ?? '',
    };
  }
  return { reason: n.reason ?? '', date: (n.debitNoteDate ?? '').slice(0, 10), notes: n.notes ?? '', inputs };
}
