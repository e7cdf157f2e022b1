// The shop's active price lists, read while online for a select on a bill or a party.
import { useEffect, useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';

export interface PriceListChoice { id: string; name: string }

/** The active lists while online; null while they are read (or not wanted), [] when the read failed. */
export function useActivePriceLists(wanted: boolean, online: boolean): PriceListChoice[] | null {
  const [lists, setLists] = useState<PriceListChoice[] | null>(null);
  useEffect(() => {
    if (!wanted || !online) return undefined;
    let live = true;
    setLists(null);
    documentCalls.listActivePriceLists().then((reply) => {
      const rows = itemsOf<Record<string, unknown>>(reply).filter((r) => typeof r.id === 'string' && r.id)
        .map((r) => ({ id: String(r.id), name: typeof r.name === 'string' && r.name ? r.name : String(r.id) }));
      if (live) setLists(rows);
    }, () => { if (live) setLists([]); });
    return () => { live = false; };
  }, [wanted, online]);
  return lists;
}
