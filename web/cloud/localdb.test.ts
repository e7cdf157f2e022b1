import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openDB } from 'idb';
import {
  COUNT_FIGURES, DB_NAME, KEEP_STORES, STORES, all, allRaw, applyServerRows, countUnsynced, createLocal, deleteLocal, get, idsOf, localDb,
  markError, markSynced, meta, normalise, onWipe, owed, pending, putRows, rememberBusinessNames, rememberUserName,
  resetLocalDbForTests, rowsAfter, cached, keptRows, setMeta, subscribe, updateLocal, versionOf, wipe, type LocalRow, type StoreChange,
  PARENT_INDEX, SALE_CODE_INDEX, SALE_NAME_INDEX, keysHeld, rowsByIndex, rowsUnderKeys, PARTY_NAME_INDEX, partyKeysFilled, partyNameCount,
} from './localdb';
import { PARTY_INDEX_AT_UPGRADE } from './localdb/schema';
import { withoutBookkeeping } from './sync/push';
import {
  OwnerMismatch, checkUnsentBeforeLeaving, discardHeldWork, ensureTenant, heldMessage, leaveLocalData, ownerDecision,
  type OwnerStamp,
} from './owner';
import { resetSessionForTests, setSession } from './session';
import { tokenWith } from './fakeCloud.testkit';

function signInAs(userId: string, businessId: string) {
  setSession({
    accessToken: tokenWith({ businessId, sub: userId, role: 'owner', ctry: 'IN' }),
    refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId, vaulted: false,
  });
}

async function stamp(o: Partial<OwnerStamp>) {
  await setMeta('business_id', o.businessId ?? null);
  await setMeta('owner_user_id', o.userId ?? null);
  await setMeta('owner_name', o.name ?? null);
  await setMeta('owner_person', o.userName ?? null);
}

const serverRow = (id: number | string, fields: Record<string, unknown> = {}) =>
  normalise({ id, name: `item ${id}`, tenantId: 'A', updatedAt: '2026-04-01T00:00:00.000Z', ...fields });

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  signInAs('U', 'A');
});

afterEach(async () => {
  await resetLocalDbForTests();
});

describe('opening', () => {
  it('creates every store with its serverId and sync indexes and adds missing ones to an older database', async () => {
    await resetLocalDbForTests();
    const old = await openDB(DB_NAME, 3, { upgrade(db) { db.createObjectStore('contacts', { keyPath: 'id' }).put({ id: 'kept', serverId: null }); } });
    old.close();
    const db = await localDb();
    expect(db.version).toBe(10);
    expect([...db.objectStoreNames].sort()).toEqual([...STORES, ...KEEP_STORES, COUNT_FIGURES, 'meta'].sort());
    const tx = db.transaction([...STORES], 'readonly');
    for (const s of STORES) {
      const own = s === 'products' ? ['parent', 'saleCode', 'saleName'] : s === 'contacts' ? ['partyName'] : [];
      expect([...tx.objectStore(s).indexNames].sort()).toEqual([...own, 'serverId', 'sync'].sort());
    }
    expect(await get('contacts', 'kept')).toBeTruthy();
  });
});

