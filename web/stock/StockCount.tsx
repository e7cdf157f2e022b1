// The stock count: counts opened in the cloud, figures typed or scanned on the shelf that wait
// in this browser until the count takes them, and posting. Saving, cancelling and posting need
// the connection; nothing is queued, since a correction sent twice would count twice.
import { useEffect, useRef, useState } from 'react';
import { getStockCount, listStockCounts, postStockCount, cancelStockCount, saveStockCountLines, startStockCount } from '../cloud/endpoints/stock';
import { ApiError } from '../cloud/errors';
import { useOnline } from '../shell/state/hooks';
import { formatMoney, dateText } from '../shell/format';
import { productByCode } from '../items/lookup';
import { addOneToQty } from '../items/codes';
import { ScanButton } from '../items/ScanButton';
import { translate, translateWith, plural } from '../i18n/translate';
import { useAsk, useNotice } from './Ask';
import { useGodownChoice } from './godowns';
import { signedDiffText, stockErrorText, trimQtyText } from './stockRules';
import { CategorySelect } from '../items/categories/CategorySelect';
import { countKey, expandBatchLines, filterLines, sizeGrids, isCountInput, lineByCode, overlay, readWaiting, writeWaiting, type CountLine, type Waiting } from './countLines';

interface CountRow { id: string; name: string; status: string; lineCount: number; countedCount: number }
interface Totals { counted: number; lines: number; differing?: number; shortageValuePaise?: number; excessValuePaise?: number }
interface CountReply {
  count: { id: string; name: string; status: string };
  lines: CountLine[];
  totals: Totals;
  canPost: boolean;
  adjusted?: number;
  skipped?: Array<{ name: string; why: string }>;
}

// Once the cloud refuses the time of typing, later saves leave it out.
let sendTimes = true;

export function StockCountList({ counterBlind = false }: { onSignedOut?: () => void; counterBlind?: boolean }) {
  const online = useOnline();
  const g = useGodownChoice('stock');
  const [open, setOpen] = useState<string | null>(null);
  const [scope, setScope] = useState<'ALL' | 'CATEGORY' | 'GODOWN'>('ALL');
  const [godown, setGodown] = useState('');
  const [category, setCategory] = useState('');
  const [counts, setCounts] = useState<CountRow[] | null>(null);
  const [readError, setReadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [tick, setTick] = useState(0);

  useEffect(() => {
    if (!online || open) return;
    let live = true;
    listStockCounts().then((r) => { if (live) { setCounts(((r as { items?: CountRow[] }).items) ?? []); setReadError(null); } },
      (e) => { if (live) setReadError(stockErrorText(e)); });
    return () => { live = false; };
  }, [online, open, tick]);

  if (open) return <CountSheet id={open} counterBlind={counterBlind} onClose={() => { setOpen(null); setTick((t) => t + 1); }} />;

  const start = async () => {
    setError(null);
    try {
      const body: Record<string, unknown> = { scope };
      if (scope === 'GODOWN') body.godownId = godown;
      if (scope === 'CATEGORY') body.categoryId = category;
      const r = (await startStockCount(body)) as { id: string };
      setOpen(r.id);
    } catch (e) {
      setError(stockErrorText(e));
    }
  };
  const statusText = (s: string) => (s === 'OPEN' ? translate('Open') : s === 'POSTED' ? translate('Adjustments posted') : translate('Cancelled'));
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Start a count')}</div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
        <select aria-label={translate('Start a count')} value={scope} onChange={(e) => setScope(e.target.value as typeof scope)}>
          <option value="ALL">{translate('All items')}</option>
          <option value="CATEGORY">{translate('One category')}</option>
          {g.godowns.length >= 2 && <option value="GODOWN">{translate('One godown')}</option>}
        </select>
        {scope === 'CATEGORY' && <CategorySelect id="count-category" value={category} first={translate('Choose a category')} onChange={setCategory} />}
        {scope === 'GODOWN' && (
          <select aria-label={translate('Choose a godown')} value={godown} onChange={(e) => setGodown(e.target.value)}>
            <option value="">{translate('Choose a godown')}</option>
            {g.godowns.map((d) => <option key={d.id} value={d.id}>{d.name}</option>)}
          </select>
        )}
        <button type="button" className="btn primary" disabled={!online || (scope === 'GODOWN' && !godown) || (scope === 'CATEGORY' && !category)} onClick={() => void start()}>
          {translate('Start count')}
        </button>
      </div>
      {error && <div className="error-text" role="alert">{error}</div>}
      <div style={{ fontWeight: 600, margin: '16px 0 8px' }}>{translate('Counts')}</div>
      {readError ? <div className="error-text">{readError}</div>
        : counts === null ? <div className="muted">{translate('Reading…')}</div>
          : counts.length === 0 ? <div className="muted">{translate('No stock count yet.')}</div>
            : counts.map((c) => (
              <button key={c.id} type="button" className="btn" style={{ display: 'flex', width: '100%', justifyContent: 'space-between', marginBottom: 6 }}
                onClick={() => setOpen(c.id)}>
                <span>{c.name}</span>
                <span className="muted">{statusText(c.status)}{c.lineCount > 0 ? ` · ${translateWith('{0} of {1} counted', c.countedCount, c.lineCount)}` : ''}</span>
              </button>
            ))}
      {!counterBlind && <p className="muted" style={{ fontSize: 12, marginTop: 12 }}>{translate('Nothing changes your stock until you press Post adjustments.')}</p>}
    </div>
  );
}

