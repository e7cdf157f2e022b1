// The serial and batch pieces under a line: the serial entry box, the batch line with its choice,
// and the batch select.
import { useEffect, useState } from 'react';
import { markText, translate, translateWith } from '../i18n/translate';
import { getJson, query } from '../cloud/endpoints/request';
import { findImei, imeiMissText, splitCodes } from '../items/codes';
import { ScanButton } from '../items/ScanButton';
import { hasExpiry } from '../items/product';
import { useOnline } from '../shell/state/hooks';
import { formatMoney } from '../shell/format';
import { useTrade } from '../trades/useTrade';
import { batchesWithStock, isPickedBatchExpired, isShortExpiry, monthYearText, sellFirstHint, type BatchPick, type StockBatch } from './batches';
import { fetchBatches } from './batchMemory';

export const EXPIRED_TEXT = markText('Expired medicine cannot be sold. Pick another batch.');

export interface SerialUnit { serialNo: string; imei2?: string; colour?: string; engineNo?: string; [k: string]: unknown }

export function appendCodes(list: readonly string[], text: string): string[] {
  const out = [...list];
  for (const c of splitCodes(text)) if (!out.includes(c)) out.push(c);
  return out;
}

export function SerialEntry({ productId, need, value, onChange, mode, chassis = false, onPickUnit }: {
  productId: string | null; need: number | null; value: string[]; onChange: (list: string[]) => void;
  mode: 'sell' | 'receive'; chassis?: boolean; onPickUnit?: (unit: SerialUnit) => void;
}) {
  const online = useOnline();
  const trade = useTrade();
  const imeiScan = !chassis && trade.trade === 'retail' && Boolean(trade.sections?.includes('electronics'));
  const [text, setText] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [units, setUnits] = useState<SerialUnit[]>([]);
  useEffect(() => {
    if (mode !== 'sell' || !online || !productId) { setUnits([]); return; }
    let alive = true;
    getJson(`/inventory/serials${query({ productId })}`).then((r) => {
      const list = Array.isArray(r) ? r : (r as { items?: unknown } | null)?.items;
      if (alive) setUnits(Array.isArray(list) ? (list as SerialUnit[]).filter((u) => u && typeof u.serialNo === 'string') : []);
    }, () => { if (alive) setUnits([]); });
    return () => { alive = false; };
  }, [mode, online, productId]);
  const take = () => {
    if (!text.trim()) return;
    onChange(appendCodes(value, text));
    setText('');
  };
  const good = need !== null && value.length === need;
  const heading = need === null
    ? translate('Serial items are counted in whole pieces — fix the quantity first.')
    : chassis ? translateWith('Chassis no.: {0} of {1}', value.length, need) : translateWith('Serial / IMEI: {0} of {1}', value.length, need);
  const free = units.filter((u) => !value.includes(u.serialNo.toUpperCase())).slice(0, 60);
  return (
    <div className="pos-serials">
      <div style={{ color: good ? 'var(--vq-success, var(--pos-g))' : 'var(--vq-danger, var(--pos-r))', fontWeight: 600 }}>{heading}</div>
      {mode === 'sell' && !online && <div className="pos-notice">{translate('Offline — type or scan the serials. They are checked when the bill syncs.')}</div>}
      <textarea rows={2} value={text} aria-label={heading}
        placeholder={chassis ? translate('Type, paste or scan the chassis number') : translate('Type, paste or scan serial numbers — one per line')}
        onChange={(e) => setText(e.target.value)} onBlur={take}
        onKeyDown={(e) => { if (e.key === 'Enter' && !e.shiftKey) { e.preventDefault(); take(); } }} />
      <div className="row">
        <button type="button" className="btn" disabled={!splitCodes(text).length} onClick={take}>{translate('Add these')}</button>
        <ScanButton continuous label={imeiScan ? translate('📷 Scan IMEI') : undefined} onCode={(code) => {
          if (imeiScan) {
            const r = findImei(code, value);
            if ('imei' in r) { onChange([...value, r.imei]); return null; }
            const t = imeiMissText(r.miss);
            setNote(t);
            return t;
          }
          onChange(appendCodes(value, code));
          const shown = code.toUpperCase();
          setNote(shown);
          return shown;
        }} />
      </div>
      {note && <div className="pos-notice" role="status">{note}</div>}
      <div className="row" style={{ flexWrap: 'wrap', gap: 6 }}>
        {value.map((s) => (
          <button key={s} type="button" className="pos-opt" title={translate('Remove')} onClick={() => onChange(value.filter((x) => x !== s))}>{`${s} ✕`}</button>
        ))}
      </div>
      {mode === 'sell' && free.length > 0 && (
        <>
          <div className="pos-nav-head">{translate('IN STOCK — TAP TO ADD')}</div>
          <div className="row" style={{ flexWrap: 'wrap', gap: 6 }}>
            {free.map((u) => (
              <button key={u.serialNo} type="button" className="pos-opt" onClick={() => { onChange(appendCodes(value, u.serialNo)); onPickUnit?.(u); }}>
                {[u.serialNo, u.imei2, u.colour, u.engineNo].filter((x) => typeof x === 'string' && x !== '').join(' · ')}
              </button>
            ))}
          </div>
        </>
      )}
    </div>
  );
}

