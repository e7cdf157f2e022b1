// Changing a party or an item straight on the cloud when it can be reached, or through the local
// store for the next sync run.
import { markText, translate } from '../../i18n/translate';
import { applyServerRows, deleteLocal, idsOf, markSynced, normalise, updateLocal, type StoreName } from '../localdb';
import { syncNow } from './now';

export type ChangeOutcome = 'sent' | 'queued';

export const NOT_HERE_TEXT = markText(
  'This record is not on this computer yet, so it cannot be changed offline. Connect and try again.');

function replyFields(reply: unknown): Record<string, unknown> | null {
  return reply && typeof reply === 'object' && (reply as { id?: unknown }).id !== undefined
    && (reply as { id?: unknown }).id !== null ? (reply as Record<string, unknown>) : null;
}

function withoutKey(row: Record<string, unknown>): Record<string, unknown> {
  const { id: _id, _sync: _s, ...rest } = row;
  return rest;
}

export async function updateOrQueue(store: StoreName, id: string, changes: Record<string, unknown>, online: boolean,
  serverUpdate: (serverId: string, changes: Record<string, unknown>) => Promise<unknown>): Promise<ChangeOutcome> {
  const { localId, serverId, row } = await idsOf(store, id);
  if (online && serverId && row?._sync !== 'pending') {
    const reply = replyFields(await serverUpdate(serverId, changes));
    if (row && localId && row._sync === 'error') {
      // A refused row would be kept stale by the pulled-row rule: the cloud's answer replaces it.
      await markSynced(store, localId, serverId, reply ? withoutKey(normalise(reply)) : changes);
    } else if (reply) {
      await applyServerRows(store, [normalise(reply)]);
    }
    return 'sent';
  }
  if (!row || !localId) throw new Error(translate(NOT_HERE_TEXT));
  await updateLocal(store, localId, changes);
  if (online) syncNow().catch(() => undefined);
  return 'queued';
}

export async function deleteOrQueue(store: StoreName, id: string, online: boolean,
  serverDelete: (serverId: string) => Promise<unknown>): Promise<ChangeOutcome> {
  const { localId, serverId, row } = await idsOf(store, id);
  if (online && serverId && row?._sync !== 'pending') {
    await serverDelete(serverId);
    const gone = { id: serverId, isActive: false, deletedAt: new Date().toISOString() };
    if (row && localId && row._sync === 'error') await markSynced(store, localId, serverId, withoutKey(normalise(gone)));
    else await applyServerRows(store, [normalise(gone)]);
    return 'sent';
  }
  if (!row || !localId) throw new Error(translate(NOT_HERE_TEXT));
  await deleteLocal(store, localId);
  if (online) syncNow().catch(() => undefined);
  return 'queued';
}
