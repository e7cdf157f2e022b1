// What the interface does with the cloud's line-by-line draft of a scanned bill: rows the purchase
// form can take, the short questions, the checks, the supplier match and the expense prefill. The
// reader fills forms and the user saves; a value the user typed is never replaced by a suggestion.
import { percentTrimmed } from '../../trades/desk/amounts';

export type MatchConfidence = 'high' | 'medium' | 'low';
export interface ScanLine {
  description?: string | null; hsnCode?: string | null; quantity?: number | string | null; unit?: string | null;
  packQty?: number | string | null; packUnit?: string | null; unitCostPaise?: number | null; discountPaise?: number | null;
  gstRateBps?: number | null; lineTotalPaise?: number | null; matchedProductId?: string | null;
  matchConfidence?: MatchConfidence | null; needsReview?: string[] | null;
}
export interface ScanDraft {
  version?: number; documentKind?: string | null; relevance?: string | null;
  supplier?: { name?: string | null; gstin?: string | null; address?: string | null; stateCode?: string | null; phone?: string | null } | null;
  invoiceNumber?: string | null; invoiceDate?: string | null; dueDate?: string | null; notes?: string | null;
  totals?: { taxablePaise?: number | null; totalPaise?: number | null } | null; pages?: number | null;
  lines?: ScanLine[] | null; questions?: Array<{ code?: string; lineIndex?: number | null }> | null;
  checks?: Array<{ code?: string; message?: string }> | null;
}
export interface ScanRecord {
  id: string; sourceName?: string; provider?: string; createdAt?: string; draft?: Record<string, unknown> | null;
  draftV2?: ScanDraft | null; fieldNotes?: { corrections?: string[]; missingFields?: string[]; scannedHsnCode?: string | null } | null;
  failureReason?: string | null;
}

export type ReviewField = 'description' | 'hsnCode' | 'quantity' | 'unitCost' | 'discount' | 'gstRate' | 'item' | 'packQty';
export const REVIEW_LABELS: Readonly<Record<ReviewField, string>> = {
  description: 'Description', hsnCode: 'HSN/SAC', quantity: 'Quantity', unitCost: 'Unit cost (₹)', discount: 'Discount',
  gstRate: 'GST %', item: 'Item', packQty: 'Pieces in a pack',
};
const CLOUD_FIELDS: ReadonlyArray<[ReviewField, string[]]> = [
  ['description', ['description', 'name', 'item', 'itemname', 'productname']],
  ['hsnCode', ['hsn', 'hsncode', 'sac']],
  ['quantity', ['quantity', 'qty']],
  ['unitCost', ['unitcost', 'unitcostpaise', 'rate', 'unitprice', 'price']],
  ['discount', ['discount', 'discountpaise']],
  ['gstRate', ['gst', 'gstrate', 'gstratebps', 'tax', 'taxrate']],
  ['item', ['match', 'matchedproductid', 'product', 'productid', 'matchconfidence']],
  ['packQty', ['packqty', 'pack', 'packsize']],
];
export function reviewFieldOf(cloudName: string): ReviewField | null {
  const n = String(cloudName ?? '').toLowerCase().replace(/[^a-z]/g, '');
  return CLOUD_FIELDS.find(([, names]) => names.includes(n))?.[0] ?? null;
}

export function scanDraftKind(scan: Pick<ScanRecord, 'draft' | 'draftV2'>): 'v2' | 'v1' | 'none' {
  if (scan.draftV2 && scan.draftV2.version === 2 && Array.isArray(scan.draftV2.lines)) return 'v2';
  return scan.draft ? 'v1' : 'none';
}

export interface ScanRow {
  description: string; hsnCode: string; quantity: string; unit: string; packQty: string; packUnit: string;
  unitCost: string; discount: string; gstRate: string; productId: string | null; confidence?: MatchConfidence;
  review: ReviewField[]; notes: string[]; discountPaise: number | null; lineTotalPaise: number | null;
}

