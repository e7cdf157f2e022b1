// Items kept on this computer with a picture still to send, listed by local id in the meta store,
// so a sync run reads only those rows rather than every item of a big shop. A list not known to be
// whole (a database from before the list, or a save cut off between its two writes) is made whole
// by one pass over the items in small blocks, each its own short read.
import { createLocal, localDb, META, type LocalRow, type MetaEntry } from './localdb';
import { randomUuid } from './ids';

export const IMAGE_QUEUE_KEY = 'imageQueue_v1';
export const SCAN_BLOCK = 250;

interface ImageQueue {
  ids: string[];
  /** Every marked row is in ids. */
  whole: boolean;
  /** Set while a save is between writing its row and listing it. */
  mark: string | null;
}

const EMPTY: ImageQueue = { ids: [], whole: false, mark: null };

/** Reads and rewrites the list in one transaction, so a save and a sync run never undo each other. */
async function change(fn: (q: ImageQueue) => ImageQueue): Promise<ImageQueue> {
  const tx = (await localDb()).transaction(META, 'readwrite');
  const entry = (await tx.store.get(IMAGE_QUEUE_KEY)) as MetaEntry | undefined;
  const next = fn((entry?.value as ImageQueue | undefined) ?? EMPTY);
  await tx.store.put({ key: IMAGE_QUEUE_KEY, value: next } satisfies MetaEntry);
  await tx.done;
  return next;
}

/** Keeps a new item with its picture to send, and lists it. */
export async function keepItemWithPicture(fields: Record<string, unknown>): Promise<LocalRow> {
  const mark = randomUuid();
  let wasWhole = false;
  await change((q) => { wasWhole = q.whole; return { ...q, whole: false, mark }; });
  const row = await createLocal('products', { ...fields, _imagePending: true });
  await change((q) => ({
    ids: q.ids.includes(row.id) ? q.ids : [...q.ids, row.id],
    whole: q.mark === mark ? wasWhole : q.whole,
    mark: q.mark === mark ? null : q.mark,
  }));
  return row;
}

/** Local ids of the rows marked with a picture to send, oldest first. */
export async function queuedPictureIds(): Promise<string[]> {
  const db = await localDb();
  const seen = ((await db.get(META, IMAGE_QUEUE_KEY)) as MetaEntry | undefined)?.value as ImageQueue | undefined;
  if (seen?.whole) return seen.ids;
  const found: string[] = [];
  let range: IDBKeyRange | undefined;
  for (;;) {
    const block = (await db.getAll('products', range, SCAN_BLOCK)) as LocalRow[];
    for (const r of block) if (r._imagePending) found.push(r.id);
    if (block.length < SCAN_BLOCK) break;
    range = IDBKeyRange.lowerBound(block[block.length - 1].id, true);
  }
  const next = await change((q) => ({
    ids: [...q.ids, ...found.filter((id) => !q.ids.includes(id))],
    // A save that began during the pass lists its own row; until it has, the list stays unsure.
    whole: q.mark === (seen?.mark ?? null),
    mark: q.mark,
  }));
  return next.ids;
}

/** Takes these ids off the list. */
export async function unqueuePictures(ids: readonly string[]): Promise<void> {
  if (ids.length === 0) return;
  const drop = new Set(ids);
  await change((q) => ({ ...q, ids: q.ids.filter((id) => !drop.has(id)) }));
}