describe('the sale order and codes kept on product rows', () => {
  const names = async () => (await rowsByIndex('products', SALE_NAME_INDEX, null, 100)).map((r) => r.id);
  const coded = async (key: string) => (await rowsUnderKeys('products', SALE_CODE_INDEX, [key])).map((r) => r.id).sort();

  it('an older database gets them for the rows it holds', async () => {
    await resetLocalDbForTests();
    const old = await openDB(DB_NAME, 7, { upgrade(db) {
      const os = db.createObjectStore('products', { keyPath: 'id' });
      os.createIndex('serverId', 'serverId');
      os.createIndex('sync', '_sync');
      for (const r of [serverRow('b', { name: 'Tea 10', barcode: '8901030865279' }), serverRow('a', { name: 'tea 9', sku: 'T9' }),
        serverRow('c', { name: 'Atta', notForSale: true, barcode: '8901030865286' }), serverRow('d', { name: 'Tea M', parentProductId: 'b' })]) os.put(r);
    } });
    old.close();
    expect(await names()).toEqual(['a', 'b', 'd']);
    expect(await coded('b8901030865279')).toEqual(['b']);
    expect(await coded('sT9')).toEqual(['a']);
    expect(await coded('b8901030865286')).toEqual([]);
    expect([...await keysHeld('products', PARENT_INDEX, ['a', 'b'])]).toEqual(['b']);
  });

  it('every write keeps them in step, and they are never sent', async () => {
    await applyServerRows('products', [serverRow('x', { name: 'Zinc', barcode: '8901030865279' }), serverRow('y', { name: 'Atta', parentProductId: 'x' })]);
    const mine = await createLocal('products', { name: 'Biscuit', sku: 'b1' });
    expect(await names()).toEqual(['y', mine.id, 'x']);
    await updateLocal('products', 'x', { notForSale: true });
    await applyServerRows('products', [serverRow('y', { name: 'Atta', parentProductId: 'x', barcode: '8901030865286' })]);
    expect(await names()).toEqual(['y', mine.id]);
    expect(await coded('b8901030865279')).toEqual([]);
    expect(await coded('n8901030865286')).toEqual(['y']);
    expect(await coded('sB1')).toEqual([mine.id]);
    await deleteLocal('products', 'y');
    expect([...await keysHeld('products', PARENT_INDEX, ['x'])]).toEqual([]);
    await putRows('products', [{ ...(await get('products', 'x'))!, notForSale: false, name: 'Aaa' }]);
    expect(await names()).toEqual(['x', mine.id]);
    const sent = withoutBookkeeping((await get('products', mine.id))!);
    expect(Object.keys(sent).filter((k) => k.startsWith('_'))).toEqual([]);
  });
});

