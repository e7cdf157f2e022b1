// The stock card of an item the cloud knows: on the shelf, the two levels, a correction, its
// batches and its last movements. All of it is read and written online only: a correction kept
// here to send later could be counted twice if its reply were lost.
import { useCallback, useEffect, useState } from 'react';
import { batchesOf } from '../../cloud/endpoints/stock';
import { ApiError } from '../../cloud/errors';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, isQuantity, istDay, dateText } from '../../shell/format';
import { STOCK_OUT_REASONS } from '../../trades/reasonLists';
import { byLang } from '../../trades/langTriple';
import { getLang } from '../../i18n/translate';
import { hasExpiry, movementLabel } from '../product';
import { adjustStock, inventoryItemOf, listMovements, setOverstockLevel, setReorderLevel, type InventoryItem, type StockMovementRow } from '../stock';
import { isSignedQuantity, monthsBetween, packMargin, tyreAgeText } from './stockRules';

export interface PanelBatch {
  id: string; batchNo: string; expDate?: string | null; mfgDate?: string | null; quantityInStock?: string | null;
  mrpPaise?: number | null; ptrPaise?: number | null; ptsPaise?: number | null;
}

/** A movement's day: a time of day (a sale's) is read as its India day. */
export function movementDay(at: string | null | undefined): string {
  if (!at) return '';
  const t = at.length > 10 ? Date.parse(at) : NaN;
  return Number.isFinite(t) ? istDay(t) : at;
}

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

function LevelForm({ kind, item, unit, onSaved }: { kind: 'low' | 'over'; item: InventoryItem; unit: string; onSaved: () => void }) {
  const current = (kind === 'low' ? item.reorderLevel : item.overstockLevel) ?? '';
  const [text, setText] = useState(current);
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  useEffect(() => setText(current), [current]);
  const valid = !text.trim() || isQuantity(text);
  const save = async () => {
    setBusy(true); setErr(null);
    try {
      const v = text.trim() || null;
      await (kind === 'low' ? setReorderLevel(item.id, v) : setOverstockLevel(item.id, v));
      onSaved();
    } catch (e) {
      setErr(errText(e, kind === 'low' ? markText('Could not set the reorder level') : markText('Could not set the overstock level')));
    } finally { setBusy(false); }
  };
  return (
    <div style={{ display: 'grid', gap: 4 }}>
      <div className="row" style={{ gap: 6, alignItems: 'end' }}>
        <label className="field">{translate(kind === 'low' ? 'Low-stock alert at' : 'Too much stock above')}
          <input value={text} inputMode="decimal" className={valid ? undefined : 'invalid'} aria-invalid={!valid || undefined}
            placeholder={unit ? translateWith(markText('in {0} — blank for none'), unit) : translate('blank for none')} onChange={(e) => setText(e.target.value)} /></label>
        <button type="button" className="btn" disabled={busy || !valid || text.trim() === current} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Set')}</button>
      </div>
      {err && <div className="error small">{err}</div>}
      {kind === 'low' && !current && !err && <div className="muted small">{translate('With no level set, this item can never show up under Low Stock.')}</div>}
    </div>
  );
}