const text = (v: unknown) => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const known = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** A number without trailing decimal zeros: 12.500 → 12.5. */
export function quantityText(v: unknown): string {
  const t = text(v);
  if (!/^-?\d+(\.\d+)?$/.test(t)) return t;
  return t.includes('.') ? t.replace(/0+$/, '').replace(/\.$/, '') : t;
}

/** Rupees, with two-digit paise only when there are some: 12300 → 123, 12345 → 123.45. */
export function rupeeText(paise: number | null | undefined): string {
  if (!known(paise)) return '';
  const p = Math.round(paise);
  const sign = p < 0 ? '-' : '';
  const a = Math.abs(p);
  const rest = a % 100;
  return `${sign}${Math.floor(a / 100)}${rest ? `.${String(rest).padStart(2, '0')}` : ''}`;
}

export function scanRows(draft: ScanDraft): ScanRow[] {
  return (draft.lines ?? []).map((l) => {
    const review = new Set<ReviewField>();
    const notes: string[] = [];
    for (const n of l.needsReview ?? []) { const f = reviewFieldOf(n); if (f) review.add(f); else if (text(n)) notes.push(text(n)); }
    const row: ScanRow = {
      description: text(l.description), hsnCode: text(l.hsnCode).replace(/\D/g, ''), quantity: quantityText(l.quantity),
      unit: text(l.unit), packQty: quantityText(l.packQty), packUnit: '', unitCost: rupeeText(l.unitCostPaise),
      discount: known(l.discountPaise) && l.discountPaise !== 0 ? rupeeText(l.discountPaise) : '',
      gstRate: known(l.gstRateBps) ? percentTrimmed(l.gstRateBps) : '', productId: text(l.matchedProductId) || null,
      review: [], notes, discountPaise: known(l.discountPaise) ? l.discountPaise : null,
      lineTotalPaise: known(l.lineTotalPaise) ? l.lineTotalPaise : null,
    };
    row.packUnit = row.packQty ? text(l.packUnit) : '';
    if (row.productId && l.matchConfidence) row.confidence = l.matchConfidence;
    if (!row.description) review.add('description');
    if (!row.quantity) review.add('quantity');
    if (!known(l.unitCostPaise)) review.add('unitCost');
    if (!row.hsnCode) review.add('hsnCode');
    if (!known(l.gstRateBps)) review.add('gstRate');
    if (known(l.discountPaise) && l.discountPaise > 0) review.add('discount');
    if (row.productId && l.matchConfidence === 'low') review.add('item');
    row.review = CLOUD_FIELDS.map(([f]) => f).filter((f) => review.has(f));
    return row;
  });
}
export const rowNeedsCheck = (r: ScanRow) => r.review.length > 0 || r.notes.length > 0;

const dateOf = (v: unknown) => (/^\d{4}-\d{2}-\d{2}/.test(text(v)) ? text(v).slice(0, 10) : '');
export function scanHeader(d: ScanDraft) {
  const s = d.supplier ?? {};
  return {
    supplierName: text(s.name), supplierGstin: text(s.gstin).toUpperCase(), supplierAddress: text(s.address),
    supplierStateCode: text(s.stateCode), supplierPhone: text(s.phone), billNumber: text(d.invoiceNumber),
    billDate: dateOf(d.invoiceDate), dueDate: dateOf(d.dueDate), notes: text(d.notes),
  };
}

// ---- questions ---------------------------------------------------------------------------------

export type QuestionCode = 'WHAT_IS_THIS' | 'PACK_SIZE' | 'WHICH_SUPPLIER' | 'BILL_DATE';
const QUESTION_ORDER: readonly QuestionCode[] = ['WHAT_IS_THIS', 'PACK_SIZE', 'WHICH_SUPPLIER', 'BILL_DATE'];
export interface ScanQuestion { code: QuestionCode; lineIndex?: number }
export interface ScanAnswers { what?: 'goods' | 'expense' | 'skip'; pack: Record<number, string | null> }