describe('the customer name order kept on contact rows', () => {
  const listed = async () => (await rowsByIndex('contacts', PARTY_NAME_INDEX, null, 10_000)).map((r) => r.id);
  const party = (id: string, fields: Record<string, unknown> = {}) =>
    normalise({ id, displayName: `Party ${id}`, type: 'CUSTOMER', updatedAt: '2026-04-01T00:00:00.000Z', ...fields });
  const openOld = async (rows: LocalRow[]) => {
    await resetLocalDbForTests();
    const old = await openDB(DB_NAME, 9, { upgrade(db) {
      const os = db.createObjectStore('contacts', { keyPath: 'id' });
      os.createIndex('serverId', 'serverId');
      os.createIndex('sync', '_sync');
      for (const r of rows) os.put(r);
    } });
    old.close();
  };

  it.each([
    ['no rows', 0],
    ['a few rows', 3],
    ['rows over several blocks', 1234],
  ])('an older database with %s gets the key on every listed customer it holds', async (_label, n) => {
    const rows = Array.from({ length: n }, (_, i) => party(`p${String(i).padStart(5, '0')}`, {
      type: ['CUSTOMER', 'BOTH', 'VENDOR'][i % 3], displayName: `Shop ${n - i}`,
    }));
    await openOld([...rows, party('gone', { isActive: false })]);
    expect((await localDb()).version).toBe(10);
    await partyKeysFilled();
    const customers = rows.filter((r) => r.type !== 'VENDOR');
    expect(await partyNameCount()).toBe(customers.length);
    // Numbers in names sort by their value: Shop 2 before Shop 10.
    const byNumber = [...customers].sort((a, b) => Number(String(a.displayName).slice(5)) - Number(String(b.displayName).slice(5)));
    expect(await listed()).toEqual(byNumber.map((r) => r.id));
    // The rows themselves keep every other field as it was.
    expect(await all('contacts')).toEqual(rows.map((r) => ({ ...r, ...(r.type === 'VENDOR' ? {} : { _partyKey: expect.any(String) }) })));
  }, 20_000);

  it('a big older store opens without the index (making it would read every row first); its rows still get their keys after', async () => {
    const n = PARTY_INDEX_AT_UPGRADE + 1;
    const rows = Array.from({ length: n }, (_, i) => party(`p${String(i).padStart(5, '0')}`, { type: i % 3 === 2 ? 'VENDOR' : 'CUSTOMER' }));
    await openOld(rows);
    const db = await localDb();
    expect(db.version).toBe(10);
    expect(db.transaction('contacts').store.indexNames.contains(PARTY_NAME_INDEX)).toBe(false);
    await partyKeysFilled();
    expect(await meta('party_keys_owed')).toBe(false);
    expect(await all('contacts')).toEqual(rows.map((r) => ({ ...r, ...(r.type === 'VENDOR' ? {} : { _partyKey: expect.any(String) }) })));
    // Writes go on as before, keeping the key on the row.
    await applyServerRows('contacts', [party('new', { displayName: 'Mehta' })]);
    expect((await get('contacts', 'new'))!._partyKey).toEqual(expect.any(String));
  }, 30_000);

  it('every write keeps it in step, and it is never sent', async () => {
    await applyServerRows('contacts', [party('a', { displayName: 'Mehta' }), party('b', { displayName: 'Zaveri', type: 'VENDOR' })]);
    const mine = await createLocal('contacts', { displayName: 'Bhatt', type: 'BOTH' });
    expect(await listed()).toEqual([mine.id, 'a']);
    await updateLocal('contacts', 'a', { displayName: 'Amin' });
    await applyServerRows('contacts', [party('b', { displayName: 'Zaveri', type: 'CUSTOMER' })]);
    expect(await listed()).toEqual(['a', mine.id, 'b']);
    await updateLocal('contacts', mine.id, { type: 'VENDOR' });
    await applyServerRows('contacts', [party('b', { isActive: false })]);
    expect(await listed()).toEqual(['a']);
    await deleteLocal('contacts', 'a');
    expect(await listed()).toEqual([]);
    await putRows('contacts', [{ ...(await get('contacts', mine.id))!, type: 'CUSTOMER' }]);
    expect(await listed()).toEqual([mine.id]);
    const sent = withoutBookkeeping((await get('contacts', mine.id))!);
    expect(Object.keys(sent).filter((k) => k.startsWith('_'))).toEqual([]);
  }, 20_000);
});

describe('bookkeeping', () => {
  it('creates, edits and deletes rows with the sync fields', async () => {
    const changes: number[] = [];
    const off = subscribe(() => changes.push(versionOf('contacts')));
    const row = await createLocal('contacts', { name: 'Asha' });
    expect(row).toMatchObject({ serverId: null, _sync: 'pending', _error: null, name: 'Asha' });
    const edited = await updateLocal('contacts', row.id, { phone: '98' });
    expect(edited!._patch).toBeUndefined();
    await deleteLocal('contacts', row.id);
    const gone = await get('contacts', row.id);
    expect(gone!.deletedAt).toBeTruthy();
    expect(gone!._delete).toBeUndefined();
    expect(owed(gone)).toBe(false);
    expect(await all('contacts')).toEqual([]);
    expect(changes).toEqual([1, 2, 3]);
    off();
  });

  it('keeps the base of the first edit of a synced row and merges later edits into the patch', async () => {
    await applyServerRows('products', [serverRow(7)]);
    await updateLocal('products', '7', { name: 'Tea 1kg' });
    const second = await updateLocal('products', '7', { mrpPaise: 45000 });
    expect(second).toMatchObject({ _base: '2026-04-01T00:00:00.000Z', _patch: { name: 'Tea 1kg', mrpPaise: 45000 }, _sync: 'pending' });
    await deleteLocal('products', '7');
    const del = await get('products', '7');
    expect(del).toMatchObject({ _delete: true, _sync: 'pending' });
    expect(owed(del)).toBe(true);
    await markSynced('products', '7', '7', { extra: 1 });
    expect(await get('products', '7')).toMatchObject({ _patch: null, _base: null, _delete: null, _sync: 'synced', extra: 1 });
  });

  it('refuses to delete a bill that carries an offline number', async () => {
    const bill = await createLocal('invoices', { offline: { number: 'INVD1-001' } });
    await expect(deleteLocal('invoices', bill.id)).rejects.toThrow(
      'A bill with an offline number cannot be deleted; cancel it once it has synced.');
  });

  it('finds a row by local id or by server id', async () => {
    const row = await createLocal('contacts', { name: 'Ravi' });
    await markSynced('contacts', row.id, '501');
    expect(await idsOf('contacts', row.id)).toMatchObject({ localId: row.id, serverId: '501' });
    expect(await idsOf('contacts', '501')).toMatchObject({ localId: row.id, serverId: '501' });
    expect(await idsOf('contacts', '999')).toEqual({ localId: null, serverId: '999', row: undefined });
  });
});

