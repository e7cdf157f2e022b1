// A cloth shop's bill: picking an article that has sizes and colours on this computer opens the
// size and colour sheet, and the sheet's lines take the article's row, one row per variant.
import { useState, type ReactNode } from 'react';
import { useLocalRows } from '../../shell/state/hooks';
import { variantsOf } from '../../items/sizes';
import { VariantMatrix } from '../../trades/garments/VariantMatrix';
import type { Product } from '../../items/product';
import { translate } from '../../i18n/translate';
import { keptServiceItems, refreshServiceItems, type ServiceItemLite } from '../../cloud/cache/shopLookups';
import { alterationChoice, type AlterationSuggestion } from '../../trades/garments/alteration';
import { AlterationDialog } from '../../trades/garments/AlterationDialog';
import { applyItem, applyService, blankRow, isFilled, type InvoiceFormRow, type ServiceRow } from './form';

/** The rows after the sheet: the asking row (else the first empty one, else the end) becomes one row per variant. */
export function rowsWithVariants(rows: readonly InvoiceFormRow[], key: number, picked: readonly { product: Product & { id: string }; qty: string }[],
  inclusiveDefault: boolean): InvoiceFormRow[] {
  const made = picked.map((p) => ({ ...applyItem(blankRow(), p.product, inclusiveDefault), quantity: p.qty }));
  const at = rows.findIndex((r) => r.key === key);
  const i = at >= 0 ? at : rows.findIndex((r) => !isFilled(r));
  const next = i >= 0 ? [...rows.slice(0, i), ...made, ...rows.slice(i + 1)] : [...rows, ...made];
  return next.every(isFilled) ? [...next, blankRow()] : next;
}

export function useGarmentLines(on: boolean, inclusiveDefault: boolean, setRows: (fn: (rows: InvoiceFormRow[]) => InvoiceFormRow[]) => void):
  { onPicked: (key: number, product: Product) => void; sheet: ReactNode } {
  const local = useLocalRows('products') as Product[] | undefined;
  const [open, setOpen] = useState<{ key: number; parent: Product; variants: (Product & { id: string })[] } | null>(null);
  const onPicked = (key: number, product: Product) => {
    if (!on || !local) return;
    const variants = variantsOf(product, local) as (Product & { id: string })[];
    if (variants.length) setOpen({ key, parent: product, variants });
  };
  const sheet = open ? (
    <VariantMatrix parent={open.parent} variants={open.variants} onClose={() => setOpen(null)}
      onDone={(picked) => { const key = open.key; setOpen(null); setRows((rows) => rowsWithVariants(rows, key, picked, inclusiveDefault)); }} />
  ) : null;
  return { onPicked, sheet };
}

/** The row list with a service on the first empty row, or on a new one. */
export function rowsWithService(rows: readonly InvoiceFormRow[], s: ServiceRow): InvoiceFormRow[] {
  const i = rows.findIndex((r) => !isFilled(r));
  const next = i >= 0 ? rows.map((r, j) => (j === i ? applyService(r, s) : r)) : [...rows, applyService(blankRow(), s)];
  return next.every(isFilled) ? [...next, blankRow()] : next;
}

export function AlterationButton({ shop, online, rows, setRows }: {
  shop: string | null; online: boolean; rows: readonly InvoiceFormRow[]; setRows: (rows: InvoiceFormRow[]) => void;
}) {
  const [open, setOpen] = useState<{ yours: ServiceItemLite[]; suggest: AlterationSuggestion[] } | null>(null);
  const put = (s: ServiceItemLite) => { setOpen(null); setRows(rowsWithService(rows, s as unknown as ServiceRow)); };
  const press = () => {
    const c = alterationChoice(keptServiceItems(shop) ?? []);
    if (c.kind === 'one') put(c.service);
    else setOpen({ yours: c.yours, suggest: c.suggest });
  };
  // A made suggestion is read back with the shop's services and goes on the bill.
  const made = async () => {
    const before = new Set((keptServiceItems(shop) ?? []).map((s) => s.id));
    const all = await refreshServiceItems(shop);
    const fresh = (all ?? []).find((s) => !before.has(s.id));
    if (fresh) put(fresh);
    else setOpen(null);
  };
  return (
    <>
      <button type="button" className="btn" onClick={press}>{translate('+ Alteration')}</button>
      {open && <AlterationDialog yours={open.yours} suggest={open.suggest} online={online} pick={put} made={made} close={() => setOpen(null)} />}
    </>
  );
}