export function scanQuestions(d: ScanDraft): ScanQuestion[] {
  const lines = d.lines ?? [];
  const out: ScanQuestion[] = d.relevance === 'UNCLEAR' ? [{ code: 'WHAT_IS_THIS' }] : [];
  for (const q of d.questions ?? []) {
    const code = q?.code as QuestionCode;
    if (!QUESTION_ORDER.includes(code)) continue;
    if (code === 'PACK_SIZE') {
      const i = q.lineIndex;
      if (!(typeof i === 'number' && Number.isInteger(i) && i >= 0 && i < lines.length)) continue;
      out.push({ code, lineIndex: i });
    } else out.push({ code });
  }
  const seen = new Set<string>();
  return out.filter((q) => { const k = `${q.code}/${q.lineIndex ?? ''}`; if (seen.has(k)) return false; seen.add(k); return true; })
    .sort((a, b) => QUESTION_ORDER.indexOf(a.code) - QUESTION_ORDER.indexOf(b.code) || (a.lineIndex ?? 0) - (b.lineIndex ?? 0));
}

export function nextQuestion(d: ScanDraft, a: ScanAnswers): ScanQuestion | null {
  const qs = scanQuestions(d);
  if (qs.some((q) => q.code === 'WHAT_IS_THIS') && !a.what) return { code: 'WHAT_IS_THIS' };
  if (a.what === 'expense' || a.what === 'skip') return null;
  return qs.find((q) => q.code === 'PACK_SIZE' && !(q.lineIndex! in a.pack)) ?? null;
}

export function applyAnswers(d: ScanDraft, a: ScanAnswers): ScanDraft {
  const lines = (d.lines ?? []).map((l, i) => {
    const ans = a.pack[i];
    if (typeof ans !== 'string') return l;
    return { ...l, packQty: ans, packUnit: text(l.packUnit) || 'PCS', needsReview: (l.needsReview ?? []).filter((n) => reviewFieldOf(n) !== 'packQty') };
  });
  const questions = (d.questions ?? []).filter((q) => !(q?.code === 'PACK_SIZE' && typeof q.lineIndex === 'number' && q.lineIndex in a.pack)
    && !(q?.code === 'WHAT_IS_THIS' && a.what));
  const relevance = a.what === 'goods' || a.what === 'expense' ? 'BUSINESS' : d.relevance;
  return { ...d, lines, questions, relevance };
}

export type ScanDestination = 'purchaseBill' | 'expense' | 'ask' | 'close';
export function scanDestination(d: ScanDraft, what?: ScanAnswers['what']): ScanDestination {
  if (what === 'skip') return 'close';
  if (what === 'goods') return 'purchaseBill';
  if (what === 'expense') return 'expense';
  return d.documentKind === 'PURCHASE_BILL' ? 'purchaseBill' : d.documentKind === 'EXPENSE_RECEIPT' ? 'expense' : 'ask';
}

export function openHeaderQuestions(d: ScanDraft): { supplier: boolean; billDate: boolean } {
  const qs = scanQuestions(d);
  return { supplier: qs.some((q) => q.code === 'WHICH_SUPPLIER'), billDate: qs.some((q) => q.code === 'BILL_DATE') };
}

// ---- checks ------------------------------------------------------------------------------------

export interface ScanCheck { code: string; message: string; rows: number[] }
export function scanChecks(d: ScanDraft, leaveOutSums = false): ScanCheck[] {
  const seen = new Set<string>();
  const out: ScanCheck[] = [];
  for (const c of d.checks ?? []) {
    const code = text(c?.code), message = text(c?.message);
    if (!message || (leaveOutSums && code === 'ROWS_DONT_ADD_UP')) continue;
    const k = `${code}\n${message}`;
    if (seen.has(k)) continue;
    seen.add(k);
    const m = /^Rows?\s+([^:]*):/i.exec(message);
    const rows = m ? (m[1].match(/\d+/g) ?? []).map(Number) : [];
    out.push({ code, message, rows });
  }
  return out;
}

// ---- supplier, totals, packs -------------------------------------------------------------------