describe('server rows', () => {
  it('skips rows that are owed or refused here, replaces the rest, and counts what it wrote', async () => {
    const mine = await createLocal('contacts', { name: 'local edit' });
    await markSynced('contacts', mine.id, '10');
    await updateLocal('contacts', mine.id, { name: 'edited offline' });
    const refused = await createLocal('contacts', { name: 'refused' });
    await markSynced('contacts', refused.id, '11');
    await markError('contacts', refused.id, 'GSTIN is not valid');
    await putRows('contacts', [{ id: '12', serverId: null, _sync: 'synced', _error: null, updatedAt: 'x', name: 'old' } as LocalRow]);
    const before = versionOf('contacts');
    const n = await applyServerRows('contacts', [serverRow(10), serverRow(11), serverRow(12, { name: 'new' }), serverRow(13)]);
    expect(n).toBe(2);
    expect(versionOf('contacts')).toBe(before + 1);
    expect((await get('contacts', mine.id))!.name).toBe('edited offline');
    expect((await get('contacts', '12'))).toMatchObject({ name: 'new', serverId: '12', _sync: 'synced' });
    expect(await applyServerRows('contacts', [])).toBe(0);
  });

  it('keeps the same rules when a large chunk is looked up in one range read', async () => {
    await applyServerRows('products', Array.from({ length: 100 }, (_, i) => serverRow(1000 + i)).filter((r) => r.id !== '1010'));
    await updateLocal('products', '1005', { name: 'edited here' });
    const row = await createLocal('products', { name: 'made here' });
    await markSynced('products', row.id, '1010');
    await markError('products', row.id, 'refused');
    const n = await applyServerRows('products', Array.from({ length: 100 }, (_, i) => serverRow(1000 + i, { name: 'from cloud' })));
    expect(n).toBe(98);
    expect((await get('products', '1005'))!.name).toBe('edited here');
    expect((await get('products', row.id))!.name).toBe('made here');
    expect((await get('products', '1010'))).toBeUndefined();
    expect((await get('products', '1099'))!.name).toBe('from cloud');
    // Few ids spread over a crowded range take the one-by-one look-up.
    const sparse = await applyServerRows('products', [serverRow(1000, { name: 'again' }), serverRow(1005, { name: 'again' }), serverRow(1099, { name: 'again' })]);
    expect(sparse).toBe(2);
    expect((await get('products', '1005'))!.name).toBe('edited here');
    expect((await get('products', '1099'))!.name).toBe('again');
  });

  it('takes a row already stored as it comes, and lets the last of the same id in a chunk win', async () => {
    await applyServerRows('products', [serverRow(1), serverRow(2, { tags: ['a', { hsn: '1006' }] })]);
    await putRows('products', [{ ...(await get('products', '1'))!, imageDataUrl: 'data:kept' }]);
    const before = versionOf('products');
    const heard: unknown[] = [];
    const off = subscribe((c) => heard.push(c));
    expect(await applyServerRows('products', [serverRow(1), serverRow(2, { tags: ['a', { hsn: '1006' }] })])).toBe(2);
    off();
    // Nothing was written, so nothing changed: no listener re-reads or asks the cloud again.
    expect(versionOf('products')).toBe(before);
    expect(heard).toEqual([]);
    expect(await get('products', '1')).toMatchObject({ name: 'item 1', imageDataUrl: 'data:kept', _sync: 'synced' });
    // A change deep inside a field is still a change.
    await applyServerRows('products', [serverRow(2, { tags: ['a', { hsn: '1007' }] })]);
    expect((await get('products', '2'))!.tags).toEqual(['a', { hsn: '1007' }]);
    for (const [chunk, name] of [
      [[serverRow(1, { name: 'changed' }), serverRow(1)], 'item 1'],
      [[serverRow(1), serverRow(1, { name: 'changed' })], 'changed'],
      [[serverRow(1, { name: 'changed' }), serverRow(1, { name: 'changed' })], 'changed'],
    ] as const) {
      await applyServerRows('products', [serverRow(1)]);
      expect(await applyServerRows('products', [...chunk])).toBe(2);
      expect(await get('products', '1')).toMatchObject({ name, imageDataUrl: 'data:kept' });
    }
  });

  it('writes nothing of a chunk when one row cannot be stored', async () => {
    const bad = { ...serverRow(2), photo: () => 'not storable' } as unknown as LocalRow;
    await expect(applyServerRows('products', [serverRow(1), bad])).rejects.toThrow();
    expect(await allRaw('products')).toEqual([]);
  });

  it('hides cancelled bills and inactive items', async () => {
    const bill = normalise({ id: 5, status: 'CANCELLED' });
    expect(bill.deletedAt).toBe('1970-01-01T00:00:00.000Z');
    expect(normalise({ id: 6, isActive: false, deletedAt: '2026-05-01T00:00:00Z' }).deletedAt).toBe('2026-05-01T00:00:00Z');
    expect(normalise({ id: 7 })).toMatchObject({ id: '7', deletedAt: null, _sync: 'synced' });
    await applyServerRows('invoices', [bill, normalise({ id: 8 })]);
    expect((await all('invoices')).map((r) => r.id)).toEqual(['8']);
    expect(await allRaw('invoices')).toHaveLength(2);
  });
});

