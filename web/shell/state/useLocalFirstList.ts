// The one hook of lists the local store also keeps: the kept rows show at once and offline, the
// cloud is asked at once on first display and 300 ms after later changes, and an answer made for
// other filters never reaches the screen.
import { useMemo, useRef } from 'react';
import type { LocalRow, StoreName } from '../../cloud/localdb';
import { useLocalRows, useOnline, useStoreVersion } from './hooks';
import { useLoad, type LoadState } from './useLoad';

export const LATER_RELOAD_MS = 300;

export type LocalFirstList<R, P> = {
  items: R[] | undefined;
  busy: boolean;
  online: boolean;
  server: LoadState<P | null>;
};

type Tagged<P> = { tag: string; page: P };
type Keyed = { id?: unknown; serverId?: unknown };

const keyOf = (r: Keyed): string => String(r.serverId ?? r.id ?? '');

/** The local rows in order, each replaced by the cloud's row of the same key, then the cloud's other rows. */
export function mergeRows<R extends Keyed>(local: readonly R[], cloud: readonly R[]): R[] {
  const byKey = new Map(cloud.map((r) => [keyOf(r), r]));
  const localKeys = new Set(local.map(keyOf));
  return [...local.map((r) => byKey.get(keyOf(r)) ?? r), ...cloud.filter((r) => !localKeys.has(keyOf(r)))];
}

export function useLocalFirstList<R extends Keyed, P extends { items?: R[] }>(
  store: StoreName,
  fetchPage: () => Promise<P>,
  deps: readonly unknown[],
  onSignedOut: (() => void) | undefined,
  // Undefined while the kept rows are still being worked out (shown as loading).
  localFilter: (rows: LocalRow[]) => R[] | undefined,
  showLocalFirst = true,
  merge = false,
): LocalFirstList<R, P> {
  const online = useOnline();
  const rows = useLocalRows(store);
  const version = useStoreVersion(store);
  const tag = JSON.stringify(deps);
  const local = useMemo(() => (rows ? localFilter(rows) : undefined), [rows, localFilter]);
  const shownLocal = showLocalFirst ? local : undefined;

  const firstRun = useRef(true);
  const seq = useRef(0);
  const now = useRef({ fetchPage, merge, shownCount: shownLocal?.length ?? 0 });
  now.current = { fetchPage, merge, shownCount: shownLocal?.length ?? 0 };

  const load = useLoad<Tagged<P> | null>(async () => {
    if (!online) return null;
    const run = ++seq.current;
    const askedFor = tag;
    if (!firstRun.current) {
      if (now.current.merge && now.current.shownCount > 0) return null;
      await new Promise((r) => setTimeout(r, LATER_RELOAD_MS));
      if (seq.current !== run) return null;
    }
    firstRun.current = false;
    const page = await now.current.fetchPage();
    return { tag: askedFor, page };
  }, [tag, online, version], onSignedOut);

  const answer = load.data && load.data.tag === tag ? load.data.page : null;
  let items: R[] | undefined;
  if (!online) items = local;
  else if (merge && shownLocal?.length && answer) items = mergeRows(shownLocal, answer.items ?? []);
  else items = answer ? answer.items ?? [] : shownLocal;
  return { items, busy: items === undefined, online, server: { ...load, data: answer } };
}