export function CorrectionForm({ productId, tracksBatches, batches, onDone }: {
  productId: string; tracksBatches: boolean; batches: readonly PanelBatch[]; onDone: () => void;
}) {
  const [change, setChange] = useState('');
  const [reason, setReason] = useState('');
  const [code, setCode] = useState('');
  const [batchId, setBatchId] = useState('');
  const [batchNo, setBatchNo] = useState('');
  const [expDate, setExpDate] = useState('');
  const [busy, setBusy] = useState(false);
  const [msg, setMsg] = useState<{ ok: boolean; text: string } | null>(null);
  const valid = !change || isSignedQuantity(change);
  const out = change.startsWith('-');
  const ready = isSignedQuantity(change) && !!reason.trim() && (!tracksBatches || !!batchId || !!batchNo.trim());
  const send = async () => {
    if (!ready || busy) return;
    setBusy(true); setMsg(null);
    try {
      await adjustStock({
        productId, quantityDelta: change, notes: reason.trim(), ...(out && code ? { reason: code } : {}),
        ...(tracksBatches ? (batchId ? { batchId } : { batchNo: batchNo.trim(), ...(expDate ? { expDate } : {}) }) : {}),
      });
      setMsg({ ok: true, text: translateWith(markText('Recorded: {0} — {1}.'), change, reason.trim()) });
      setChange(''); setReason('');
      onDone();
    } catch (e) {
      setMsg({ ok: false, text: e instanceof ApiError && e.status >= 400 && e.status < 500 ? errText(e, '')
        : translate(markText('The connection dropped before the reply came back. Check "How it got here" below before trying again — it may already be recorded.')) });
    } finally { setBusy(false); }
  };
  const enter = (e: React.KeyboardEvent) => { if (e.key === 'Enter') { e.preventDefault(); void send(); } };
  return (
    <div style={{ display: 'grid', gap: 6 }}>
      <b>{translate('Correct the count')}</b>
      <div className="muted small">{translate('After a stock-take, breakage or loss. Use + for stock found, − for stock gone. Purchases and sales move stock on their own — do not enter them here.')}</div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
        <label className="field">{translate('Change (+ or −)')}
          <input value={change} placeholder="-2 or 5" className={valid ? undefined : 'invalid'} aria-invalid={!valid || undefined} onKeyDown={enter}
            onChange={(e) => setChange(e.target.value.replace(/[^\d.-]/g, ''))} /></label>
        <label className="field">{translate('Reason *')}
          <input value={reason} placeholder={translate('Stock-take 22 Sep, 2 broken')} onKeyDown={enter} onChange={(e) => setReason(e.target.value)} /></label>
        {out && (
          <label className="field">{translate('Why is it going out?')}
            <select value={code} onChange={(e) => {
              const c = e.target.value;
              setCode(c);
              const label = STOCK_OUT_REASONS.find((r) => r[0] === c)?.[1];
              if (label && !reason.trim()) setReason(byLang(label, getLang()));
            }}>
              <option value="">—</option>
              {STOCK_OUT_REASONS.map((r) => <option key={r[0]} value={r[0]}>{byLang(r[1], getLang())}</option>)}
            </select></label>
        )}
        {tracksBatches && (
          <label className="field">{translate('Batch')}
            <select value={batchId} onChange={(e) => setBatchId(e.target.value)}>
              <option value="">{translate('A new batch…')}</option>
              {batches.map((b) => <option key={b.id} value={b.id}>{b.batchNo}</option>)}
            </select></label>
        )}
        {tracksBatches && !batchId && (
          <>
            <label className="field">{translate('New batch no.')}<input value={batchNo} onKeyDown={enter} onChange={(e) => setBatchNo(e.target.value)} /></label>
            <label className="field">{translate('Expiry date')}<input type="date" value={expDate} onChange={(e) => setExpDate(e.target.value)} /></label>
          </>
        )}
      </div>
      <div><button type="button" className="btn" disabled={!ready || busy} onClick={() => void send()}>{busy ? translate('Recording…') : translate('Record correction')}</button></div>
      {msg && <div className={msg.ok ? 'small' : 'error small'} role={msg.ok ? 'status' : 'alert'}>{msg.text}</div>}
    </div>
  );
}

function batchLine(b: PanelBatch, trade: string | null, now: number): string {
  const parts: string[] = [];
  if (hasExpiry(b.expDate)) {
    const expired = Date.parse(b.expDate!.slice(0, 10)) < now;
    parts.push(`${translate(expired ? 'expired' : 'expires')} ${dateText(b.expDate!.slice(0, 10))}`);
  } else parts.push(translate('no expiry'));
  let text = parts.join('');
  if (typeof b.mrpPaise === 'number') text += translateWith(markText(' · MRP {0} on the pack'), formatMoney(b.mrpPaise));
  if (typeof b.ptrPaise === 'number') text += translateWith(markText(' · PTR {0}'), formatMoney(b.ptrPaise));
  if (typeof b.ptsPaise === 'number') text += translateWith(markText(' · PTS {0}'), formatMoney(b.ptsPaise));
  if (trade === 'automobile') {
    const m = packMargin(b.mrpPaise, b.ptrPaise);
    if (m) text += translateWith(markText(' · Margin {0}'), formatMoney(m.marginPaise));
    const age = b.mfgDate ? monthsBetween(b.mfgDate, istDay(now)) : null;
    if (age !== null) text += ` · ${tyreAgeText(age)}`;
  }
  return text;
}

