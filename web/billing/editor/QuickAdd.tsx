// Side panels that add a party or an item without leaving a document: a short form, saved in the
// cloud when online (and written into this computer's store at once, so pickers see it) or made
// locally offline and sent later. The new row is handed back to the document that asked.
import { useId, useState, type ReactNode } from 'react';
import { createContact } from '../../cloud/endpoints/contacts';
import { createProduct } from '../../cloud/endpoints/products';
import { applyServerRows, createLocal, normalise, type StoreName } from '../../cloud/localdb';
import { translate } from '../../i18n/translate';
import { useEscape } from '../../shell/kit/escape';
import { toPaise } from '../../shell/format';
import { productPayload } from '../../items/payload';
import { GST_STATES } from '../settings';
import { phoneProblem } from '../../parties/rules';

export function SidePanel({ title, onClose, children }: { title: string; onClose: () => void; children?: ReactNode }) {
  const titleId = useId();
  useEscape(onClose);
  return (
    <div className="side-panel" role="dialog" aria-modal="true" aria-labelledby={titleId}
      style={{ position: 'fixed', top: 0, right: 0, bottom: 0, width: 'min(420px, 100vw)', zIndex: 55, overflowY: 'auto',
        background: 'var(--card-bg, #fff)', boxShadow: '-8px 0 24px rgba(0,0,0,0.18)', padding: '18px 20px' }}>
      <div className="between" style={{ marginBottom: 12 }}>
        <div id={titleId} style={{ fontSize: 16, fontWeight: 600 }}>{title}</div>
        <button type="button" className="btn link" aria-label={translate('Close')} onClick={onClose} style={{ minWidth: 40, minHeight: 40 }}>✕</button>
      </div>
      {children}
    </div>
  );
}

/** The error line and the buttons under a side panel's form. */
function PanelFoot({ err, busy, onClose }: { err: string | null; busy: boolean; onClose: () => void }) {
  return (
    <>
      {err && <div className="error" role="alert">{err}</div>}
      <div className="row">
        <button type="submit" className="btn primary" disabled={busy}>{busy ? translate('Saving…') : translate('Save and use')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </>
  );
}

/** Saves a new row: in the cloud when online (then kept here too), else made here and sent later. */
export async function saveNew(store: StoreName, fields: Record<string, unknown>, online: boolean,
  cloud: (f: Record<string, unknown>) => Promise<unknown>): Promise<Record<string, unknown>> {
  if (!online) return createLocal(store, fields);
  const row = (await cloud(fields)) as Record<string, unknown>;
  if (row && typeof row.id === 'string') {
    try { await applyServerRows(store, [normalise(row)]); } catch { /* the next pull brings it */ }
  }
  return row;
}

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));
const GSTIN_RE = /^\d{2}[A-Z0-9]{13}$/;

