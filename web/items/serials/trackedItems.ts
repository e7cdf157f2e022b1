// The kept items that move by serial number or by batch: the sets of their ids (local and server)
// that lines look up to know which entry to show, read once per screen.
import { useEffect, useState } from 'react';
import { all, type LocalRow } from '../../cloud/localdb';

/** The ids, local and server, of the rows with the flag set. */
export function idsWith(rows: readonly LocalRow[], flag: 'tracksSerials' | 'tracksBatches'): Set<string> {
  const out = new Set<string>();
  for (const r of rows) {
    if (r.deletedAt || r[flag] !== true) continue;
    out.add(r.id);
    if (r.serverId) out.add(r.serverId);
  }
  return out;
}

function useTrackedIds(flag: 'tracksSerials' | 'tracksBatches'): Set<string> {
  const [ids, setIds] = useState<Set<string>>(() => new Set());
  useEffect(() => {
    let live = true;
    all('products').then((rows) => { if (live) setIds(idsWith(rows, flag)); }).catch(() => undefined);
    return () => { live = false; };
  }, [flag]);
  return ids;
}

export const useSerialItemIds = (): Set<string> => useTrackedIds('tracksSerials');
export const useBatchItemIds = (): Set<string> => useTrackedIds('tracksBatches');