export function ItemStockPanel({ productId, unit, tracksBatches, online, trade = null }: {
  productId: string; unit: string; tracksBatches: boolean; online: boolean; trade?: string | null;
}) {
  const [item, setItem] = useState<InventoryItem | null | undefined>(undefined);
  const [itemErr, setItemErr] = useState<string | null>(null);
  const [batches, setBatches] = useState<PanelBatch[]>([]);
  const [moves, setMoves] = useState<StockMovementRow[] | null>(null);
  const [moveErr, setMoveErr] = useState<string | null>(null);
  const load = useCallback(() => {
    if (!online) return;
    inventoryItemOf(productId).then((r) => { setItem(r); setItemErr(null); }).catch((e) => { setItem(null); setItemErr(errText(e, markText('Could not read the stock'))); });
    batchesOf(productId).then((r) => setBatches(((r as { items?: PanelBatch[] })?.items ?? []).map((b) => ({ ...b, id: String(b.id ?? (b as { batchId?: string }).batchId) })))).catch(() => setBatches([]));
    listMovements(productId).then((r) => { setMoves(r); setMoveErr(null); }).catch((e) => {
      setMoves([]);
      setMoveErr(e instanceof ApiError && e.status === 403
        ? translate(markText('Your account can see stock levels but not the history behind them — that sits with the people who can change stock. Ask the owner if you need it.'))
        : errText(e, markText('Could not read the movements')));
    });
  }, [online, productId]);
  useEffect(load, [load]);

  if (!online) {
    return (
      <section className="card" aria-label={translate('Stock')} style={{ padding: 12 }}>
        <b>{translate('Stock')}</b>
        <div className="muted">{translate('Stock, batches and corrections need a connection. A correction is never saved on this computer to send later — if the reply were lost it could be counted twice.')}</div>
      </section>
    );
  }
  const onHand = item?.quantityOnHand ?? null;
  const now = Date.now();
  return (
    <section className="card" aria-label={translate('Stock')} style={{ padding: 12, display: 'grid', gap: 10 }}>
      <b>{translate('Stock')}</b>
      <div>
        <span className="muted">{translate('On the shelf')}</span>{' '}
        <strong data-testid="on-hand" className={onHand?.startsWith('-') ? 'danger' : undefined}>
          {item === undefined ? '—' : item === null ? translate('No stock row yet') : `${onHand} ${unit}`.trim()}
        </strong>
        {onHand?.startsWith('-') && <div className="danger small">{translate('More has been billed out than was ever recorded in. Usually a purchase or opening stock that was never entered.')}</div>}
        {itemErr && <div className="error small">{itemErr}</div>}
      </div>
      {item && <LevelForm kind="low" item={item} unit={unit} onSaved={load} />}
      {item && <LevelForm kind="over" item={item} unit={unit} onSaved={load} />}
      <CorrectionForm productId={productId} tracksBatches={tracksBatches} batches={batches} onDone={load} />
      {batches.length > 0 && (
        <div>
          <b>{translate('Batches, soonest to expire first')}</b>
          {batches.map((b) => (
            <div key={b.id} className="between small">
              <span>{translateWith(markText('Batch {0}'), b.batchNo)} <span className="muted">{batchLine(b, trade, now)}</span></span>
              <span>{b.quantityInStock ?? ''}</span>
            </div>
          ))}
        </div>
      )}
      <div>
        <b>{translate('How it got here')}</b>
        {moveErr ? <div className="muted small">{moveErr}</div> : moves === null ? <div className="muted">…</div>
          : moves.length === 0 ? <div className="muted small">{translate('No movement recorded. Sales, purchases and corrections for this item will appear here.')}</div>
          : moves.map((m) => {
            const out = m.quantityDelta.startsWith('-');
            return (
              <div key={m.id} className="between small">
                <span>{movementLabel(m.type)} <span className="muted">{translateWith(markText('{0} · left {1}{2}'), movementDay(m.movementDate), m.balanceAfter ?? '', m.notes ? ` · ${m.notes}` : '')}</span></span>
                <span className={out ? undefined : 'success'}>{out ? `−${m.quantityDelta.slice(1)}` : `+${m.quantityDelta}`}</span>
              </div>
            );
          })}
        <div className="muted small">{translate('Last 20 movements. This record is append-only — nothing in it is edited, only corrected by a new entry.')}</div>
      </div>
    </section>
  );
}