export function PartyQuickAdd({ name = '', type = 'CUSTOMER', online, shopState, onDone, onClose }: {
  name?: string; type?: 'CUSTOMER' | 'VENDOR'; online: boolean; shopState: string | null;
  onDone: (party: Record<string, unknown>) => void; onClose: () => void;
}) {
  const [displayName, setName] = useState(name);
  const [phone, setPhone] = useState('');
  const [gstin, setGstin] = useState('');
  const [state, setState] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const save = async () => {
    const n = displayName.trim();
    const g = gstin.trim();
    if (!n) { setErr(translate('Type the name first.')); return; }
    if (g && !GSTIN_RE.test(g)) { setErr(translate('A GSTIN has 15 letters and digits, starting with the state code.')); return; }
    const phoneBad = phoneProblem(phone);
    if (phoneBad) { setErr(translate(phoneBad)); return; }
    const fields: Record<string, unknown> = { displayName: n, type, stateCode: state || (g ? g.slice(0, 2) : shopState) };
    if (phone.trim()) fields.phone = phone.trim();
    if (g) fields.gstin = g;
    setBusy(true); setErr(null);
    try { onDone(await saveNew('contacts', fields, online, (f) => createContact(f))); } catch (e) { setErr(errText(e, 'Could not add the party')); setBusy(false); }
  };
  return (
    <SidePanel title={translate(type === 'VENDOR' ? 'New supplier' : 'New customer')} onClose={onClose}>
      <form className="stack" style={{ display: 'grid', gap: 10 }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <label className="field">{translate('Name')}
          <input autoFocus maxLength={120} value={displayName} onChange={(e) => setName(e.target.value)} /></label>
        <label className="field">{translate('Phone')}
          <input inputMode="tel" maxLength={20} value={phone} onChange={(e) => setPhone(e.target.value)} /></label>
        <label className="field">{translate('GSTIN')}
          <input placeholder={translate('GSTIN (leave blank if unregistered)')} maxLength={15} value={gstin}
            onChange={(e) => setGstin(e.target.value.toUpperCase().replace(/\s/g, ''))} /></label>
        <label className="field">{translate('State')}
          <select value={state} onChange={(e) => setState(e.target.value)}>
            <option value="">{translate('Same as the GSTIN, else your own state')}</option>
            {GST_STATES.map(([code, n]) => <option key={code} value={code}>{`${code} · ${n}`}</option>)}
          </select></label>
        <PanelFoot err={err} busy={busy} onClose={onClose} />
      </form>
    </SidePanel>
  );
}

const UNITS = ['PCS', 'NOS', 'KGS', 'GMS', 'LTR', 'MLT', 'MTR', 'BOX', 'PKT', 'SET', 'PAIR', 'BAG', 'DOZ'];
/** The GST rates an item is given here, in bps; "" = not known yet, "x" = exempt. */
const RATES = [0, 25, 300, 500, 1800, 4000];

export function ItemQuickAdd({ name = '', online, onDone, onClose }: {
  name?: string; online: boolean; onDone: (item: Record<string, unknown>) => void; onClose: () => void;
}) {
  const listId = useId();
  const [itemName, setName] = useState(name);
  const [price, setPrice] = useState('');
  const [unit, setUnit] = useState('PCS');
  const [hsn, setHsn] = useState('');
  const [rate, setRate] = useState('');
  const [inclusive, setInclusive] = useState(false);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const save = async () => {
    const n = itemName.trim();
    const paise = price.trim() ? toPaise(price) : null;
    const h = hsn.replace(/\s+/g, '');
    if (!n) { setErr(translate('Type the name first.')); return; }
    if (price.trim() && (paise === null || paise < 0)) { setErr(translate('Type the price in rupees, up to 2 decimals.')); return; }
    if (h && !/^\d{4,8}$/.test(h)) { setErr(translate('HSN is 4 to 8 digits.')); return; }
    const body = productPayload({
      name: n, unit: unit.trim().toUpperCase() || null, hsnCode: h || null, sellingPricePaise: paise, tracksBatches: false,
      gst: rate === 'x' ? { exempt: true } : { exempt: false, rateBps: rate ? Number(rate) : null }, priceIncludesTax: inclusive,
    }, false);
    setBusy(true); setErr(null);
    try { onDone(await saveNew('products', body, online, (f) => createProduct(f))); } catch (e) { setErr(errText(e, 'Could not save the item')); setBusy(false); }
  };
  return (
    <SidePanel title={translate('New item')} onClose={onClose}>
      <form style={{ display: 'grid', gap: 10 }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <label className="field">{translate('Item name')}
          <input autoFocus maxLength={200} value={itemName} onChange={(e) => setName(e.target.value)} /></label>
        <label className="field">{translate('Selling price (₹)')}
          <input inputMode="decimal" value={price} onChange={(e) => setPrice(e.target.value)} /></label>
        <label className="row" style={{ gap: 6 }}>
          <input type="checkbox" checked={inclusive} onChange={(e) => setInclusive(e.target.checked)} />{translate('Price includes GST')}</label>
        <label className="field">{translate('Unit')}
          <input list={listId} maxLength={10} value={unit} onChange={(e) => setUnit(e.target.value.toUpperCase())} /></label>
        <datalist id={listId}>{UNITS.map((u) => <option key={u} value={u} />)}</datalist>
        <label className="field">{translate('HSN code')}
          <input inputMode="numeric" maxLength={9} value={hsn} onChange={(e) => setHsn(e.target.value)} /></label>
        <label className="field">{translate('GST %')}
          <select value={rate} onChange={(e) => setRate(e.target.value)}>
            <option value="">{translate('Not known yet')}</option>
            <option value="x">{translate('Exempt')}</option>
            {RATES.map((r) => <option key={r} value={String(r)}>{`${r / 100}%`}</option>)}
          </select></label>
        <PanelFoot err={err} busy={busy} onClose={onClose} />
      </form>
    </SidePanel>
  );
}
