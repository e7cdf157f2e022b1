// Hooks that follow the local store, the connection, and screen snapshots of the last visit.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type DependencyList } from 'react';
import { all, cached, keptRows, rowsAfter, subscribe, versionOf, type LocalRow, type StoreChange, type StoreName } from '../../cloud/localdb';
import { checkHealth, isReachable, onReachabilityChange } from '../../cloud/transport';
import { currentBusinessId } from '../../cloud/session';
import { loadContactMap } from '../../cloud/endpoints/contacts';
import { snapshotStore, type Snapshots } from './snapshots';
import { SNAPSHOT_FRESH_MS, useLoad, type LoadState } from './useLoad';

export function snapshotKey(...parts: unknown[]): string {
  return parts.map((p) => (p === null || p === undefined ? '' : String(p))).join(':');
}

export type SnapshotLoadState<T> = LoadState<T> & { asOf: number | null };

type Loaded<T> = { name: string; data: T | null; at: number | null };

export function useSnapshot<T>(name: string, loader: () => Promise<T>, deps: DependencyList, onSignedOut?: () => void,
  opts: { ready?: boolean; freshMs?: number; snapshots?: Snapshots; shop?: string | null } = {}): SnapshotLoadState<T> {
  const { ready = true, freshMs = SNAPSHOT_FRESH_MS, snapshots = snapshotStore } = opts;
  const shop = opts.shop !== undefined ? opts.shop : currentBusinessId();
  const [saved, setSaved] = useState(() => snapshots.read(shop, name));
  const seen = useRef(`${shop}|${name}`);
  if (seen.current !== `${shop}|${name}`) {
    seen.current = `${shop}|${name}`;
    setSaved(snapshots.read(shop, name));
  }
  const bypass = useRef(false);
  const load = useLoad<Loaded<T> | null>(async () => {
    if (!ready) return null;
    const snap = snapshots.read(shop, name);
    if (snap && !bypass.current && Date.now() - snap.at < freshMs) return { name, data: snap.data as T, at: snap.at };
    bypass.current = false;
    const data = await loader();
    snapshots.write(shop, name, data);
    return { name, data, at: null };
  }, [...deps, name, ready, shop], onSignedOut);
  const reload = useCallback(() => { bypass.current = true; load.reload(); }, [load.reload]); // eslint-disable-line react-hooks/exhaustive-deps
  const mine = load.data && load.data.name === name ? load.data : null;
  return {
    ...load,
    data: mine ? mine.data : ((saved?.data as T | undefined) ?? null),
    asOf: mine ? mine.at : (saved?.at ?? null),
    loading: load.loading || !ready,
    reload,
  };
}

// One follower per store, shared by every screen that shows it: it reads the store once (not at
// all when the cached list holds every write since it was read), then only the rows a write names
// (the whole store again only when a write names none), and never for writes to other stores.
/** The rows before a change and the keys it named; null when the rows were read whole. */
export type RowsChange = { before: LocalRow[]; ids: readonly string[] } | null;
type RowsListener = (rows: LocalRow[], change: RowsChange) => void;

interface Follower {
  rows: LocalRow[] | undefined;
  users: Set<RowsListener>;
  queue: Promise<void>;
  off: () => void;
}
const followers = new Map<StoreName, Follower>();

/** Calls onRows with the store's shown rows now (when read) and after every change of that store. */
export function followLocalRows(store: StoreName, onRows: RowsListener): () => void {
  let f = followers.get(store);
  if (!f) {
    const follower: Follower = { rows: undefined, users: new Set(), queue: Promise.resolve(), off: () => {} };
    const step = (change: StoreChange | null) => {
      // In order, each from the rows the one before left.
      follower.queue = follower.queue.then(async () => {
        const before = follower.rows;
        const next = change ? await rowsAfter(store, before, change) : keptRows(store) ?? await all(store);
        if (next === before) return;
        follower.rows = next;
        const told: RowsChange = before && change?.ids ? { before, ids: change.ids } : null;
        for (const u of [...follower.users]) u(next, told);
      }).catch(() => undefined);
    };
    follower.off = subscribe((change) => { if (change.store === store) step(change); });
    step(null);
    followers.set(store, follower);
    f = follower;
  }
  const mine = f;
  mine.users.add(onRows);
  if (mine.rows) onRows(mine.rows, null);
  return () => {
    mine.users.delete(onRows);
    if (mine.users.size === 0 && followers.get(store) === mine) {
      mine.off();
      followers.delete(store);
    }
  };
}

export function useLocalRows(store: StoreName): LocalRow[] | undefined {
  const [rows, setRows] = useState<LocalRow[] | undefined>(() => followers.get(store)?.rows ?? cached(store));
  useEffect(() => followLocalRows(store, (r) => setRows(r)), [store]);
  return rows;
}

export function useStoreVersion(...stores: StoreName[]): string {
  const snapshot = () => stores.map((s) => versionOf(s)).join('.');
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}

function browserOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

export function useOnline(): boolean {
  const [online, setOnline] = useState(() => browserOnline() && isReachable());
  useEffect(() => {
    const update = () => setOnline(browserOnline() && isReachable());
    const onOnline = () => { update(); if (!isReachable()) void checkHealth(); };
    const onOffline = () => setOnline(false);
    const onFocus = () => { if (!isReachable()) void checkHealth(); };
    window.addEventListener('online', onOnline);
    window.addEventListener('offline', onOffline);
    window.addEventListener('focus', onFocus);
    const off = onReachabilityChange(update);
    return () => {
      window.removeEventListener('online', onOnline);
      window.removeEventListener('offline', onOffline);
      window.removeEventListener('focus', onFocus);
      off();
    };
  }, []);
  return online;
}

export function useContactMap(onSignedOut?: () => void): LoadState<Map<string, Record<string, unknown>>> {
  const online = useOnline();
  const version = useStoreVersion('contacts');
  return useLoad(() => loadContactMap(), [online, version], onSignedOut);
}

/**
 * A function that never changes and always runs the latest `fn`. It is made in this hook's own
 * scope and holds only the ref: a callback memoized in a component holds that render's whole scope
 * for as long as it lives, and through the older callbacks kept there, older renders with all
 * their data (at a big shop, a copy of the item lists per render).
 */
export function useStableCallback<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  const ref = useRef(fn);
  ref.current = fn;
  return useState(() => callerOf(ref))[0];
}

function callerOf<A extends unknown[], R>(ref: { current: (...args: A) => R }): (...args: A) => R {
  return (...args) => ref.current(...args);
}