export interface SupplierContact { id: string; name?: string | null; displayName?: string | null; gstin?: string | null }
const normName = (s: unknown) => text(s).toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim();
export function findSupplier<C extends SupplierContact>(contacts: readonly C[], bill: { name?: string | null; gstin?: string | null }):
  { contact: C; by: 'gstin' | 'name' } | null {
  const gstin = text(bill.gstin).toUpperCase();
  if (gstin) { const c = contacts.find((k) => text(k.gstin).toUpperCase() === gstin); if (c) return { contact: c, by: 'gstin' }; }
  const name = normName(bill.name);
  if (!name) return null;
  const hits = contacts.filter((k) => normName(k.displayName ?? k.name) === name);
  return hits.length === 1 ? { contact: hits[0], by: 'name' } : null;
}

export function compareRupees(a: number | null | undefined, b: number | null | undefined): 'unknown' | 'same' | 'differs' {
  if (!known(a) || !known(b)) return 'unknown';
  const r = (p: number) => Math.floor(p / 100 + 0.5);
  return r(a) === r(b) ? 'same' : 'differs';
}

/** 1 to 6 digits with up to 3 decimals, above 0. */
export function parsePackQty(t: unknown): number | null {
  const s = text(t);
  if (!/^\d{1,6}(\.\d{1,3})?$/.test(s)) return null;
  const n = Number(s);
  return n > 0 ? n : null;
}

export function packConversion(row: Pick<ScanRow, 'unit' | 'packQty' | 'packUnit'>): { unit: string; factor: number; baseUnit: string } | null {
  const unit = text(row.unit).toUpperCase().slice(0, 10);
  const factor = parsePackQty(row.packQty);
  if (!unit || factor === null) return null;
  return { unit, factor, baseUnit: text(row.packUnit).toUpperCase().slice(0, 10) || 'PCS' };
}

export type PackWord = 'box' | 'carton' | 'case' | 'strip' | 'dozen' | 'pack';
const PACK_WORDS: ReadonlyArray<[PackWord, string[]]> = [
  ['box', ['box', 'boxes', 'bx']], ['carton', ['ctn', 'carton', 'cartons']], ['case', ['case', 'cases', 'cs']],
  ['strip', ['strip', 'strips']], ['dozen', ['doz', 'dozen', 'dz']],
];
export function packWord(unit: unknown): PackWord {
  const u = text(unit).toLowerCase().replace(/\.$/, '');
  return PACK_WORDS.find(([, names]) => names.includes(u))?.[0] ?? 'pack';
}

export interface ExpensePrefill { party: string; date: string; amountPaise: number | null; gstRateBps: number | null; amountIsPrintedTotal: boolean }
export function expensePrefill(d: ScanDraft): ExpensePrefill {
  const taxable = d.totals?.taxablePaise, total = d.totals?.totalPaise;
  const rates = new Set((d.lines ?? []).map((l) => l.gstRateBps).filter(known));
  return {
    party: text(d.supplier?.name), date: dateOf(d.invoiceDate),
    amountPaise: known(taxable) ? taxable : known(total) ? total : null,
    gstRateBps: rates.size === 1 ? [...rates][0] : null,
    amountIsPrintedTotal: !known(taxable) && known(total),
  };
}

/** The form takes a suggestion where its value is empty or still the one it took last time. */
export function applyAutofill<K extends string>(form: Readonly<Record<K, string>>, suggestions: Partial<Record<K, string | null | undefined>>,
  filled: Partial<Record<K, string>> = {}): { changes: Partial<Record<K, string>>; filled: Partial<Record<K, string>> } {
  const changes: Partial<Record<K, string>> = {};
  const took: Partial<Record<K, string>> = {};
  for (const k of Object.keys(suggestions) as K[]) {
    const s = suggestions[k];
    if (s == null) continue;
    const now = text(form[k]);
    if (now === '' || (filled[k] !== undefined && now === text(filled[k]))) {
      changes[k] = s;
      if (s !== '') took[k] = s;
    }
  }
  return { changes, filled: took };
}