describe('unsent work and wipe', () => {
  it('counts unsent bills apart from other records, queues included', async () => {
    await createLocal('invoices', { n: 1 });
    await createLocal('contacts', {});
    const gone = await createLocal('products', {});
    await deleteLocal('products', gone.id); // never sent: nothing owed
    await (await localDb()).put('queuedWrites', { id: 'q1', shop: 'A' });
    await (await localDb()).put('queuedWrites', { id: 'q2', shop: 'B' });
    await setMeta('delivery_marks_v1', { shops: { A: { pending: [{}], refused: [] } } });
    await setMeta('rx_photos_v1', 'garbage');
    expect(await countUnsynced()).toEqual({ bills: 1, other: 4 });
    expect((await pending('contacts'))).toHaveLength(1);
  });

  it('reads a store larger than one read slice whole and in key order, and the unsent rows of a large store alone', async () => {
    const rows = Array.from({ length: 2345 }, (_, i) => normalise({ id: `p${String((i * 11) % 2345).padStart(5, '0')}`, name: `Item ${i}` }));
    await applyServerRows('products', rows);
    const mine = await createLocal('products', { name: 'Made here' });
    await markError('products', (await createLocal('products', { name: 'Refused' })).id, 'no');
    const read = await allRaw('products');
    expect(read).toHaveLength(2347);
    expect(read.map((r) => r.id)).toEqual(read.map((r) => r.id).sort());
    expect((await pending('products')).map((r) => r.id)).toEqual([mine.id]);
    expect(await countUnsynced()).toEqual({ bills: 0, other: 2 });
  });

  it('whole reads asked for together share one read; one asked for after a write reads again and sees it', async () => {
    await applyServerRows('products', [serverRow(1), serverRow(2)]);
    const reads = vi.spyOn(IDBObjectStore.prototype, 'getAll');
    try {
      const [a, b] = await Promise.all([all('products'), all('products')]);
      expect(reads).toHaveBeenCalledTimes(1);
      expect(b).toBe(a);
      const before = all('products');
      await putRows('products', [serverRow(3)]);
      const after = await all('products');
      await before;
      expect(reads).toHaveBeenCalledTimes(3);
      expect(after.map((r) => r.id)).toEqual(['1', '2', '3']);
    } finally {
      reads.mockRestore();
    }
  });

  it('clears the stores, the meta and per-shop keys, and keeps the session, install id and language', async () => {
    await createLocal('contacts', {});
    await setMeta('pull_scope_v1', 'x');
    await (await localDb()).put('keptReads', { id: 'A\u0000/rentals', shop: 'A' });
    await (await localDb()).put('queuedWrites', { id: 'q1', shop: 'A' });
    const keep = { 'morvanta.session.v1': '{}', 'vq-install-id': 'desk-1', 'morvanta.lang': 'gu' };
    for (const [k, v] of Object.entries({ ...keep, 'vq.held-bills.A': '[]', 'morvanta.partyRules': '{}', 'vq.pos.cfg.A': '1' })) {
      localStorage.setItem(k, v);
    }
    sessionStorage.setItem('vq.parked-bill:A', '{}');
    sessionStorage.setItem('other', '1');
    let told = 0;
    onWipe(() => { told += 1; });
    await wipe();
    expect(await allRaw('contacts')).toEqual([]);
    expect(await meta('pull_scope_v1')).toBeUndefined();
    expect([await (await localDb()).count('keptReads'), await (await localDb()).count('queuedWrites')]).toEqual([0, 0]);
    expect(Object.fromEntries(Object.entries(localStorage))).toEqual(keep);
    expect(sessionStorage.getItem('vq.parked-bill:A')).toBeNull();
    expect(sessionStorage.getItem('other')).toBe('1');
    expect(told).toBe(1);
  });
});

