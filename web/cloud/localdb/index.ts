// The computer's copy of the shop records needed to bill offline, and the place where records
// made or changed offline wait to be sent. One IndexedDB database, a store per record kind; each
// concern in its own module beside this one, which the rest of the interface imports.
import { deleteDB } from 'idb';
import { forgetChanges } from './changes';
import { forgetNames } from './names';
import { forgetWholeReads } from './reads';
import { closeForTests, DB_NAME } from './schema';
import { forgetWipeHooks } from './wipe';

export {
  DB_NAME, DB_VERSION, STORES, META, KEEP_STORES, COUNT_FIGURES, HIDDEN_SINCE_EVER, SALE_NAME_INDEX,
  SALE_CODE_INDEX, PARENT_INDEX, PARTY_NAME_INDEX, partyKeysFilled, localDb, type StoreName,
  type KeepStoreName, type SyncState, type LocalRow, type MetaEntry, type UnsyncedCounts, type CurrentOwner,
} from './schema';
export { versionOf, subscribe, type StoreChange } from './changes';
export {
  partyNameHead, partyNameCount, keepLocal, owed, allRaw, all, currentRows, cached, keptRows, rowsByIndex,
  countByIndexUpTo, rowsUnderKeys, keysHeld, get, pending, rejected, localIdOf, idsOf, getMany, rowsAfter,
  countUnsentIn, countUnsynced,
} from './reads';
export {
  createLocal, updateLocal, deleteLocal, checkpointServerId, markSynced, markError, retryLocal, rebaseLocal,
  clearImageQueue, normalise, applyServerRows, putRows, dropSynced,
} from './writes';
export { DELIVERY_MARKS_KEY, RX_PHOTOS_KEY, meta, queueHoldsPending, setMeta } from './meta';
export { rememberBusinessNames, rememberUserName, currentOwner } from './names';
export {
  SHOP_STORAGE_PREFIXES, SHOP_SESSION_PREFIXES, onWipe, setResponseCacheEmptier, forgetShopStorage, wipe,
} from './wipe';

/** Closes and deletes the database and forgets page state; for unit tests. */
export async function resetLocalDbForTests(): Promise<void> {
  await closeForTests();
  // A read left over from the last test can open the database again meanwhile; that connection
  // would hold the delete for ever, so it is closed as well.
  await deleteDB(DB_NAME, { blocked: () => { void closeForTests(); } });
  forgetChanges();
  forgetWholeReads();
  forgetWipeHooks();
  forgetNames();
}
