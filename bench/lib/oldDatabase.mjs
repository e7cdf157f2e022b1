// The page's local database made again as an older version held it: its stores and indexes, less
// the contacts' name order, and its rows, then the given rows written as the cloud sent them. Done
// from a plain file of the same origin, so the app holds no connection meanwhile.
export const BEFORE_NAME_ORDER = 9;

export async function keepAsVersion(page, url, rows, previous = BEFORE_NAME_ORDER) {
  await page.goto(new URL('build-id.txt', url).href);
  await page.evaluate(async ([list, version]) => {
    const NAME = 'quorvel-local';
    const req = (r) => new Promise((resolve, reject) => { r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
    const open = (v, upgrade) => new Promise((resolve, reject) => {
      const r = v ? indexedDB.open(NAME, v) : indexedDB.open(NAME);
      r.onupgradeneeded = () => upgrade?.(r.result);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
      r.onblocked = () => reject(new Error('the database is held open'));
    });
    let db = await open();
    if (db.version > version) {
      const stores = [];
      for (const name of db.objectStoreNames) {
        const os = db.transaction(name).objectStore(name);
        const indexes = [...os.indexNames].filter((i) => !(name === 'contacts' && i === 'partyName'))
          .map((i) => { const ix = os.index(i); return { name: i, keyPath: ix.keyPath, unique: ix.unique, multiEntry: ix.multiEntry }; });
        stores.push({ name, keyPath: os.keyPath, indexes, rows: (await req(os.getAll())).map(({ _partyKey, ...r }) => r) });
      }
      db.close();
      await req(indexedDB.deleteDatabase(NAME));
      db = await open(version, (d) => {
        for (const s of stores) {
          const os = d.createObjectStore(s.name, { keyPath: s.keyPath });
          for (const i of s.indexes) os.createIndex(i.name, i.keyPath, { unique: i.unique, multiEntry: i.multiEntry });
        }
      });
      const tx = db.transaction(stores.map((s) => s.name), 'readwrite');
      for (const s of stores) for (const r of s.rows) tx.objectStore(s.name).put(r);
      await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
    }
    if (Object.keys(list).length === 0) { db.close(); return; }
    const tx = db.transaction(Object.keys(list), 'readwrite');
    const now = new Date().toISOString();
    for (const [store, items] of Object.entries(list)) {
      for (const it of items) tx.objectStore(store).put({ ...it, id: it.id, serverId: it.id, _sync: 'synced', _error: null, deletedAt: null, updatedAt: it.updatedAt ?? now });
    }
    await new Promise((resolve, reject) => { tx.oncomplete = resolve; tx.onerror = () => reject(tx.error); });
    db.close();
  }, [rows, previous]);
}
