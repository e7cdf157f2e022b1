// Making or changing a school kit: its name, class, kit price and the books in it. The cloud keeps
// kits, so this form works online only and nothing is kept when a save does not get through.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { del, postJson, putJson } from '../../cloud/endpoints/request';
import { ItemPicker } from '../../billing/editor/pickers';
import { kitBodyOf, kitFormOf, kitQuantityOk, withKitItem, type KitForm, type SchoolKit } from './schoolKits';

const failText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : fallback);

export function SchoolKitForm({ kit, done, cancel }: { kit: SchoolKit | null; done: () => void; cancel: () => void }) {
  const [f, setF] = useState<KitForm>(() => kitFormOf(kit));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const body = kitBodyOf(f);
  const badQty = f.lines.some((l) => !kitQuantityOk(l.quantity));
  const set = (patch: Partial<KitForm>) => setF((o) => ({ ...o, ...patch }));
  const run = async (act: () => Promise<unknown>, fallback: string) => {
    setBusy(true); setError(null);
    try { await act(); done(); } catch (e) { setError(failText(e, fallback)); } finally { setBusy(false); }
  };
  const path = kit ? `/stationery/kits/${encodeURIComponent(kit.id)}` : '/stationery/kits';
  return (
    <form className="kit-form" data-testid="kit-form" onSubmit={(e) => {
      e.preventDefault();
      if (body && !busy) void run(() => (kit ? putJson(path, body) : postJson(path, body)), translate('Could not save the kit.'));
    }}>
      <h3 style={{ marginTop: 0 }}>{kit ? translate('Change school kit') : translate('New school kit')}</h3>
      <label className="field"><span>{translate('Kit name')}</span>
        <input value={f.name} maxLength={120} placeholder={translate('e.g. Class 5 - CBSE')} autoFocus onChange={(e) => set({ name: e.target.value })} />
      </label>
      <label className="field"><span>{translate('Class')}</span>
        <input value={f.classLabel} maxLength={40} onChange={(e) => set({ classLabel: e.target.value })} />
      </label>
      <label className="field"><span>{translate('Kit price (₹, GST included)')}</span>
        <input value={f.price} inputMode="decimal" placeholder={translate('Blank = items at their own prices')} onChange={(e) => set({ price: e.target.value })} />
      </label>
      <fieldset style={{ display: 'grid', gap: 6, padding: 10, borderRadius: 8 }}>
        <legend>{translate('Books and items in the kit')}</legend>
        {f.lines.map((l, i) => (
          <div key={l.productId} className="row" style={{ gap: 8, alignItems: 'center' }}>
            <span style={{ flex: 1 }}>{l.name}</span>
            <input aria-label={`${translate('Quantity')} ${l.name}`} value={l.quantity} inputMode="decimal" style={{ width: 90 }}
              aria-invalid={!kitQuantityOk(l.quantity)}
              onChange={(e) => set({ lines: f.lines.map((x, j) => (j === i ? { ...x, quantity: e.target.value } : x)) })} />
            <button type="button" className="btn link" onClick={() => set({ lines: f.lines.filter((_, j) => j !== i) })}>{translate('Remove')}</button>
          </div>
        ))}
        <ItemPicker id="kit-item" placeholder={translate('Search a book or item to add')} onPick={(p) => setF((o) => withKitItem(o, p))} />
      </fieldset>
      {badQty && <p className="g-warn" role="alert">{translate('Each item needs a quantity above zero.')}</p>}
      {error && <p className="error" role="alert">{error}</p>}
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginTop: 8 }}>
        <button type="submit" className="btn primary" disabled={!body || busy}>{translate('Save kit')}</button>
        <button type="button" className="btn" onClick={cancel} disabled={busy}>{translate('Cancel')}</button>
        {kit && (
          <button type="button" className="btn danger" disabled={busy}
            onClick={() => void run(() => del(path), translate('Could not remove the kit.'))}>{translate('Remove kit')}</button>
        )}
      </div>
    </form>
  );
}