export function CountSheet({ id, onClose, counterBlind = false }: { id: string; onClose: () => void; counterBlind?: boolean }) {
  const online = useOnline();
  const [reply, setReply] = useState<CountReply | null>(null);
  const [waiting, setWaiting] = useState<Waiting>({});
  // The figures as last typed, for the steps that run after an await.
  const waitingNow = useRef<Waiting>({});
  const [loaded, setLoaded] = useState<string | null>(null);
  const times = useRef<Record<string, string>>({});
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [filter, setFilter] = useState('');
  const [shown, setShown] = useState<string | null>(null);
  const [asking, ask] = useAsk();
  const [notice, tell] = useNotice();

  const keep = (w: Waiting) => { waitingNow.current = w; setWaiting(w); void writeWaiting(id, w).catch(() => {}); };

  useEffect(() => {
    let live = true;
    setLoaded(null);
    readWaiting(id).then((w) => w, () => ({})).then((w) => {
      if (!live) return;
      waitingNow.current = w;
      setWaiting(w);
      setLoaded(id);
    });
    return () => { live = false; };
  }, [id]);

  useEffect(() => {
    if (!online || loaded !== id) return;
    let live = true;
    const w = waitingNow.current;
    const lines = Object.entries(w).map(([k, v]) => { const [productId, batchId] = k.split('|'); return { productId, ...(batchId ? { batchId } : {}), countedQty: v }; });
    const read = lines.length > 0 ? saveStockCountLines(id, { lines }) : getStockCount(id);
    read.then((r) => {
      if (!live) return;
      setReply(r as CountReply);
      if (lines.length > 0) keep({});
    }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id, online, loaded]);

  const blind = counterBlind || reply?.canPost === false;
  const isOpen = reply?.count.status === 'OPEN';
  const waitingCount = Object.keys(waiting).length;

  const setFigure = (l: CountLine, text: string) => {
    if (!isCountInput(text)) return;
    const k = countKey(l);
    times.current[k] = new Date().toISOString();
    keep({ ...waitingNow.current, [k]: text === '' ? null : text });
  };

  const save = async () => {
    setBusy(true);
    setError(null);
    const sent = { ...waiting };
    const lines = Object.entries(sent).filter(([, v]) => v === null || /^\d+(\.\d{1,3})?$/.test(v)).map(([k, v]) => {
      const [productId, batchId] = k.split('|');
      const line: Record<string, unknown> = { productId, countedQty: v };
      if (batchId) line.batchId = batchId;
      if (times.current[k]) line.countedAt = times.current[k];
      return line;
    });
    const strip = () => lines.map(({ countedAt: _t, ...rest }) => rest);
    try {
      let r: unknown;
      try {
        r = await saveStockCountLines(id, { lines: sendTimes ? lines : strip() });
      } catch (e) {
        if (!(sendTimes && e instanceof ApiError && e.status === 400 && e.message.includes('countedAt'))) throw e;
        sendTimes = false;
        r = await saveStockCountLines(id, { lines: strip() });
      }
      setReply(r as CountReply);
      const left: Waiting = {};
      const now = waitingNow.current;
      for (const [k, v] of Object.entries(now)) if (!(Object.hasOwn(sent, k) && sent[k] === v)) left[k] = v;
      keep(left);
    } catch (e) {
      setError(stockErrorText(e));
    } finally {
      setBusy(false);
    }
  };

  const cancel = async () => {
    if (!(await ask(translate('Nothing has changed your stock yet. The counts typed so far are dropped.')))) return;
    try {
      await cancelStockCount(id);
      keep({});
      onClose();
    } catch (e) {
      setError(stockErrorText(e));
    }
  };

  const post = async () => {
    if (!reply) return;
    const t = reply.totals;
    const text = translateWith('{0} of {1} items counted, {2} differ. Short {3}, extra {4}. Stock will be corrected to what you counted; items not counted are left as they are.',
      t.counted, t.lines, t.differing ?? 0, formatMoney(t.shortageValuePaise ?? 0), formatMoney(t.excessValuePaise ?? 0));
    if (!(await ask(text))) return;
    setBusy(true);
    try {
      const r = (await postStockCount(id)) as CountReply;
      setReply(r);
      const skipped = r.skipped ?? [];
      const short = skipped.filter((s) => s.why === 'BATCH_SHORT').map((s) => s.name);
      const other = skipped.filter((s) => s.why !== 'BATCH_SHORT').map((s) => s.name);
      if (short.length) await tell(translateWith('Not adjusted, because some of this batch was sold after it was counted: {0}. Count these again.', short.join(', ')));
      const n = r.adjusted ?? 0;
      await tell(other.length
        ? plural('{0} item adjusted. Not adjusted here: {1} — use Stock in / out for these (they need serial or batch details).',
          '{0} items adjusted. Not adjusted here: {1} — use Stock in / out for these (they need serial or batch details).', n, other.join(', '))
        : plural('{0} item adjusted.', '{0} items adjusted.', n));
    } catch (e) {
      setError(stockErrorText(e));
    } finally {
      setBusy(false);
    }
  };

  const all = reply ? overlay(expandBatchLines(overlay(reply.lines, waiting)), waiting) : [];
  const lines = filterLines(all, filter);
  const grids = sizeGrids(lines);
  // A difference shows only once the figure on screen is the one the count holds.
  const figureOf = (l: CountLine) => {
    const k = countKey(l);
    const savedLine = reply?.lines.find((x) => countKey(x) === k);
    const settled = (l.countedQty ?? null) === (savedLine?.countedQty ?? null);
    return { k, savedLine, settled, diff: settled ? signedDiffText(savedLine?.difference) : null };
  };
  const figureBox = (l: CountLine) => (isOpen
    ? <input aria-label={translateWith('Counted {0}', l.name)} inputMode="decimal" style={{ width: 80, textAlign: 'right' }}
      value={l.countedQty ?? ''} onChange={(e) => setFigure(l, e.target.value)} />
    : trimQtyText(l.countedQty ?? '—'));

  const countCode = async (raw: string): Promise<string | null> => {
    const code = raw.trim().toUpperCase();
    if (!code) return null;
    let line = lineByCode(all, code);
    if (!line) {
      const p = await productByCode(code, true);
      const pid = p ? String((p as { serverId?: unknown; id: unknown }).serverId ?? (p as { id: unknown }).id) : null;
      line = pid ? all.find((l) => l.productId === pid) : undefined;
    }
    if (!line) { setShown(translateWith('No item with code {0}', raw.trim())); return null; }
    const plain = all.find((l) => l.productId === line!.productId && !l.batchId);
    if (!plain) { setFilter(line.name); setShown(line.name); return line.name; }
    const k = countKey(plain);
    const now = waitingNow.current;
    const next = addOneToQty(Object.hasOwn(now, k) ? now[k] : plain.countedQty);
    times.current[k] = new Date().toISOString();
    keep({ ...waitingNow.current, [k]: next });
    const text = `${plain.name} · ${next}`;
    setShown(text);
    return text;
  };

  const head = reply && (blind
    ? translateWith('{0} of {1} counted', reply.totals.counted, reply.totals.lines)
    : `${translateWith('{0} of {1} counted · {2} differ', reply.totals.counted, reply.totals.lines, reply.totals.differing ?? 0)} · ${
      translateWith('Short {0} · Extra {1} (at purchase price)', formatMoney(reply.totals.shortageValuePaise ?? 0), formatMoney(reply.totals.excessValuePaise ?? 0))}`);

  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      {asking}{notice}
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <button type="button" className="btn link" onClick={onClose}>{translate('← All counts')}</button>
        {reply && <div style={{ fontWeight: 600 }}>{reply.count.name}</div>}
      </div>
      {error && <div className="error-text" role="alert">{error}</div>}
      {!reply ? (!error && <div className="muted">{translate('Reading…')}</div>) : (
        <>
          <div className="muted" data-testid="count-head" style={{ margin: '8px 0' }}>{head}</div>
          <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
            <input value={filter} style={{ flex: 1, minWidth: 220 }} aria-label={translate('Find an item, or scan a barcode and press Enter')}
              placeholder={translate('Find an item, or scan a barcode and press Enter')} onChange={(e) => setFilter(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter' || !isOpen) return;
                e.preventDefault();
                const typed = filter;
                void countCode(typed).then(() => setFilter((f) => (f === typed ? '' : f)));
              }} />
            {isOpen && <ScanButton continuous label={translate('📷 Scan to count')} onCode={countCode} />}
          </div>
          {shown && <div role="status" className="muted" style={{ marginTop: 4 }}>{shown}</div>}
          {grids.blocks.map((b) => (
            <div key={b.articleId} className="count-grid" data-testid="count-grid" style={{ marginTop: 12 }}>
              <div style={{ fontWeight: 600 }}>{b.title}</div>
              <div className="muted" style={{ fontSize: 12 }}>
                {isOpen ? translate('Type what you counted in each box. An empty box is not counted yet.') : translate('Counted against the system, by size and colour.')}
              </div>
              <table className="table" style={{ marginTop: 6, fontSize: 13 }}>
                <thead><tr><th style={{ textAlign: 'left' }}>{translate('Colour')}</th>{b.sizes.map((z) => <th key={z}>{z || '—'}</th>)}</tr></thead>
                <tbody>
                  {b.rows.map((r) => (
                    <tr key={r.colour}>
                      <td>{r.colour || '—'}</td>
                      {r.cells.map((l, i) => {
                        if (!l) return <td key={i} />;
                        const { diff } = figureOf(l);
                        return (
                          <td key={i} style={{ textAlign: 'right' }}>
                            {figureBox(l)}
                            {!blind && <div className="muted" style={{ fontSize: 11 }}>{translateWith('system {0}', trimQtyText(l.systemQty ?? '—'))}</div>}
                            {!blind && l.systemQtyAtCount != null && l.systemQtyAtCount !== l.systemQty && (
                              <div className="muted" style={{ fontSize: 11 }}>{translateWith('when counted {0}', trimQtyText(l.systemQtyAtCount))}</div>
                            )}
                            {!blind && diff && <div style={{ fontSize: 11, color: diff.startsWith('-') ? 'var(--danger)' : undefined }}>{diff}</div>}
                          </td>
                        );
                      })}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          ))}
          {(grids.plain.length > 0 || grids.blocks.length === 0) && <table className="table" style={{ width: '100%', marginTop: 10, fontSize: 13 }}>
            <thead>
              <tr>
                <th style={{ textAlign: 'left' }}>{translate('Item')}</th>
                {!blind && <th style={{ textAlign: 'right' }}>{translate('System')}</th>}
                <th style={{ textAlign: 'right' }}>{translate('Counted')}</th>
                {!blind && <th style={{ textAlign: 'right' }}>{translate('Difference')}</th>}
                {!blind && <th style={{ textAlign: 'right' }}>{translate('Value')}</th>}
              </tr>
            </thead>
            <tbody>
              {grids.plain.map((l) => {
                const { k, diff, settled, savedLine } = figureOf(l);
                return (
                  <tr key={k}>
                    <td>
                      <b>{l.name}</b>
                      {l.batchNo ? ` · ${l.expDate ? translateWith('Batch {0} · exp {1}', l.batchNo, dateText(String(l.expDate).slice(0, 10))) : l.batchNo}` : ''}
                      <span className="muted"> {l.unit ?? ''}</span>
                    </td>
                    {!blind && <td style={{ textAlign: 'right' }}>{trimQtyText(l.systemQty ?? '')}</td>}
                    <td style={{ textAlign: 'right' }}>{figureBox(l)}</td>
                    {!blind && <td style={{ textAlign: 'right', color: diff?.startsWith('-') ? 'var(--danger)' : undefined }}>{diff ?? ''}</td>}
                    {!blind && <td style={{ textAlign: 'right' }}>{diff && settled ? formatMoney(savedLine?.differenceValuePaise ?? 0) : ''}</td>}
                  </tr>
                );
              })}
            </tbody>
          </table>}
          {isOpen && (
            <div className="row" style={{ gap: 8, marginTop: 12, flexWrap: 'wrap', alignItems: 'center' }}>
              {waitingCount > 0 && <span className="muted">{translateWith('{0} counts waiting to send', waitingCount)}</span>}
              <button type="button" className="btn" disabled={!online || waitingCount === 0 || busy} onClick={() => void save()}>
                {busy ? translate('Saving…') : translate('Save counts')}
              </button>
              {!blind && <button type="button" className="btn" disabled={!online || busy} onClick={() => void cancel()}>{translate('Cancel count')}</button>}
              {!blind && (
                <button type="button" className="btn primary" disabled={!online || busy || waitingCount > 0} onClick={() => void post()}>
                  {translate('Post adjustments')}
                </button>
              )}
            </div>
          )}
        </>
      )}
    </div>
  );
}
