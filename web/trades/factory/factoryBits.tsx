// Small pickers and formats the factory, job-work and load desks share.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/translate';
import { listProducts } from '../../cloud/endpoints/products';
import { listContacts } from '../../cloud/endpoints/contacts';
import { itemsOf } from '../../cloud/endpoints/request';

export interface Picked { id: string; name: string }

const SHOWN = 6;
const nameOf = (r: Record<string, unknown>): string => String(r.displayName || r.name || r.legalName || '');

/** Today in India time, "YYYY-MM-DD". */
export function istToday(now: number = Date.now()): string {
  return new Date(now + 330 * 60_000).toISOString().slice(0, 10);
}

/** "12.5 KG", or just the quantity when there is no unit. */
export function qtyWithUnit(qty: string | number | null | undefined, unit?: string | null): string {
  const q = qty === null || qty === undefined ? '' : String(qty);
  return unit ? `${q} ${unit}` : q;
}

function SearchPick({ label, value, onPick, find }: {
  label: string; value: Picked | null; onPick: (p: Picked | null) => void;
  find: (text: string) => Promise<Record<string, unknown>[]>;
}) {
  const [text, setText] = useState('');
  const [found, setFound] = useState<Picked[]>([]);
  const asked = text.trim();
  useEffect(() => {
    if (value || asked.length < 2) { setFound([]); return; }
    // An answer to an older search is dropped.
    let alive = true;
    find(asked)
      .then((rows) => { if (alive) setFound(rows.slice(0, SHOWN).map((r) => ({ id: String(r.id), name: nameOf(r) }))); })
      .catch(() => { if (alive) setFound([]); });
    return () => { alive = false; };
  }, [asked, value, find]);

  if (value) {
    return (
      <span className="row" style={{ gap: 8, alignItems: 'center' }}>
        <b data-picked>{value.name}</b>
        <button type="button" className="btn link" onClick={() => onPick(null)}>{translate('Change')}</button>
      </span>
    );
  }
  return (
    <span className="stack" style={{ gap: 4 }}>
      <input className="input" aria-label={label} placeholder={label} value={text} onChange={(e) => setText(e.target.value)} />
      {found.length > 0 && (
        <span className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          {found.map((f) => (
            <button key={f.id} type="button" className="btn link" onClick={() => { onPick(f); setText(''); }}>{f.name}</button>
          ))}
        </span>
      )}
    </span>
  );
}

const findItems = async (text: string) => itemsOf<Record<string, unknown>>(await listProducts({ search: text }));

/** An item picked by name: from the second letter typed, the first six items found. */
export function ItemSearchPick({ label, value, onPick }: { label: string; value: Picked | null; onPick: (p: Picked | null) => void }) {
  return <SearchPick label={label} value={value} onPick={onPick} find={findItems} />;
}

/** A party picked by name, on the side given (CUSTOMER, VENDOR). */
export function PartySearchPick({ label, value, onPick, type }: { label: string; value: Picked | null; onPick: (p: Picked | null) => void; type: string }) {
  const [find] = useState(() => async (text: string) => itemsOf<Record<string, unknown>>(await listContacts({ search: text, side: type })));
  return <SearchPick label={label} value={value} onPick={onPick} find={find} />;
}
