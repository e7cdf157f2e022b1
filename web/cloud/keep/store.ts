// Where the offline keep's rows live: three stores of the local database, one row per kept reply,
// queued write and refused write, so a change writes only the rows it touches.
import { KEEP_STORES, localDb } from '../localdb';
import type { KeepChange, KeepRows, KeepStorage } from './keep';

export const localKeepStorage: KeepStorage = {
  async load(): Promise<KeepRows> {
    const db = await localDb();
    const tx = db.transaction([...KEEP_STORES], 'readonly');
    const [reads, writes, refused] = await Promise.all([
      tx.objectStore('keptReads').getAll(), tx.objectStore('queuedWrites').getAll(), tx.objectStore('refusedWrites').getAll(),
    ]);
    await tx.done;
    return { reads, writes, refused } as KeepRows;
  },

  async save(change: KeepChange): Promise<void> {
    const db = await localDb();
    const tx = db.transaction([...KEEP_STORES], 'readwrite');
    const ops: Promise<unknown>[] = [];
    const apply = (store: (typeof KEEP_STORES)[number], put?: readonly object[], drop?: readonly string[]) => {
      const os = tx.objectStore(store);
      for (const id of drop ?? []) ops.push(os.delete(id));
      for (const row of put ?? []) ops.push(os.put(row));
    };
    apply('keptReads', change.putReads, change.dropReads);
    apply('queuedWrites', change.putWrites, change.dropWrites);
    apply('refusedWrites', change.putRefused, change.dropRefused);
    await Promise.all([...ops, tx.done]);
  },
};
