// The shop's active price lists at the counter: read with their item prices while online and kept
// for the session, so a festival price or a customer's rate card prices the cart through the one rule.
import { useEffect, useState } from 'react';
import { documentCalls } from '../cloud/endpoints/catalogue';
import { itemsOf, readAllPages } from '../cloud/endpoints/request';
import { readRulePriceList, type RulePriceList } from '../billing/priceRule';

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

/** The lists the counter prices from: read again whenever the counter comes online for this shop. */
export function useCounterPriceLists(shop: string | null, online: boolean, read = readPriceLists): readonly RulePriceList[] {
  const [lists, setLists] = useState<readonly RulePriceList[]>(() => (known && known.shop === shop ? known.lists : []));
  useEffect(() => {
    if (!shop) { setLists([]); return undefined; }
    if (known?.shop !== shop) setLists([]);
    if (!online) return undefined;
    let live = true;
    void read().then((got) => {
      if (!live || got === null) return;
      known = { shop, lists: got };
      setLists(got);
    });
    return () => { live = false; };
  }, [shop, online, read]);
  return lists;
}
