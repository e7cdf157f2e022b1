// Hooks that follow the local store, the connection, and screen snapshots of the last visit.
import { useCallback, useEffect, useRef, useState, useSyncExternalStore, type DependencyList } from 'react';
import { all, cached, subscribe, versionOf, type LocalRow, type StoreName } from '../../cloud/localdb';
import { checkHealth, isReachable, onReachabilityChange } from '../../cloud/transport';
import { currentBusinessId } from '../../cloud/session';
import { loadContactMap } from '../../cloud/endpoints/contacts';
import { snapshotStore, type Snapshots } from '../root/snapshots';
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

export function useLocalRows(store: StoreName): LocalRow[] | undefined {
  const [rows, setRows] = useState<LocalRow[] | undefined>(() => cached(store));
  useEffect(() => {
    let alive = true;
    const read = () => { all(store).then((r) => { if (alive) setRows(r); }, () => {}); };
    read();
    const off = subscribe(read);
    return () => { alive = false; off(); };
  }, [store]);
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
