// The shop's active price lists: read with their item prices while online and kept for the session,
// so a festival price or a customer's rate card prices the counter's cart and the invoice editor's
// lines through the one rule, also after the connection drops.
import { useEffect, useState } from 'react';
import { documentCalls } from '../cloud/endpoints/catalogue';
import { itemsOf, readAllPages } from '../cloud/endpoints/request';
import { readRulePriceList, type RulePriceList } from './priceRule';

let known: { shop: string; lists: RulePriceList[] } | null = null;

/** Every active list with its items, or null when any read failed (the counter then keeps what it knew). */
export async function readPriceLists(): Promise<RulePriceList[] | null> {
  try {
    const rows = itemsOf<Record<string, unknown>>(await documentCalls.listActivePriceLists())
      .filter((r) => typeof r.id === 'string' && r.id && r.isActive !== false);
    // A list holds more item prices than one page: every page is read.
    return await Promise.all(rows.map(async (r) => readRulePriceList(r,
      (await readAllPages<Record<string, unknown>>((page) => documentCalls.listPriceListItems(String(r.id), { page }))).items)));
  } catch {
    return null;
  }
}

/** The lists bills are priced from, read again whenever the page comes online for this shop; null
 * until a read of this session ended (a failed one answers what was known, or none). */
export function useShopPriceLists(shop: string | null, online: boolean, read = readPriceLists): readonly RulePriceList[] | null {
  const [lists, setLists] = useState<readonly RulePriceList[] | null>(() => (known && known.shop === shop ? known.lists : null));
  useEffect(() => {
    if (!shop) { setLists(null); return undefined; }
    if (known?.shop !== shop) setLists(null);
    if (!online) return undefined;
    let live = true;
    void read().then((got) => {
      if (!live) return;
      if (got !== null) known = { shop, lists: got };
      setLists(got ?? (known?.shop === shop ? known.lists : NO_LISTS));
    });
    return () => { live = false; };
  }, [shop, online, read]);
  return lists;
}

export const NO_LISTS: readonly RulePriceList[] = Object.freeze([]);