describe('owner check', () => {
  const current = (userId: string, businessId: string, name: string | null = null) => ({ userId, businessId, name, userName: null });

  it('answers same for the same user and shop, and gains the user on a stamp without one', async () => {
    await stamp({ businessId: 'A', userId: 'U' });
    expect(await ownerDecision(current('U', 'A'))).toBe('same');
    await stamp({ businessId: 'A', userId: null, name: 'Shree Stores' });
    expect(await ownerDecision(current('U', 'A'))).toBe('same');
    expect([await meta('owner_user_id'), await meta('owner_name')]).toEqual(['U', 'Shree Stores']);
  });

  it('refuses another user of the shop while a bill is unsent, with the held stamp and counts', async () => {
    await stamp({ businessId: 'A', userId: 'U', name: 'Shree Stores' });
    await createLocal('invoices', { n: 1 });
    const err = await ownerDecision(current('V', 'A')).catch((e: unknown) => e) as OwnerMismatch;
    expect(err).toBeInstanceOf(OwnerMismatch);
    expect(err.name).toBe('OwnerMismatch');
    expect(err.message).toBe("This device has 1 bill from Shree Stores that haven't synced. Sign in to that account to sync them.");
    expect(err.held).toMatchObject({ businessId: 'A', userId: 'U' });
    expect(err.unsynced).toEqual({ bills: 1, other: 0 });
    signInAs('V', 'A');
    await expect(createLocal('contacts', {})).rejects.toBeInstanceOf(OwnerMismatch);
  });

  it('wipes for another owner when nothing is unsent and stamps the new one', async () => {
    await stamp({ businessId: 'A', userId: 'U' });
    await applyServerRows('contacts', [serverRow(1)]);
    localStorage.setItem('vq.held-bills.A', '[]');
    expect(await ensureTenant(current('V', 'A'))).toBe(true);
    expect(await allRaw('contacts')).toEqual([]);
    expect(localStorage.getItem('vq.held-bills.A')).toBeNull();
    expect([await meta('business_id'), await meta('owner_user_id')]).toEqual(['A', 'V']);
  });

  it('wipes synced rows of another shop under a matching stamp, unless work is unsent', async () => {
    await stamp({ businessId: 'A', userId: 'U' });
    await applyServerRows('products', [serverRow(1, { tenantId: 'B' })]);
    expect(await ensureTenant(current('U', 'A'))).toBe(true);
    expect(await allRaw('products')).toEqual([]);
    await applyServerRows('products', [serverRow(2, { tenantId: 'B' })]);
    await putRows('invoices', [{ id: 'unsent', serverId: null, _sync: 'pending', _error: null, updatedAt: 'x' }]);
    expect(await ensureTenant(current('U', 'A'))).toBe(false);
    expect(await allRaw('products')).toHaveLength(1);
  });

  it('claims unowned data and touches nothing without a session', async () => {
    expect(await ownerDecision({ userId: null, businessId: null, name: null, userName: null })).toBe('same');
    expect(await meta('business_id')).toBeUndefined();
    rememberBusinessNames([{ id: 'A', name: 'Shree Stores' }]);
    rememberUserName('U', 'Usha');
    await createLocal('contacts', {});
    expect([await meta('business_id'), await meta('owner_name'), await meta('owner_person')]).toEqual(['A', 'Shree Stores', 'Usha']);
  });

  it.each([
    [{ bills: 2, other: 0 }, 'Shree', "This device has 2 bills from Shree that haven't synced. Sign in to that account to sync them."],
    [{ bills: 1, other: 3 }, null, "This device has 1 bill and 3 other records from another account that haven't synced. Sign in to that account to sync them."],
    [{ bills: 0, other: 1 }, null, "This device has 1 other record from another account that haven't synced. Sign in to that account to sync them."],
  ])('words the held message for %o', (counts, name, text) => {
    expect(heldMessage(counts, name)).toBe(text);
  });
});

