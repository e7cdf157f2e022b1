// Sends what was made or changed on this computer: parties and items and their pictures here, bills
// made offline (pushBills.ts) and the money taken for them (pushPayments.ts). A refusal marks only
// its row; any other failure stops that kind until the next run. Repeats are recognised by the
// cloud through idempotency keys, so a push that is cut off and repeated never makes two.
import { ApiError, derivedIdempotencyKey, isPushRefusal } from '../api';
import { setProductImage } from '../endpoints/products';
import { queuedPictureIds, unqueuePictures } from '../imageQueue';
import {
  clearImageQueue, get, getMany, type LocalRow, markError, markSynced, pending, rebaseLocal, type StoreName,
} from '../localdb';

export interface PushResult {
  sent: number;
  refused: number;
  store: StoreName;
}

export const BOOKKEEPING_FIELDS = [
  'id', 'serverId', '_sync', '_error', 'updatedAt', 'deletedAt', '_patch', '_base', '_delete', 'imageDataUrl',
  '_imagePending', '_createKey', '_createBody', '_attempt', '_saleKey', '_codes', '_parent', '_partyKey',
] as const;

export type RowAction = 'delete' | 'patch' | 'none' | 'create';

export function rowAction(row: LocalRow): RowAction {
  if (row.serverId) {
    if (row._delete === true) return 'delete';
    if (row._patch && typeof row._patch === 'object' && Object.keys(row._patch).length > 0) return 'patch';
    return 'none';
  }
  return row.deletedAt ? 'none' : 'create';
}

export function withoutBookkeeping(row: LocalRow): Record<string, unknown> {
  const out: Record<string, unknown> = { ...row };
  for (const f of BOOKKEEPING_FIELDS) delete out[f];
  return out;
}

export const isText = (v: unknown): v is string => typeof v === 'string';
const text = isText;
const replyUpdatedAt = (reply: unknown): Record<string, unknown> => {
  const u = (reply as { updatedAt?: unknown } | null)?.updatedAt;
  return text(u) ? { updatedAt: u } : {};
};

// ---- parties and items -------------------------------------------------------------------------

export interface StoreApi {
  create(body: Record<string, unknown>, key: string): Promise<unknown>;
  update(serverId: string, patch: Record<string, unknown>, base: string | null): Promise<unknown>;
  remove(serverId: string): Promise<unknown>;
}

/** A delete the cloud answers with "not there" or "gone" has nothing left to do. */
function alreadyGone(error: unknown): boolean {
  return error instanceof ApiError && (error.status === 404 || error.status === 410);
}

export async function pushStore(store: StoreName, api: StoreApi): Promise<PushResult> {
  const result: PushResult = { sent: 0, refused: 0, store };
  for (const row of await pending(store)) {
    const action = rowAction(row);
    if (action === 'none') continue;
    try {
      if (action === 'create') {
        const body = withoutBookkeeping(row);
        const reply = (await api.create(body, derivedIdempotencyKey(store, row.id, body))) as { id?: unknown };
        await markSynced(store, row.id, String(reply.id), replyUpdatedAt(reply));
      } else if (action === 'delete') {
        try {
          await api.remove(row.serverId!);
        } catch (error) {
          if (!alreadyGone(error)) throw error;
        }
        await markSynced(store, row.id, row.serverId!);
      } else {
        const reply = await api.update(row.serverId!, row._patch as Record<string, unknown>, row._base ?? null);
        const now = await get(store, row.id);
        const at = (reply as { updatedAt?: unknown } | null)?.updatedAt;
        if (now && now.updatedAt !== row.updatedAt) {
          // Edited again while this patch was out: the merged patch goes again on a new base.
          if (text(at)) await rebaseLocal(store, row.id, at);
        } else {
          await markSynced(store, row.id, row.serverId!, replyUpdatedAt(reply));
        }
      }
      result.sent += 1;
    } catch (error) {
      if (!isPushRefusal(error)) break;
      await markError(store, row.id, (error as Error).message);
      result.refused += 1;
    }
  }
  return result;
}

export async function pushProductImages(limit = 5): Promise<number> {
  // Only the listed rows are read: a whole read of a big shop's items lands inside typing.
  const ids = await queuedPictureIds();
  if (ids.length === 0) return 0;
  const found = await getMany('products', ids);
  const done: string[] = ids.filter((_, i) => found[i]?._imagePending !== true);
  const rows = found.filter((r): r is LocalRow => Boolean(r?._imagePending && !r.deletedAt && r.serverId && text(r.imageDataUrl))).slice(0, limit);
  let sent = 0;
  try {
    for (const r of rows) {
      try {
        await setProductImage(r.serverId!, { imageDataUrl: r.imageDataUrl });
        await clearImageQueue(r.id);
        done.push(r.id);
        sent += 1;
      } catch (error) {
        if (error instanceof ApiError && (error.status === 400 || error.status === 422)) {
          // The picture is given up; the item itself is kept.
          await clearImageQueue(r.id);
          done.push(r.id);
          continue;
        }
        break;
      }
    }
  } finally {
    await unqueuePictures(done);
  }
  return sent;
}
