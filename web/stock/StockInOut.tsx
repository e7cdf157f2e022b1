// Stock in / out: many items taken in or out in one entry, recorded all together or not at all.
// Offline the entry waits in the offline keep and is sent once, under its key, when the
// connection returns.
import { useState } from 'react';
import { recordStockEntry } from '../cloud/endpoints/stock';
import { isQueuedPlaceholder } from '../cloud/keep/keep';
import { addOneToQty } from '../items/codes';
import { translate, translateWith, plural } from '../i18n/translate';
import { ItemSearchBox } from './ItemSearchBox';
import { GodownSelect, useGodownChoice } from './godowns';
import { useAsk } from './Ask';
import { useTrade } from '../trades/useTrade';
import { ProjectSelect } from '../sales/kit/project';
import { entryBody, stockOutChoices, entryProblem, newLine, reasonLabel, stockErrorText, type EntryLine, type EntryProduct } from './stockRules';

export function StockInOut() {
  const [dir, setDir] = useState<'IN' | 'OUT'>('IN');
  const [reason, setReason] = useState('');
  const [lines, setLines] = useState<EntryLine[]>([]);
  const [notes, setNotes] = useState('');
  const [projectId, setProjectId] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const g = useGodownChoice('stock');
  const [asking, ask] = useAsk();
  const { profile } = useTrade();
  const problem = entryProblem(dir, reason, lines);

  const add = (p: EntryProduct) => {
    setDone(null);
    setLines((ls) => {
      const at = ls.findIndex((l) => l.product.id === p.id);
      if (at < 0) return [...ls, newLine(p)];
      return ls.map((l, i) => (i === at ? { ...l, qty: addOneToQty(l.qty) } : l));
    });
  };
  const change = (i: number, patch: Partial<EntryLine>) => setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ...patch } : l)));

  const send = async () => {
    const text = plural('{0} item. This goes into the stock record and cannot be edited — only corrected by another entry.',
      '{0} items. This goes into the stock record and cannot be edited — only corrected by another entry.', lines.length);
    if (!(await ask(text))) return;
    setBusy(true);
    setFailed(null);
    try {
      const reply = await recordStockEntry(entryBody(dir, reason, lines, { godownId: g.godownId, notes, projectId }));
      setLines([]);
      setNotes('');
      setProjectId(null);
      if (isQueuedPlaceholder(reply)) {
        setDone(translate('Saved on this computer. The stock changes once you are back online — it is sent when the connection returns.'));
      } else {
        const n = Number((reply as { lines?: unknown })?.lines ?? 0);
        setDone(plural('Done — {0} item recorded.', 'Done — {0} items recorded.', n));
      }
    } catch (e) {
      setFailed(translateWith('{0} Check the item history before trying again — it may already have gone through.', stockErrorText(e)));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14 }}>
      {asking}
      <div className="row" style={{ gap: 8, marginBottom: 12, flexWrap: 'wrap' }}>
        <button type="button" className={`btn${dir === 'IN' ? ' primary' : ''}`} aria-pressed={dir === 'IN'}
          onClick={() => { setDir('IN'); setReason(''); }}>{translate('+ Stock in')}</button>
        <button type="button" className={`btn${dir === 'OUT' ? ' primary' : ''}`} aria-pressed={dir === 'OUT'}
          onClick={() => setDir('OUT')}>{translate('− Stock out')}</button>
        {dir === 'OUT' && (
          <label className="field">
            <span>{translate('Why is it going out?')}</span>
            <select value={reason} onChange={(e) => setReason(e.target.value)}>
              <option value="" />
              {stockOutChoices(profile).map((code) => <option key={code} value={code}>{reasonLabel(code, profile)}</option>)}
            </select>
          </label>
        )}
        <GodownSelect g={g} label={dir === 'IN' ? translate('Goods arrive in') : translate('Goods leave from')} />
        {dir === 'OUT' && reason === 'ISSUED_SITE' && (
          <ProjectSelect id="stock-project" label={translate('Issued to project / site')} value={projectId} onChange={setProjectId} />
        )}
      </div>
      <ItemSearchBox onProduct={add} placeholder={translate('Type the item name, or scan its barcode')} />
      {lines.length > 0 && (
        <table className="table" style={{ width: '100%', marginTop: 12, fontSize: 13 }}>
          <tbody>
            {lines.map((l, i) => (
              <tr key={l.product.id}>
                <td style={{ fontWeight: 600 }}>{l.product.name}</td>
                <td>
                  <input aria-label={translate('Quantity')} value={l.qty} inputMode="decimal" style={{ width: 90 }}
                    onChange={(e) => change(i, { qty: e.target.value })} />
                  <div className="muted" style={{ fontSize: 11 }}>{l.product.unit ?? ''}</div>
                </td>
                <td>
                  {dir === 'IN' && l.product.tracksBatches && (
                    <div className="row" style={{ gap: 6 }}>
                      <input aria-label={l.product.tradeFields?.lotOnly ? translate('Lot / shade no. *') : translate('Batch no. *')}
                        placeholder={l.product.tradeFields?.lotOnly ? translate('Lot / shade no. *') : translate('Batch no. *')}
                        value={l.batchNo} onChange={(e) => change(i, { batchNo: e.target.value })} />
                      {!l.product.tradeFields?.lotOnly && (
                        <input type="month" aria-label={translate('Expiry')} value={l.expMonth} onChange={(e) => change(i, { expMonth: e.target.value })} />
                      )}
                    </div>
                  )}
                </td>
                <td><button type="button" className="btn link" aria-label={translate('Remove')}
                  onClick={() => setLines((ls) => ls.filter((_, j) => j !== i))}>✕</button></td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {lines.length > 0 && (
        <input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder={translate('Note (optional)')}
          aria-label={translate('Note (optional)')} style={{ width: '100%', marginTop: 10 }} />
      )}
      {problem && <div className="muted" style={{ marginTop: 10 }}>{problem}</div>}
      {failed && <div className="error-text" role="alert" style={{ marginTop: 10 }}>{failed}</div>}
      {done && <div role="status" style={{ marginTop: 10, color: 'var(--success)' }}>{done}</div>}
      <div className="between" style={{ marginTop: 14, gap: 10, flexWrap: 'wrap' }}>
        <span className="muted" style={{ fontSize: 12 }}>{translate('Every line is saved together, or none of them is.')}</span>
        <button type="button" className="btn primary" disabled={busy || problem !== null} onClick={() => void send()}>
          {busy ? translate('Saving…') : dir === 'IN' ? translate('Add stock') : translate('Take out')}
        </button>
      </div>
    </div>
  );
}
