// One item's stock record: every movement with what was left after it, and the sums by kind.
import { useEffect, useState } from 'react';
import { listMovements, type StockMovementRow } from '../items/stock';
import { movementLabel } from '../items/product';
import { useOnline } from '../shell/state/hooks';
import { dateText } from '../shell/format';
import { parseQtyMillis, qtyText } from '../billing/helpers';
import { markText, translate, translateWith } from '../i18n/translate';
import { ItemSearchBox } from './ItemSearchBox';
import { stockErrorText, type EntryProduct } from './stockRules';

const millis = (t: string) => (t.startsWith('-') ? -(parseQtyMillis(t.slice(1)) ?? 0) : parseQtyMillis(t) ?? 0);

/** In, out and corrections of a list of movements, as quantity texts. */
export function ledgerSums(rows: readonly StockMovementRow[]): { in: string; out: string; correction: string } {
  let inM = 0; let outM = 0; let fix = 0;
  for (const r of rows) {
    const m = millis(r.quantityDelta);
    // A move between godowns leaves the shop's stock as it was.
    if (r.type === 'TRANSFER_IN' || r.type === 'TRANSFER_OUT') continue;
    if (r.type === 'ADJUSTMENT') fix += m;
    else if (m > 0) inM += m;
    else outM -= m;
  }
  return { in: qtyText(inM), out: qtyText(outM), correction: fix > 0 ? `+${qtyText(fix)}` : qtyText(fix).replace('-', '−') };
}

const TYPE_LABELS: Record<string, string> = {
  STOCK_IN: markText('Stock in'), STOCK_OUT: markText('Stock out'), TRANSFER_IN: markText('Moved in from a godown'), TRANSFER_OUT: markText('Moved out to a godown'),
};

export function StockLedger() {
  const online = useOnline();
  const [item, setItem] = useState<EntryProduct | null>(null);
  const [rows, setRows] = useState<StockMovementRow[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!item || !online) return;
    let live = true;
    setRows(null);
    listMovements(item.serverId ?? item.id).then((r) => { if (live) { setRows(r); setError(null); } }, (e) => { if (live) setError(stockErrorText(e)); });
    return () => { live = false; };
  }, [item, online]);
  const sums = rows ? ledgerSums(rows) : null;
  return (
    <div className="card" style={{ padding: '18px 20px', borderRadius: 14, marginTop: 16 }}>
      <div style={{ fontWeight: 600, marginBottom: 8 }}>{translate('Stock record of an item')}</div>
      {!online ? <div className="muted">{translate('The stock record needs a connection.')}</div> : (
        <>
          <ItemSearchBox onProduct={setItem} placeholder={translate('Whose record? Type the item name or scan it')} />
          {item && <div style={{ fontWeight: 600, marginTop: 10 }}>{item.name}</div>}
          {error && <div className="error-text">{error}</div>}
          {item && !error && rows === null && <div className="muted">{translate('Reading…')}</div>}
          {rows && rows.length === 0 && <div className="muted">{translate('No movement recorded. Sales, purchases and corrections for this item will appear here.')}</div>}
          {rows && rows.length > 0 && sums && (
            <>
              <div className="row" data-testid="ledger-sums" style={{ gap: 16, margin: '8px 0', flexWrap: 'wrap' }}>
                <span>{translateWith('In {0}', sums.in)}</span>
                <span>{translateWith('Out {0}', sums.out)}</span>
                <span>{translateWith('Correction {0}', sums.correction)}</span>
                <b>{translateWith('On hand {0}', rows[0].balanceAfter ?? '0')}</b>
              </div>
              <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
                <tbody>
                  {rows.map((r) => (
                    <tr key={r.id}>
                      <td>{TYPE_LABELS[r.type] ? translate(TYPE_LABELS[r.type]) : movementLabel(r.type)}</td>
                      <td className="muted">{translateWith('{0} · left {1}{2}', r.movementDate ? dateText(r.movementDate) : '', r.balanceAfter ?? '', r.notes ? ` · ${r.notes}` : '')}</td>
                      <td style={{ textAlign: 'right', color: r.quantityDelta.startsWith('-') ? undefined : 'var(--success)' }}>
                        {r.quantityDelta.startsWith('-') ? `−${r.quantityDelta.slice(1)}` : `+${r.quantityDelta}`}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <p className="muted" style={{ fontSize: 11.5 }}>{translate('Last 20 movements. This record is append-only — nothing in it is edited, only corrected by a new entry.')}</p>
            </>
          )}
        </>
      )}
    </div>
  );
}
