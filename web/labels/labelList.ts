// The shop's label list turned into labels to print, and the print in blocks: the label printer
// takes at most 500 labels a send, and an entry counts as printed only once all its labels left.
import { MAX_COPIES, labelCopies, type PrintLabel } from './labelBytes';

export interface LabelListEntry {
  id: string;
  name: string;
  barcode?: string | null;
  sku?: string | null;
  qty: number;
  sellingPricePaise?: number | null;
}

export interface LabelListItems {
  items: PrintLabel[];
  /** The entry ids of the items, in the same order. */
  ids: string[];
  /** Names of the entries left out: no barcode or SKU, or fewer than one label. */
  noCode: string[];
}

const trimmed = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

export function entryCode(entry: Pick<LabelListEntry, 'barcode' | 'sku'>): string {
  return trimmed(entry.barcode) || trimmed(entry.sku);
}

export function labelListItems(entries: readonly LabelListEntry[], money: (paise: number) => string): LabelListItems {
  const out: LabelListItems = { items: [], ids: [], noCode: [] };
  for (const e of entries) {
    const code = entryCode(e);
    const qty = typeof e.qty === 'number' && Number.isFinite(e.qty) ? Math.trunc(e.qty) : 0;
    if (!code || qty < 1) { out.noCode.push(e.name); continue; }
    const label: PrintLabel = { name: e.name, code, copies: qty };
    if (typeof e.sellingPricePaise === 'number') label.price = money(e.sellingPricePaise);
    out.items.push(label);
    out.ids.push(e.id);
  }
  return out;
}

/** Every label counted as the printer will print it (a non-number copy count is one label). */
function wanted(copies: unknown): number {
  return typeof copies === 'number' && Number.isFinite(copies) ? Math.max(1, Math.trunc(copies)) : labelCopies(copies);
}

export function labelCount(items: readonly PrintLabel[]): number {
  return items.reduce((n, l) => n + wanted(l.copies), 0);
}

export interface LabelBlock {
  labels: PrintLabel[];
  /** Entries whose last labels are in this block: printed once it is sent. */
  done: string[];
}

/** Packs the labels into sends of at most `max` labels, an entry of more split over several. */
export function labelBlocks(items: readonly PrintLabel[], ids: readonly string[], max = MAX_COPIES): LabelBlock[] {
  const blocks: LabelBlock[] = [];
  let block: LabelBlock = { labels: [], done: [] };
  let room = max;
  items.forEach((label, i) => {
    let left = wanted(label.copies);
    while (left > 0) {
      if (room === 0) {
        blocks.push(block);
        block = { labels: [], done: [] };
        room = max;
      }
      const take = Math.min(left, room);
      block.labels.push({ ...label, copies: take });
      left -= take;
      room -= take;
    }
    block.done.push(ids[i]);
  });
  if (block.labels.length) blocks.push(block);
  return blocks;
}

export interface BlockPrintResult {
  /** Entries all of whose labels were sent. */
  sent: string[];
  /** The failure that stopped the print, or null when every block went. */
  error: unknown;
}

/** Sends the blocks in order and stops at the first that fails. */
export async function printInBlocks(blocks: readonly LabelBlock[], send: (labels: PrintLabel[]) => Promise<void>): Promise<BlockPrintResult> {
  const sent: string[] = [];
  for (const block of blocks) {
    try {
      await send(block.labels);
    } catch (error) {
      return { sent, error: error ?? new Error('') };
    }
    sent.push(...block.done);
  }
  return { sent, error: null };
}
