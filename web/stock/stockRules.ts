// Rules of the stock tools, kept apart from the screens: quantity texts, the stock in / out check
// and body, count figures and reorder texts.
import { getLang, translate, translateWith, markText } from '../i18n/translate';
import { OfflineError } from '../cloud/errors';
import { byLang } from '../trades/langTriple';
import { EMPTY_PROFILE as NO_PROFILE, type TradeProfile } from '../trades/profileTypes';
import { stockOutReasonLabel, stockOutReasons } from '../trades/tradeProfile';

const QTY = /^\d+(\.\d{1,3})?$/;

/** Digits with up to 3 decimals and at least one digit 1-9. */
export function isQty(text: string | null | undefined): boolean {
  const t = String(text ?? '').trim();
  return QTY.test(t) && /[1-9]/.test(t);
}

/** 2.500 → 2.5, 3.0 → 3; a text without a point stays as it is. */
export function trimQtyText(text: string | null | undefined): string {
  const t = String(text ?? '');
  if (!t.includes('.')) return t;
  return t.replace(/0+$/, '').replace(/\.$/, '');
}

/** "+" before a positive figure, trailing zeros trimmed, nothing for zero. */
export function signedDiffText(text: string | null | undefined): string | null {
  if (text == null || text === '') return null;
  const t = trimQtyText(String(text));
  if (Number(t) === 0) return null;
  return t.startsWith('-') ? t : `+${t}`;
}

/** A month YYYY-MM as the last millisecond of that month in UTC. */
export function expiryMonthEnd(month: string): string | null {
  const m = /^(\d{4})-(\d{2})$/.exec(month.trim());
  if (!m) return null;
  const mon = Number(m[2]);
  if (mon < 1 || mon > 12) return null;
  return new Date(Date.UTC(Number(m[1]), mon, 1) - 1).toISOString();
}

export function stockErrorText(e: unknown): string {
  if (!(e instanceof OfflineError) && e instanceof Error && e.message) return e.message;
  return translate('That needs the internet, and Quorvel could not be reached. Nothing was changed.');
}

/** The shop's stock-out choices: its trade's own reasons, else the common seven. */
export function stockOutChoices(profile: TradeProfile): readonly string[] {
  return stockOutReasons(profile).map(([code]) => code);
}

/** A stock-out code's text in the current language: the trade's own list, then the full table; "Other" for a code in neither. */
export function reasonLabel(code: string, profile: TradeProfile = NO_PROFILE): string {
  const text = stockOutReasonLabel(profile, code);
  return text ? byLang(text, getLang()) : translate('Other');
}

// ---- stock in / out ----

export interface EntryProduct {
  id: string;
  serverId?: string | null;
  name: string;
  unit?: string | null;
  tracksBatches?: boolean;
  tracksSerials?: boolean;
  tradeFields?: Record<string, unknown> | null;
}

export interface EntryLine {
  product: EntryProduct;
  qty: string;
  batchNo: string;
  expMonth: string;
  serials: string[];
  batchId: string;
  mrp: string;
  ptr: string;
  pts: string;
}

export const newLine = (product: EntryProduct): EntryLine =>
  ({ product, qty: '1', batchNo: '', expMonth: '', serials: [], batchId: '', mrp: '', ptr: '', pts: '' });

const isLot = (p: EntryProduct) => p.tradeFields?.lotOnly === true;
const isAmount = (t: string) => /^\d+(\.\d{1,2})?$/.test(t.trim()) && Number(t) > 0;
const paise = (t: string) => Math.round(Number(t.trim()) * 100);

/** The first problem of an entry, in the order a person fixes them; null when it can be sent. */
export function entryProblem(dir: 'IN' | 'OUT', reason: string, lines: readonly EntryLine[]): string | null {
  if (lines.length === 0) return translate('Add the items first.');
  if (dir === 'OUT' && !reason) return translate('Choose why the stock is going out.');
  for (const l of lines) {
    const name = l.product.name;
    if (!isQty(l.qty)) return translateWith('Check the quantity of {0}.', name);
    if (dir === 'IN' && l.product.tracksBatches) {
      if (!l.batchNo.trim() || (!isLot(l.product) && !expiryMonthEnd(l.expMonth)))
        return translateWith('{0} needs its batch number and expiry (MM/YYYY).', name);
      if ([l.mrp, l.ptr, l.pts].some((t) => t.trim() !== '' && !isAmount(t))) return translateWith('Check the MRP, PTR and PTS of {0}.', name);
    }
    if (l.product.tracksSerials) {
      const whole = /^\d+$/.test(l.qty.trim()) ? Number(l.qty.trim()) : null;
      if (whole === null || l.serials.length !== whole) return translateWith('Choose the serial numbers for {0} — one for each piece.', name);
    }
  }
  return null;
}

