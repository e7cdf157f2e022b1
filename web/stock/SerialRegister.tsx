// Serial and IMEI numbers: find one unit with its history, and see the units of every serial item.
import { useEffect, useState } from 'react';
import { lookupSerial, serialReport, updateSerial } from '../cloud/endpoints/stock';
import { splitCodes } from '../items/codes';
import { ScanButton } from '../items/ScanButton';
import { dateText } from '../shell/format';
import { markText, translate, translateWith } from '../i18n/translate';
import { stockErrorText } from './stockRules';

interface SerialEvent { at?: string; kind?: string; documentNumber?: string | null; partyName?: string | null }
interface FoundUnit { id: string; serialNo: string; status?: string; product?: { name?: string }; supplierName?: string | null; customerName?: string | null; events?: SerialEvent[] }
export interface SerialUnit extends FoundUnit { productId?: string; receivedAt?: string | null; imei2?: string | null; engineNo?: string | null; colour?: string | null; keyNo?: string | null }
interface SerialProduct { productId: string; name: string; inStock: number; sold: number; removed: number }

const STATUS: Record<string, string> = { IN_STOCK: markText('In stock'), SOLD: markText('Sold') };
const KIND: Record<string, string> = { PURCHASED: markText('Bought'), STOCK_IN: markText('Stock in'), SOLD: markText('Sold'), RETURNED: markText('Returned') };
export const statusText = (s?: string) => translate(STATUS[s ?? ''] ?? markText('Removed'));
export const eventKindText = (k?: string) => translate(KIND[k ?? ''] ?? markText('Removed'));

/** Whole days since a unit came in, never below 0. */
export function daysInStock(receivedAt: string | null | undefined, now: number = Date.now()): number | null {
  const t = receivedAt ? Date.parse(receivedAt) : NaN;
  if (!Number.isFinite(t)) return null;
  return Math.max(0, Math.floor((now - t) / 86_400_000));
}

/** The code a lookup uses: the first of the typed or scanned codes, none below 3 characters. */
export function lookupCode(text: string): string | null {
  const first = splitCodes(text)[0] ?? '';
  return first.length >= 3 ? first : null;
}

type Mode = 'vehicle' | 'phone' | null;
export function serialMode(trade: string | null | undefined, sections: readonly string[] | null | undefined): Mode {
  const s = sections ?? [];
  if (s.includes('vehicles')) return 'vehicle';
  if (trade === 'retail' && s.includes('electronics')) return 'phone';
  return null;
}

