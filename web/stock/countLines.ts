// A stock count's lines as the sheet shows them, and the figures typed on the shelf that wait in
// this browser until the count takes them.
export interface CountLine {
  productId: string;
  batchId?: string | null;
  name: string;
  sku?: string | null;
  barcode?: string | null;
  unit?: string | null;
  parentProductId?: string | null;
  parentName?: string | null;
  variantSize?: string | null;
  variantColour?: string | null;
  batchNo?: string | null;
  expDate?: string | null;
  batches?: Array<{ batchId: string; batchNo?: string | null; expDate?: string | null }>;
  countedQty: string | null;
  countedAt?: string | null;
  systemQty?: string | null;
  systemQtyAtCount?: string | null;
  difference?: string | null;
  differenceValuePaise?: number | null;
  postedDelta?: string | null;
}

export type Waiting = Record<string, string | null>;

export const countKey = (l: { productId: string; batchId?: string | null }): string =>
  l.batchId ? `${l.productId}|${l.batchId}` : l.productId;

const storeKey = (id: string) => `vq.w5f.count.${id}`;

export function readWaiting(id: string): Waiting {
  try {
    const v = JSON.parse(localStorage.getItem(storeKey(id)) ?? '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Waiting) : {};
  } catch {
    return {};
  }
}

export function writeWaiting(id: string, w: Waiting): void {
  try {
    if (Object.keys(w).length === 0) localStorage.removeItem(storeKey(id));
    else localStorage.setItem(storeKey(id), JSON.stringify(w));
  } catch { /* a full or closed storage: the figures stay on screen */ }
}

/** Only digits with at most one point and 3 decimals get into a count box. */
export const isCountInput = (t: string): boolean => /^\d*(\.\d{0,3})?$/.test(t);

export function overlay(lines: readonly CountLine[], w: Waiting): CountLine[] {
  return lines.map((l) => {
    const k = countKey(l);
    return Object.hasOwn(w, k) ? { ...l, countedQty: w[k] } : l;
  });
}

const byExpiry = (a: CountLine, b: CountLine) =>
  String(a.expDate ?? '').localeCompare(String(b.expDate ?? '')) || String(a.batchNo ?? '').localeCompare(String(b.batchNo ?? ''));

/** An uncounted item line with batches becomes one line per batch; a counted one stays, followed by its batch lines. */
export function expandBatchLines(lines: readonly CountLine[]): CountLine[] {
  const batchLines = new Map<string, CountLine[]>();
  for (const l of lines) if (l.batchId) batchLines.set(l.productId, [...(batchLines.get(l.productId) ?? []), l]);
  const out: CountLine[] = [];
  const placed = new Set<string>();
  for (const l of lines) {
    if (l.batchId) continue;
    placed.add(l.productId);
    const own = batchLines.get(l.productId) ?? [];
    const batches = l.batches ?? [];
    if ((l.countedQty != null && l.countedQty !== '') || (own.length === 0 && batches.length === 0)) {
      out.push(l, ...own);
      continue;
    }
    const have = new Set(own.map((b) => b.batchId));
    const added = batches.filter((b) => !have.has(b.batchId)).map((b): CountLine => ({
      ...l, batchId: b.batchId, batchNo: b.batchNo ?? null, expDate: b.expDate ?? null, batches: [],
      countedQty: null, countedAt: null, systemQty: null, systemQtyAtCount: null, difference: null, differenceValuePaise: null,
    }));
    out.push(...[...own, ...added].sort(byExpiry));
  }
  for (const [pid, own] of batchLines) if (!placed.has(pid)) out.push(...own);
  return out;
}

export function filterLines(lines: readonly CountLine[], text: string): CountLine[] {
  const t = text.trim().toLowerCase();
  if (!t) return [...lines];
  return lines.filter((l) => l.name.toLowerCase().includes(t) || (l.sku ?? '').toLowerCase() === t);
}

/** The line a scanned code counts: by barcode, then SKU. */
export function lineByCode(lines: readonly CountLine[], code: string): CountLine | undefined {
  const c = code.trim().toUpperCase();
  return lines.find((l) => (l.barcode ?? '').toUpperCase() === c) ?? lines.find((l) => (l.sku ?? '').toUpperCase() === c);
}