export function entryBody(dir: 'IN' | 'OUT', reason: string, lines: readonly EntryLine[],
  opts: { godownId?: string | null; projectId?: string | null; notes?: string } = {}): Record<string, unknown> {
  const body: Record<string, unknown> = { direction: dir };
  if (dir === 'OUT') body.reason = reason;
  if (dir === 'OUT' && reason === 'ISSUED_SITE' && opts.projectId) body.contractProjectId = opts.projectId;
  if (opts.godownId) body.godownId = opts.godownId;
  if (opts.notes?.trim()) body.notes = opts.notes.trim();
  body.lines = lines.map((l) => {
    const out: Record<string, unknown> = { productId: l.product.serverId ?? l.product.id, quantity: l.qty.trim() };
    if (dir === 'IN' && l.product.tracksBatches) {
      out.batchNo = l.batchNo.trim();
      const exp = isLot(l.product) ? null : expiryMonthEnd(l.expMonth);
      if (exp) out.expDate = exp;
      if (isAmount(l.mrp)) out.mrpPaise = paise(l.mrp);
      if (isAmount(l.ptr)) out.ptrPaise = paise(l.ptr);
      if (isAmount(l.pts)) out.ptsPaise = paise(l.pts);
    }
    if (l.product.tracksSerials) out.serials = [...l.serials];
    if (dir === 'OUT' && l.product.tracksBatches && l.batchId) out.batchId = l.batchId;
    return out;
  });
  return body;
}

// ---- reorder ----

/** The days a supplier takes: 7 when empty or 0, kept between 1 and 180. */
export function supplierDays(text: string): number {
  const n = Number(text.replace(/\D/g, '') || '0');
  if (n === 0) return 7;
  return Math.min(180, Math.max(1, n));
}

const CURVE_PART = /^([A-Za-z0-9][A-Za-z0-9 .-]{0,15})\s*[:=]\s*(\d{1,3})$/;

/** True when a size curve cannot be read; an empty curve is fine (sizes split by sales). */
export function sizeCurveProblem(text: string): boolean {
  const parts = text.split(/[,;\n]/).map((p) => p.trim()).filter((p) => p !== '');
  if (parts.length === 0) return text.trim() !== '';
  const seen = new Set<string>();
  let some = false;
  for (const p of parts) {
    const m = CURVE_PART.exec(p);
    if (!m) return true;
    const size = m[1].trim().toUpperCase().replace(/\s+/g, ' ');
    if (seen.has(size)) return true;
    seen.add(size);
    if (Number(m[2]) > 0) some = true;
  }
  return !some;
}

// ---- transfers between godowns ----

export interface TransferLine { product: EntryProduct; qty: string }

/** The first problem of a transfer; null when it can be sent. */
export function transferProblem(from: string | null, to: string | null, lines: readonly TransferLine[]): string | null {
  if (lines.length === 0) return translate(markText('Add the items first.'));
  if (!from || !to || from === to) return translate(markText('Choose two different godowns.'));
  const bad = lines.find((l) => !isQty(l.qty.trim()));
  if (bad) return translateWith(markText('Check the quantity of {0}.'), bad.product.name);
  return null;
}

export function transferBody(from: string, to: string, lines: readonly TransferLine[], notes: string): Record<string, unknown> {
  const body: Record<string, unknown> = { fromGodownId: from, toGodownId: to };
  if (notes.trim()) body.notes = notes.trim();
  body.lines = lines.map((l) => ({ productId: l.product.serverId ?? l.product.id, quantity: l.qty.trim() }));
  return body;
}

// ---- reorder plan ----

export interface PlanItem { productId: string; name: string; supplier: { name: string } | null; onHand: string; avgDaily: string; packSize: string | null; packs: number | null; suggested: string }
export interface PlanSize { productId: string; name: string; size?: string | null; colour?: string | null; supplier: { name: string } | null; onHand: string; target?: string | null; suggested: string }
export interface PlanArticle { articleId: string; name: string; onHand: string; level: string | null; curveSource?: string | null; sizeCurve: string | null; suggested: string; sizes: PlanSize[] }

/** What can be ordered (items and article sizes with a supplier) and the names that have no supplier. */
export function splitReorder(items: readonly PlanItem[], articles: readonly PlanArticle[]) {
  const orderItems = items.filter((i) => i.supplier);
  const toOrder = articles.filter((a) => /[1-9]/.test(a.suggested) && a.sizes.some((s) => s.supplier));
  const noSupplier = [...items.filter((i) => !i.supplier).map((i) => i.name),
    ...articles.filter((a) => /[1-9]/.test(a.suggested) && !a.sizes.some((s) => s.supplier)).map((a) => a.name)];
  const lines = [...orderItems.map((i) => ({ productId: i.productId, suggested: i.suggested })),
    ...toOrder.flatMap((a) => a.sizes.filter((s) => s.supplier).map((s) => ({ productId: s.productId, suggested: s.suggested })))];
  return { orderItems, toOrder, noSupplier, lines };
}

/** The lines of the draft orders: ticked, with a quantity (edited, else suggested) above 0. */
export function draftLines(lines: ReadonlyArray<{ productId: string; suggested: string }>, off: ReadonlySet<string>, edited: Readonly<Record<string, string>>) {
  return lines.filter((l) => !off.has(l.productId)).map((l) => ({ productId: l.productId, quantity: (edited[l.productId] ?? trimQtyText(l.suggested)).trim() }))
    .filter((l) => isQty(l.quantity));
}
