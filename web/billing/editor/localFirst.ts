// The list behind every picker: the local rows at once, then the cloud's answer merged in. With
// merge on, the cloud is not asked again while the local rows already answer the text.
import { useEffect, useRef, useState } from 'react';

export interface LocalFirstList<T> {
  items: T[] | undefined;
  busy: boolean;
  online: boolean;
}

export const CLOUD_PAUSE_MS = 300;

const keyOf = (r: { id?: unknown; serverId?: unknown }): string => String(r.serverId ?? r.id ?? '');

/** Local rows (each replaced by the cloud's row of the same server id), then the cloud's others. */
export function mergeRows<T extends { id?: unknown; serverId?: unknown }>(local: readonly T[], cloud: readonly T[]): T[] {
  const byId = new Map(cloud.map((r) => [String(r.id ?? ''), r]));
  const out = local.map((r) => (r.serverId && byId.has(String(r.serverId)) ? byId.get(String(r.serverId))! : r));
  const seen = new Set(out.map(keyOf));
  for (const r of cloud) if (!seen.has(keyOf(r))) out.push(r);
  return out;
}

export function useLocalFirstList<T extends object>(
  local: readonly T[] | undefined, text: string, online: boolean,
  serverFetch: ((text: string) => Promise<T[]>) | null, localFilter: (rows: readonly T[], text: string) => T[], merge = true,
): LocalFirstList<T> {
  const [cloud, setCloud] = useState<{ text: string; rows: T[] } | null>(null);
  const asked = useRef(false);
  const localRows = local ? localFilter(local, text) : undefined;
  const skip = !online || !serverFetch || (merge && asked.current && (localRows?.length ?? 0) > 0);
  useEffect(() => {
    if (skip) return;
    let live = true;
    const run = () => serverFetch!(text).then((rows) => { if (live) setCloud({ text, rows }); }, () => undefined);
    const first = !asked.current;
    asked.current = true;
    if (first) { run(); return () => { live = false; }; }
    const t = setTimeout(run, CLOUD_PAUSE_MS);
    return () => { live = false; clearTimeout(t); };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text, skip]);
  const cloudRows = cloud && cloud.text === text ? cloud.rows : null;
  let items: T[] | undefined;
  if (!online || !cloudRows) items = localRows;
  else items = merge ? mergeRows((localRows ?? []) as Array<T & { id?: unknown; serverId?: unknown }>, cloudRows as Array<T & { id?: unknown; serverId?: unknown }>) : cloudRows;
  return { items, busy: items === undefined, online };
}
