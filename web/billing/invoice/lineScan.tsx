// Scanning into the invoice grid: a code finds its item (or a scale sticker its item with a weight
// or a price) and lands on a row: the same item's row in its own unit counts one more, else the
// first empty row or a new one takes it. A sticker with a price is a packet of its own, never merged.
import { useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import type { Product } from '../../items/product';
import { addOneToQty, type ScaleHit } from '../../items/codes';
import { productByCode, productByCodeOrName, productByScaleCode } from '../../items/lookup';
import { ScanButton } from '../../items/ScanButton';
import { toQtyMillis } from '../../shell/format';
import { qtyText } from '../helpers';
import { applyItem, blankRow, isFilled, type InvoiceFormRow } from './form';

const rupees = (paise: number) => (paise / 100).toFixed(2);
const sameItem = (r: InvoiceFormRow, p: Product) => r.product?.id === p.id && !r.unit;

/** The rows after a scanned hit, with the key of the row it landed on. */
export function scanRows(rows: readonly InvoiceFormRow[], hit: ScaleHit, inclusiveDefault: boolean): { rows: InvoiceFormRow[]; key: number } {
  const item = hit.item as Product & { id: string };
  const priced = 'pricePaise' in hit;
  const qty = 'qty' in hit ? hit.qty : null;
  if (!priced) {
    const same = rows.find((r) => sameItem(r, item));
    if (same) {
      const had = toQtyMillis(same.quantity);
      const add = qty ? toQtyMillis(qty) : null;
      const now = had !== null && add !== null ? qtyText(had + add) : addOneToQty(same.quantity);
      return { rows: rows.map((r) => (r.key === same.key ? { ...r, quantity: now } : r)), key: same.key };
    }
  }
  const empty = rows.find((r) => !isFilled(r));
  const target = empty ?? blankRow();
  let next = applyItem({ ...target, tradeFields: undefined }, item, inclusiveDefault);
  next = { ...next, quantity: qty ?? '1' };
  if (priced) next = { ...next, priceOverride: rupees(hit.pricePaise), inclusive: true };
  const out = empty ? rows.map((r) => (r.key === target.key ? next : r)) : [...rows, next];
  return { rows: out.some((r) => !isFilled(r)) ? out : [...out, blankRow()], key: next.key };
}

/** A typed text is looked up by code or name; a scanned one by code, then as a scale sticker. */
export async function findScanned(code: string, typed: boolean): Promise<ScaleHit | null> {
  const direct = typed ? await productByCodeOrName(code) : await productByCode(code);
  if (direct) return direct.notForSale ? null : { item: direct };
  const sticker = await productByScaleCode(code);
  return sticker && !sticker.item.notForSale ? sticker : null;
}

export function ScanBox({ onHit }: { onHit: (hit: ScaleHit) => string }) {
  const [text, setText] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const look = async (raw: string, typed: boolean): Promise<string | null> => {
    const code = raw.trim();
    if (!code) return null;
    const hit = await findScanned(code, typed);
    if (!hit) { const miss = translateWith('No item with code {0} — search by name or + New item', code); setNote(miss); return null; }
    setNote(null);
    return onHit(hit);
  };
  return (
    <div className="row inv-scan" style={{ gap: 8, flex: '1 1 420px', flexWrap: 'wrap' }}>
      <input aria-label={translate('Scan a barcode here, or type the code and press Enter')} placeholder={translate('Scan a barcode here, or type the code and press Enter')}
        value={text} style={{ flex: '1 1 280px' }} onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Enter') return;
          e.preventDefault();
          const typed = text;
          void look(typed, true).then((found) => { if (found) setText((t) => (t === typed ? '' : t)); });
        }} />
      <ScanButton continuous onCode={(c) => look(c, false)} />
      {note && <div className="g-warn" role="status" style={{ flex: '1 1 100%' }}>{note}</div>}
    </div>
  );
}

/** The scan box beside the lines' title, so scanning costs the grid no row of its own. */
export function LinesScanBox({ rows, onRows, inclusiveDefault }: { rows: InvoiceFormRow[]; onRows: (rows: InvoiceFormRow[]) => void; inclusiveDefault: boolean }) {
  // Scans land faster than the rows come back round; each one builds on the last.
  const rowsRef = useRef(rows);
  rowsRef.current = rows;
  return (
    <ScanBox onHit={(hit) => {
      const out = scanRows(rowsRef.current, hit, inclusiveDefault);
      rowsRef.current = out.rows;
      onRows(out.rows);
      const now = out.rows.find((r) => r.key === out.key);
      return `${hit.item.name} · ${now?.quantity ?? ''}`;
    }} />
  );
}