describe('leaving', () => {
  function leaveStore(counts: Array<{ bills: number; other: number }>, push: () => Promise<boolean>) {
    let wiped = 0;
    return { store: { unsynced: async () => counts.shift() ?? { bills: 0, other: 0 }, push, wipe: async () => { wiped += 1; } }, wiped: () => wiped };
  }

  it('lets a user leave once one push sent everything', async () => {
    const { store } = leaveStore([{ bills: 1, other: 0 }, { bills: 0, other: 0 }], async () => true);
    expect(await checkUnsentBeforeLeaving(store, 'staff')).toEqual({ ok: true });
  });

  it('refuses a manager who asks to discard, and wipes for the owner', async () => {
    const stuck = { bills: 1, other: 2 };
    const manager = leaveStore([stuck, stuck], async () => { throw new Error('offline'); });
    expect(await leaveLocalData(manager.store, { role: 'admin', discard: true }))
      .toEqual({ ok: false, unsynced: stuck, reachedServer: false, canDiscard: false });
    expect(manager.wiped()).toBe(0);
    const owner = leaveStore([stuck, stuck], async () => true);
    expect(await leaveLocalData(owner.store, { role: 'owner', discard: true })).toEqual({ ok: true });
    expect(owner.wiped()).toBe(1);
  });

  it('records a discard by the shop owner, and refuses one the cloud forbids', async () => {
    const held: OwnerStamp = { businessId: 'A', userId: 'U', name: null, userName: null };
    const bodies: unknown[] = [];
    let wiped = 0;
    const store = (answer: () => Promise<unknown>) => ({
      myShops: async () => [{ id: 'A', role: 'owner' }],
      unsynced: async () => ({ bills: 2, other: 1 }),
      record: async (b: Record<string, unknown>) => { bodies.push(b); return answer(); },
      wipe: async () => { wiped += 1; },
    });
    expect(await discardHeldWork(store(async () => ({})), held)).toBe('discarded');
    expect(bodies[0]).toMatchObject({ businessId: 'A', bills: 2, other: 1, fromUserId: 'U' });
    expect(await discardHeldWork(store(async () => { throw Object.assign(new Error('no'), { status: 403 }); }), held)).toBe('not-owner');
    expect(await discardHeldWork({ ...store(async () => ({})), myShops: async () => [{ id: 'A', role: 'admin' }] }, held)).toBe('not-owner');
    expect(wiped).toBe(1);
  });
});

