// The list behind every picker: the local rows at once, then the cloud's answer merged in. With
// merge on, the cloud is not asked again while the local rows already answer the text.
import { useEffect, useRef, useState } from 'react';
import { LIST_FETCH_WAIT_MS, listFetchTiming, mergeRows } from '../../cloud/filters/listFilters';

export interface LocalFirstList<T> {
  items: T[] | undefined;
  busy: boolean;
  online: boolean;
}

type Row = { id?: string; serverId?: string | null; _sync?: string | null };

export function useLocalFirstList<T extends Row>(
  local: readonly T[] | undefined, text: string, online: boolean,
  serverFetch: ((text: string) => Promise<T[]>) | null, localFilter: (rows: readonly T[], text: string) => T[], merge = true,
): LocalFirstList<T> {
  const [cloud, setCloud] = useState<{ text: string; rows: T[] } | null>(null);
  const asked = useRef(false);
  const localRows = local ? localFilter(local, text) : undefined;
  const timing = !online || !serverFetch ? 'skip' : listFetchTiming(!asked.current, merge, localRows?.length ?? 0);
  useEffect(() => {
    if (timing === 'skip') return;
    let live = true;
    const run = () => serverFetch!(text).then((rows) => { if (live) setCloud({ text, rows }); }, () => undefined);
    asked.current = true;
    if (timing === 'now') { run(); return () => { live = false; }; }
    const t = setTimeout(run, LIST_FETCH_WAIT_MS);
    return () => { live = false; clearTimeout(t); };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, timing]);
  const cloudRows = cloud && cloud.text === text ? cloud.rows : null;
  let items: T[] | undefined;
  if (!online || !cloudRows) items = localRows;
  else items = merge ? mergeRows(localRows ?? [], cloudRows) : cloudRows;
  return { items, busy: items === undefined, online };
}
