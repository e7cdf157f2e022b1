// Stock moved from one godown to another. Offline the move waits in the offline keep and is sent
// once, under its key, when the connection returns; the shop's total stock does not change.
import { useState } from 'react';
import { transferStock } from '../cloud/endpoints/stock';
import { isQueuedPlaceholder } from '../cloud/keep/keep';
import { addOneToQty } from '../items/codes';
import { plural, translate } from '../i18n/translate';
import { ItemSearchBox } from './ItemSearchBox';
import { useGodownChoice, type GodownChoice } from './godowns';
import { useAsk } from './Ask';
import { stockErrorText, transferBody, transferProblem, type EntryProduct, type TransferLine } from './stockRules';

function Pick({ g, label, value, onChange }: { g: GodownChoice; label: string; value: string | null; onChange: (id: string) => void }) {
  return (
    <label className="field">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(e) => onChange(e.target.value)}>
        <option value="" />
        {g.godowns.map((d) => <option key={d.id} value={d.id}>{d.name}</option>)}
      </select>
    </label>
  );
}

export function StockTransfer() {
  const g = useGodownChoice('stock');
  const [from, setFrom] = useState<string | null>(null);
  const [to, setTo] = useState<string | null>(null);
  const [lines, setLines] = useState<TransferLine[]>([]);
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState<string | null>(null);
  const [failed, setFailed] = useState<string | null>(null);
  const [asking, ask] = useAsk();
  if (g.godowns.length < 2) return null;
  const source = from ?? g.choice;
  const problem = transferProblem(source, to, lines);

  const add = (p: EntryProduct) => {
    setDone(null);
    setLines((ls) => {
      const at = ls.findIndex((l) => l.product.id === p.id);
      if (at < 0) return [...ls, { product: p, qty: '1' }];
      return ls.map((l, i) => (i === at ? { ...l, qty: addOneToQty(l.qty) } : l));
    });
  };
  const send = async () => {
    if (!source || !to) return;
    if (!(await ask(plural('Move {0} item to the other godown?', 'Move {0} items to the other godown?', lines.length)))) return;
    setBusy(true);
    setFailed(null);
    try {
      const reply = await transferStock(transferBody(source, to, lines, notes));
      setLines([]);
      setNotes('');
      setDone(isQueuedPlaceholder(reply) ? translate('Saved on this computer. The move is sent when the connection returns.')
        : plural('Moved — {0} item.', 'Moved — {0} items.', Number((reply as { lines?: unknown })?.lines ?? 0)));
    } catch (e) {
      setFailed(stockErrorText(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="card stock-transfer" style={{ padding: '18px 20px', borderRadius: 14, marginTop: 16 }}>
      {asking}
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Move stock between godowns')}</div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
        <Pick g={g} label={translate('From godown')} value={source} onChange={setFrom} />
        <Pick g={g} label={translate('To godown')} value={to} onChange={setTo} />
      </div>
      <ItemSearchBox onProduct={add} placeholder={translate('Type the item name, or scan its barcode')} />
      {lines.length > 0 && (
        <table className="table" style={{ width: '100%', marginTop: 12, fontSize: 13 }}>
          <tbody>
            {lines.map((l, i) => (
              <tr key={l.product.id}>
                <td style={{ fontWeight: 600 }}>{l.product.name}</td>
                <td>
                  <input aria-label={translate('Quantity to move')} value={l.qty} inputMode="decimal" style={{ width: 90 }}
                    onChange={(e) => setLines((ls) => ls.map((x, j) => (j === i ? { ...x, qty: e.target.value } : x)))} />
                  <span className="muted" style={{ fontSize: 11, marginLeft: 6 }}>{l.product.unit ?? ''}</span>
                </td>
                <td><button type="button" className="btn link" aria-label={translate('Remove')} onClick={() => setLines((ls) => ls.filter((_, j) => j !== i))}>✕</button></td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {lines.length > 0 && (
        <input value={notes} onChange={(e) => setNotes(e.target.value)} placeholder={translate('Note (optional)')}
          aria-label={translate('Note of the move')} style={{ width: '100%', marginTop: 10 }} />
      )}
      {problem && <div className="muted" style={{ marginTop: 10 }}>{problem}</div>}
      {failed && <div className="error-text" role="alert" style={{ marginTop: 10 }}>{failed}</div>}
      {done && <div role="status" style={{ marginTop: 10, color: 'var(--success)' }}>{done}</div>}
      <div className="between" style={{ marginTop: 14 }}>
        <span className="muted" style={{ fontSize: 12 }}>{translate('Every line moves together, or none of them does.')}</span>
        <button type="button" className="btn primary" disabled={busy || problem !== null} onClick={() => void send()}>
          {busy ? translate('Saving…') : translate('Move stock')}
        </button>
      </div>
    </div>
  );
}
