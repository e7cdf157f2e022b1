// A school kit on the bill: its books become rows (each keeping its own GST), and a kit price is
// met by flat discounts spread over those rows by the bill arithmetic.
import { useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay, rupeesText, toQtyMillis } from '../../shell/format';
import { useLocalRows } from '../../shell/state/hooks';
import { kitPriceDiscounts } from '../kit';
import { cessRateOf, gstRateOf } from '../gstRate';
import type { LineCalcInput } from '../arithmetic';
import { kitParts, type SchoolKit } from '../../trades/kits/schoolKits';
import { SchoolKitPicker } from '../../trades/kits/SchoolKitPicker';
import type { Product } from '../../items/product';
import { applyItem, blankRow, isFilled, type InvoiceFormRow } from './form';

export interface KitOnBill { rows: InvoiceFormRow[]; note: string }

function rowInput(r: InvoiceFormRow, day: string, taxInvoice: boolean): LineCalcInput | null {
  const p = r.product;
  const qtyMillis = toQtyMillis(r.quantity);
  const rate = p ? (taxInvoice ? gstRateOf(p, day) : 0) : null;
  if (!p || qtyMillis === null || typeof p.sellingPricePaise !== 'number' || rate === null) return null;
  return { qtyMillis, unitPricePaise: p.sellingPricePaise, gstRateBps: rate, cessRateBps: taxInvoice ? cessRateOf(p, day) : 0, priceIncludesTax: r.inclusive === true };
}

/** The bill's rows with the kit's books in place of the first empty row (or at the end), and the kit's note. */
export function kitOnBill(kit: SchoolKit, products: readonly Product[], rows: readonly InvoiceFormRow[],
  opts: { inclusiveDefault: boolean; taxInvoice: boolean; day: string }): KitOnBill {
  const { ready, missing } = kitParts(kit);
  const made: InvoiceFormRow[] = [];
  for (const l of ready) {
    const p = products.find((x) => (x.id === l.productId || x.serverId === l.productId) && !x.deletedAt && x.isActive !== false);
    if (!p) { missing.push((l.name ?? '').trim() || '?'); continue; }
    made.push({ ...applyItem(blankRow(), p as Product & { id: string }, opts.inclusiveDefault), quantity: l.quantity, discount: '', discountPct: '' });
  }
  const notes: string[] = [];
  const price = kit.kitPricePaise;
  if (typeof price === 'number' && made.length) {
    const inputs = made.map((r) => rowInput(r, opts.day, opts.taxInvoice));
    if (inputs.some((x) => x === null)) notes.push(translate('Some books have no price or GST rate, so the kit price could not be shared over them. Set those first.'));
    else {
      const k = kitPriceDiscounts(inputs as LineCalcInput[], price);
      k.discounts.forEach((d, i) => { made[i] = { ...made[i], discount: d > 0 ? rupeesText(d) : '' }; });
      notes.push(k.listPaise > k.payPaise
        ? translateWith('Kit price {0}: the books are billed at their own prices, less {1} spread over them.', formatMoney(k.payPaise), formatMoney(k.listPaise - k.payPaise))
        : translateWith('The books come to {0}, not more than the kit price {1}: no discount given.', formatMoney(k.listPaise), formatMoney(price)));
    }
  }
  if (missing.length) notes.push(translateWith('Left out (not found): {0}.', missing.join(', ')));
  const at = rows.findIndex((r) => !isFilled(r));
  const next = at >= 0 ? [...rows.slice(0, at), ...made, ...rows.slice(at + 1)] : [...rows, ...made];
  return { rows: next.every(isFilled) ? [...next, blankRow()] : next, note: notes.join(' ') };
}

export function useSchoolKits(on: boolean, shop: string | null, online: boolean, opts: { inclusiveDefault: boolean; taxInvoice: boolean; billDay: string },
  rows: readonly InvoiceFormRow[], setRows: (rows: InvoiceFormRow[]) => void): ReactNode {
  const local = useLocalRows('products') as Product[] | undefined;
  const [open, setOpen] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  if (!on) return null;
  const add = (kit: SchoolKit) => {
    setOpen(false);
    const got = kitOnBill(kit, local ?? [], rows, { inclusiveDefault: opts.inclusiveDefault, taxInvoice: opts.taxInvoice, day: opts.billDay || istDay() });
    setNote(got.note || null);
    setRows(got.rows);
  };
  return (
    <div className="row" style={{ flexWrap: 'wrap', gap: 8, marginTop: 6 }}>
      <button type="button" className="btn" onClick={() => setOpen(true)}>{translate('+ School kit')}</button>
      {note && <span className="muted" role="status" data-testid="kit-note">{note}</span>}
      {open && <SchoolKitPicker shop={shop} online={online} add={add} close={() => setOpen(false)} />}
    </div>
  );
}
