// Finds an item for a stock tool: by name among the kept items, by code or by the camera.
import { useState } from 'react';
import { filterItems, syncedOnly } from '../cloud/filters/listFilters';
import { useLocalRows, useOnline } from '../shell/state/hooks';
import { productByCode } from '../items/lookup';
import { ScanButton } from '../items/ScanButton';
import { translate, translateWith } from '../i18n/translate';
import type { EntryProduct } from './stockRules';

type Row = EntryProduct & { _sync?: string | null; serverId?: string | null };

export function ItemSearchBox({ onProduct, placeholder }: { onProduct: (p: EntryProduct) => void; placeholder: string }) {
  const online = useOnline();
  const local = useLocalRows('products') as unknown as Row[] | undefined;
  const [text, setText] = useState('');
  const [miss, setMiss] = useState<string | null>(null);
  const rows = online ? syncedOnly(local) : local;
  const matches = text.trim().length >= 2 ? (filterItems(rows, text) ?? []).slice(0, 8) : [];
  const take = (p: EntryProduct) => { onProduct(p); setText(''); setMiss(null); };
  const byCode = async (code: string): Promise<string | null> => {
    const p = await productByCode(code.trim(), online);
    if (!p) { setMiss(translateWith('No item with code {0}', code.trim())); return null; }
    take(p as unknown as EntryProduct);
    return String((p as { name?: unknown }).name ?? '');
  };
  return (
    <div className="stock-search">
      <div className="row" style={{ gap: 8 }}>
        <input autoFocus value={text} placeholder={placeholder} aria-label={placeholder} style={{ flex: 1 }}
          onChange={(e) => { setText(e.target.value); setMiss(null); }}
          onKeyDown={(e) => { if (e.key === 'Enter' && text.trim()) { e.preventDefault(); void byCode(text); } }} />
        <ScanButton continuous onCode={byCode} miss={(c) => translateWith('No item with code {0}', c)} />
      </div>
      {matches.length > 0 && (
        <div className="row" style={{ flexWrap: 'wrap', gap: 6, marginTop: 6 }}>
          {matches.map((m) => <button key={m.id} type="button" className="btn" onClick={() => take(m)}>{m.name}</button>)}
        </div>
      )}
      {miss && <div className="muted" role="status" style={{ marginTop: 6 }}>{miss}</div>}
      {!miss && text.trim().length >= 2 && matches.length === 0 && (
        <div className="muted" style={{ marginTop: 6 }}>{translate('No item matches that name.')}</div>
      )}
    </div>
  );
}
