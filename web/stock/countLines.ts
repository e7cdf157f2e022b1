// A stock count's lines as the sheet shows them, and the figures typed on the shelf that wait in
// the local database until the count takes them.
import { COUNT_FIGURES, localDb } from '../cloud/localdb';
import { sizeRank } from '../items/sizes';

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

// Figures from before they were kept in the local database waited under these browser keys.
const OLD_PREFIX = 'vq.w5f.count.';

interface FiguresRow { id: string; figures: Waiting }

const isWaiting = (v: unknown): v is Waiting => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** Moves figures still waiting under the old browser keys into the local database, then drops the
 *  keys; figures already in the database win over the old ones. */
async function carryOver(): Promise<void> {
  const found: Array<[string, Waiting]> = [];
  try {
    for (let i = 0; i < localStorage.length; i += 1) {
      const k = localStorage.key(i);
      if (k === null || !k.startsWith(OLD_PREFIX) || k.length === OLD_PREFIX.length) continue;
      let v: unknown = null;
      try { v = JSON.parse(localStorage.getItem(k) ?? 'null'); } catch { /* unreadable: dropped */ }
      found.push([k, isWaiting(v) ? v : {}]);
    }
  } catch {
    return;
  }
  if (found.length === 0) return;
  const db = await localDb();
  const tx = db.transaction(COUNT_FIGURES, 'readwrite');
  for (const [k, old] of found) {
    const id = k.slice(OLD_PREFIX.length);
    const row = (await tx.store.get(id)) as FiguresRow | undefined;
    const figures = { ...old, ...(row?.figures ?? {}) };
    if (Object.keys(figures).length > 0) await tx.store.put({ id, figures } satisfies FiguresRow);
  }
  await tx.done;
  for (const [k] of found) {
    try { localStorage.removeItem(k); } catch { /* blocked: carried again next time, harmlessly */ }
  }
}

// One write after another, so the last figures typed are the ones kept.
let writes: Promise<void> = Promise.resolve();

/** The figures typed on count `id` that the count has not taken yet. */
export async function readWaiting(id: string): Promise<Waiting> {
  await writes;
  await carryOver();
  const row = (await (await localDb()).get(COUNT_FIGURES, id)) as FiguresRow | undefined;
  return row && isWaiting(row.figures) ? { ...row.figures } : {};
}

export function writeWaiting(id: string, w: Waiting): Promise<void> {
  const figures = { ...w };
  const next = writes.then(async () => {
    const db = await localDb();
    if (Object.keys(figures).length === 0) await db.delete(COUNT_FIGURES, id);
    else await db.put(COUNT_FIGURES, { id, figures } satisfies FiguresRow);
  });
  writes = next.catch(() => { /* a closed database: the figures stay on screen */ });
  return next;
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

export interface SizeGridRow { colour: string; cells: Array<CountLine | null> }
export interface SizeGrid { articleId: string; title: string; sizes: string[]; rows: SizeGridRow[] }

const sizeOf = (l: CountLine) => (l.variantSize ?? '').trim();
const colourOf = (l: CountLine) => (l.variantColour ?? '').trim();

/** Lines of sized or coloured items gathered per main item into a size × colour grid; the rest stay plain. */
export function sizeGrids(lines: readonly CountLine[]): { blocks: SizeGrid[]; plain: CountLine[] } {
  const groups = new Map<string, CountLine[]>();
  const plain: CountLine[] = [];
  for (const l of lines) {
    if (l.parentProductId && (sizeOf(l) || colourOf(l))) groups.set(l.parentProductId, [...(groups.get(l.parentProductId) ?? []), l]);
    else plain.push(l);
  }
  const blocks = [...groups].map(([articleId, own]): SizeGrid => {
    const sizes = [...new Set(own.map(sizeOf))].sort((a, b) => {
      const x = sizeRank(a);
      const y = sizeRank(b);
      return x.group - y.group || x.rank - y.rank || (x.text < y.text ? -1 : x.text > y.text ? 1 : 0);
    });
    const colours = [...new Set(own.map(colourOf))];
    return {
      articleId, title: own[0]!.parentName || own[0]!.name, sizes,
      rows: colours.map((colour) => ({ colour, cells: sizes.map((s) => own.find((l) => sizeOf(l) === s && colourOf(l) === colour) ?? null) })),
    };
  });
  blocks.sort((a, b) => a.title.localeCompare(b.title));
  return { blocks, plain };
}