export function SerialUnitsView({ view, mode, onClose }: {
  view: { productId?: string; name: string; status: string }; mode: Mode; onClose: () => void;
}) {
  const [status, setStatus] = useState(view.status);
  const [units, setUnits] = useState<SerialUnit[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ id: string; imei2: string; colour: string; engineNo: string; keyNo: string } | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let live = true;
    setUnits(null);
    serialReport({ productId: view.productId, status })
      .then((r) => { if (live) { setUnits(((r as { items?: SerialUnit[] }).items) ?? []); setError(null); } }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, [view.productId, status, tick]);
  const save = async () => {
    if (!editing) return;
    try {
      await updateSerial(editing.id, mode === 'phone' ? { imei2: editing.imei2.trim() } : { engineNo: editing.engineNo.trim(), colour: editing.colour.trim(), keyNo: editing.keyNo.trim() });
      setEditing(null);
      setTick((n) => n + 1);
    } catch (e) {
      setError(stockErrorText(e));
    }
  };
  const head = [markText('Chassis / serial'), ...(view.productId ? [] : [markText('Item')]),
    ...(mode === 'vehicle' ? [markText('Colour'), markText('Engine no.'), markText('Key no.')] : mode === 'phone' ? [markText('IMEI 2')] : []),
    status === 'SOLD' ? markText('Sold to') : markText('Days in stock')];
  return (
    <div className="card" style={{ padding: '14px 18px', borderRadius: 12, marginTop: 12 }}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 8 }}>
        <b>{view.name}</b>
        <span className="row" style={{ gap: 6 }}>
          <button type="button" className={`btn${status === 'IN_STOCK' ? ' primary' : ''}`} onClick={() => setStatus('IN_STOCK')}>{translate('In stock')}</button>
          <button type="button" className={`btn${status === 'SOLD' ? ' primary' : ''}`} onClick={() => setStatus('SOLD')}>{translate('Sold')}</button>
          <button type="button" className="btn" onClick={onClose}>{translate('Close')}</button>
        </span>
      </div>
      {error && <div className="error-text" role="alert">{error}</div>}
      {units === null && !error ? <div className="muted">{translate('Reading…')}</div> : units && units.length === 0 ? <div className="muted">{translate('No units here.')}</div> : units && (
        <table className="table" style={{ width: '100%', fontSize: 13 }}>
          <thead><tr>{head.map((h) => <th key={h} style={{ textAlign: 'left' }}>{translate(h)}</th>)}{mode && <th />}</tr></thead>
          <tbody>
            {units.map((u) => {
              const e = editing?.id === u.id ? editing : null;
              const box = (k: 'imei2' | 'colour' | 'engineNo' | 'keyNo', label: string) => (
                <input aria-label={translate(label)} value={e![k]} maxLength={25} style={{ width: 110 }} onChange={(ev) => setEditing({ ...e!, [k]: ev.target.value })} />
              );
              return (
                <tr key={u.id}>
                  <td style={{ fontWeight: 600 }}>{u.serialNo}</td>
                  {!view.productId && <td>{u.product?.name ?? ''}</td>}
                  {mode === 'vehicle' && <><td>{e ? box('colour', markText('Colour')) : u.colour ?? ''}</td><td>{e ? box('engineNo', markText('Engine no.')) : u.engineNo ?? ''}</td><td>{e ? box('keyNo', markText('Key no.')) : u.keyNo ?? ''}</td></>}
                  {mode === 'phone' && <td>{e ? box('imei2', markText('IMEI 2')) : u.imei2 ?? ''}</td>}
                  <td>{status === 'SOLD' ? u.customerName ?? '' : daysInStock(u.receivedAt) ?? ''}</td>
                  {mode && (
                    <td>{e ? (
                      <span className="row" style={{ gap: 4 }}>
                        <button type="button" className="btn primary" onClick={() => void save()}>{translate('Save')}</button>
                        <button type="button" className="btn" onClick={() => setEditing(null)}>{translate('Cancel')}</button>
                      </span>
                    ) : (
                      <button type="button" className="btn link" onClick={() => setEditing({ id: u.id, imei2: u.imei2 ?? '', colour: u.colour ?? '', engineNo: u.engineNo ?? '', keyNo: u.keyNo ?? '' })}>{translate('Edit')}</button>
                    )}</td>
                  )}
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function SerialRegister({ trade, sections }: { trade?: string | null; sections?: readonly string[] | null }) {
  const mode = serialMode(trade, sections);
  const [text, setText] = useState('');
  const [found, setFound] = useState<FoundUnit[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [products, setProducts] = useState<SerialProduct[] | null>(null);
  const [view, setView] = useState<{ productId?: string; name: string; status: string } | null>(null);
  useEffect(() => {
    let live = true;
    serialReport().then((r) => { if (live) setProducts(((r as { products?: SerialProduct[] }).products) ?? []); }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, []);
  const find = async (raw: string) => {
    const code = lookupCode(raw);
    if (!code) return null;
    try {
      const r = (await lookupSerial(code)) as { items?: FoundUnit[] };
      setFound(r.items ?? []);
      setError(null);
    } catch (e) {
      setError(stockErrorText(e));
    }
    return null;
  };
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field" style={{ flex: 1, minWidth: 220 }}>
          <span>{translate('Serial or IMEI number')}</span>
          <input value={text} onChange={(e) => setText(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') void find(text); }} />
        </label>
        <button type="button" className="btn primary" disabled={text.trim().length < 3} onClick={() => void find(text)}>{translate('Find')}</button>
        <ScanButton onCode={(code) => { setText(code); return find(code); }} />
      </div>
      {error && <div className="error-text" role="alert" style={{ marginTop: 8 }}>{error}</div>}
      {found && found.length === 0 && <div className="muted" style={{ marginTop: 8 }}>{translate('No serial matches that.')}</div>}
      {found?.map((u) => (
        <div key={u.id} className="card" data-testid="serial-found" style={{ padding: '10px 14px', borderRadius: 10, marginTop: 8 }}>
          <b>{u.serialNo}</b>
          <div>{`${u.product?.name ?? ''} · ${statusText(u.status)}`}</div>
          {u.supplierName && <div className="muted">{translateWith('Bought from {0}', u.supplierName)}</div>}
          {u.customerName && <div className="muted">{translateWith('Sold to {0}', u.customerName)}</div>}
          {(u.events ?? []).map((ev, i) => (
            <div key={i} className="muted" style={{ fontSize: 12 }}>
              {`${ev.at ? dateText(ev.at) : ''} · ${eventKindText(ev.kind)}${ev.documentNumber || ev.partyName ? ` · ${[ev.documentNumber, ev.partyName].filter(Boolean).join(' ')}` : ''}`}
            </div>
          ))}
        </div>
      ))}
      <div className="between" style={{ marginTop: 16, gap: 8, flexWrap: 'wrap' }}>
        <b>{translate('Serial items')}</b>
        <button type="button" className="btn" onClick={() => setView({ name: translate('Every unit in stock'), status: 'IN_STOCK' })}>{translate('Every unit in stock')}</button>
      </div>
      {products === null && !error ? <div className="muted">{translate('Reading…')}</div> : products && products.length === 0 ? (
        <div className="muted">{translate('No item tracks serial numbers yet. Turn it on when you add the item.')}</div>
      ) : products?.map((p) => (
        <div key={p.productId} className="between" style={{ padding: '6px 0', borderTop: '1px solid var(--line)' }}>
          <button type="button" className="btn link" onClick={() => setView({ productId: p.productId, name: p.name, status: 'IN_STOCK' })}>{p.name}</button>
          <span className="muted">{translateWith('{0} in stock · {1} sold · {2} removed', p.inStock, p.sold, p.removed)}</span>
        </div>
      ))}
      {view && <SerialUnitsView key={`${view.productId ?? 'all'}`} view={view} mode={mode} onClose={() => setView(null)} />}
    </div>
  );
}