function batchText(b: { batchNo: string; expDate?: string | null } | null, exp?: number): string {
  if (!b) return translate('Batch picked when the bill is saved');
  const date = exp !== undefined ? new Date(exp).toISOString().slice(0, 10) : b.expDate;
  return hasExpiry(date ?? null)
    ? translateWith('Sells from batch {0} (exp {1})', b.batchNo, monthYearText(date ?? null))
    : translateWith('Sells from lot {0}', b.batchNo);
}

export function BatchChoice({ batches, picked, auto, onPick, now = Date.now() }: {
  batches: StockBatch[]; picked: string | null; auto: BatchPick | null; onPick: (id: string | null) => void; now?: number;
}) {
  const [open, setOpen] = useState(false);
  const withStock = batchesWithStock(batches, now);
  const pickedRow = picked ? batches.find((b) => b.id === picked) ?? null : null;
  const pickedExpired = picked ? isPickedBatchExpired(batches, picked, now) : false;
  let text: string;
  let danger = false;
  if (pickedRow) {
    text = batchText(pickedRow);
    danger = pickedExpired;
  } else if (auto) {
    text = auto.expired
      ? translateWith('Only EXPIRED stock left — batch {0}, {1}. Do not sell it.', auto.batchNo, monthYearText(auto.exp))
      : batchText({ batchNo: auto.batchNo }, auto.exp);
    danger = auto.expired;
  } else text = batchText(null);
  const hint = sellFirstHint(batches, picked, now);
  return (
    <div className="pos-batch">
      <span style={danger ? { color: 'var(--vq-danger, var(--pos-r))' } : undefined}>{text}</span>
      {(withStock.length > 1 || picked) && <button type="button" className="btn link" onClick={() => setOpen(!open)}>{translate('change')}</button>}
      {open && (
        <div className="pos-rows">
          {picked && <button type="button" className="pos-row-item" onClick={() => { onPick(null); setOpen(false); }}>{translate('Earliest expiry (automatic)')}</button>}
          {withStock.map((b) => (
            <button key={b.id} type="button" className="pos-row-item" disabled={b.expired} aria-pressed={b.id === picked}
              title={b.expired ? translate(EXPIRED_TEXT) : undefined} onClick={() => { onPick(b.id); setOpen(false); }}>
              <span>{b.batchNo}</span>
              <span>{translateWith('{0} in stock', String(b.quantityInStock))}</span>
              <span>{hasExpiry(b.expDate ?? null) ? translateWith('exp {0}', monthYearText(b.expDate ?? null)) : translate('no expiry')}
                {typeof b.mrpPaise === 'number' ? translateWith(' · MRP {0}', formatMoney(b.mrpPaise)) : ''}
                {b.expired ? ` · ${translate('EXPIRED')}` : isShortExpiry(b, now) ? ` · ${translate('Short expiry')}` : ''}</span>
            </button>
          ))}
        </div>
      )}
      {hint && (
        <div style={{ color: 'var(--vq-warning, var(--pos-m))' }}>
          {hint.kind === 'short' ? translateWith('Short expiry - sell batch {0} first', hint.batchNo)
            : translateWith('Batch {0} expires sooner (short expiry) - sell it first', hint.batchNo)}
        </div>
      )}
      {pickedExpired && <div style={{ color: 'var(--vq-danger, var(--pos-r))' }}>{translate(EXPIRED_TEXT)}</div>}
    </div>
  );
}

export function BatchSelect({ productId, value, onChange, expiredWriteOff = false }: {
  productId: string; value: string; onChange: (id: string) => void; expiredWriteOff?: boolean;
}) {
  const [batches, setBatches] = useState<StockBatch[]>([]);
  useEffect(() => {
    let alive = true;
    fetchBatches(productId).then((b) => { if (alive) setBatches(b); }, () => { if (alive) setBatches([]); });
    return () => { alive = false; };
  }, [productId]);
  const now = Date.now();
  return (
    <label className="field">
      <span>{translate('Take from batch')}</span>
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">{expiredWriteOff ? translate('Expired batch first (automatic)') : translate('Earliest expiry first (automatic)')}</option>
        {batchesWithStock(batches, now).map((b) => (
          <option key={b.id} value={b.id}>
            {(hasExpiry(b.expDate ?? null)
              ? translateWith('Batch {0} · {1} in stock · exp {2}', b.batchNo, String(b.quantityInStock), monthYearText(b.expDate ?? null))
              : translateWith('Lot {0} · {1} in stock', b.batchNo, String(b.quantityInStock)))
              + (b.expired ? ` · ${translate('EXPIRED')}` : '')}
          </option>
        ))}
      </select>
    </label>
  );
}