describe('change notices', () => {
  it('name the store and the rows written; a pulled chunk names only the rows it changed', async () => {
    const heard: Array<{ store: string; ids?: readonly string[] }> = [];
    const off = subscribe((c) => heard.push({ store: c.store, ...(c.ids ? { ids: [...c.ids].sort() } : {}) }));
    const made = await createLocal('invoices', { total: 1 });
    await markSynced('invoices', made.id, 'S1');
    await applyServerRows('products', [serverRow(1), serverRow(2)]);
    await applyServerRows('products', [serverRow(1), serverRow(2, { name: 'renamed' })]);
    await putRows('contacts', [{ id: 'c1', serverId: null, _sync: 'pending', _error: null, updatedAt: 'x' }]);
    await wipe();
    off();
    expect(heard.slice(0, 5)).toEqual([
      { store: 'invoices', ids: [made.id] }, { store: 'invoices', ids: [made.id] },
      { store: 'products', ids: ['1', '2'] }, { store: 'products', ids: ['2'] }, { store: 'contacts', ids: ['c1'] },
    ]);
    // A wipe names no rows: everything may have gone.
    expect(heard.slice(5).every((c) => c.ids === undefined)).toBe(true);
  });

  it('the cached list counts as current only while it holds every write', async () => {
    const row = (id: string, name = id) => ({ id, serverId: id, _sync: 'synced' as const, _error: null, updatedAt: 't', name });
    await putRows('products', [row('a'), row('b')]);
    expect(keptRows('products')).toBeUndefined();
    const read = await all('products');
    expect(keptRows('products')).toBe(read);
    // A write taken in, in order, keeps it current; one not taken in does not.
    let heard: StoreChange[] = [];
    const off = subscribe((c) => heard.push(c));
    await putRows('products', [row('b', 'renamed')]);
    expect(keptRows('products')).toBeUndefined();
    const next = await rowsAfter('products', read, heard[0]);
    expect(keptRows('products')).toBe(next);
    expect(next.map((r) => r.name)).toEqual(['a', 'renamed']);
    // Two writes taken in out of step (the second first) leave it unknown until read whole again.
    heard = [];
    await putRows('products', [row('c')]);
    await putRows('products', [row('d')]);
    await rowsAfter('products', next, heard[1]);
    expect(keptRows('products')).toBeUndefined();
    const whole = await all('products');
    expect(keptRows('products')).toBe(whole);
    await wipe();
    off();
    expect(keptRows('products')).toBeUndefined();
  });

  it('rowsAfter puts only the named rows in place and answers what all answers', async () => {
    await putRows('products', ['b', 'd', 'f', 'h'].map((id) => ({ id, serverId: id, _sync: 'synced' as const, _error: null, updatedAt: 't', name: id })));
    const before = await all('products');
    const untouched = before.find((r) => r.id === 'h');
    let change: { store: 'products'; ids?: readonly string[] } = { store: 'products' };
    const off = subscribe((c) => { if (c.store === 'products') change = c as typeof change; });
    // a new row between, one changed, one deleted, one hidden by the pull, and a key never stored
    await putRows('products', [
      { id: 'a', serverId: 'a', _sync: 'synced', _error: null, updatedAt: 't', name: 'a' },
      { id: 'e', serverId: 'e', _sync: 'synced', _error: null, updatedAt: 't', name: 'e' },
      { ...before[1], name: 'D2' },
      { ...before[2], deletedAt: '2026-01-01' },
    ]);
    const first = change;
    off();
    const next = await rowsAfter('products', before, { store: 'products', ids: [...first.ids!, 'b', 'zz'] });
    expect(cached('products')).toBe(next);
    expect(next).toEqual(await all('products'));
    expect(next.map((r) => r.id)).toEqual(['a', 'b', 'd', 'e', 'h']);
    expect(next.find((r) => r.id === 'h')).toBe(untouched);
    // No rows named: read whole.
    expect(await rowsAfter('products', before, { store: 'products' })).toEqual(next);
  });
});
