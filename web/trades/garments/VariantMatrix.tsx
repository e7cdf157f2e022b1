// The size and colour sheet opened when a garment article is picked on a bill: one box per
// variant, filled by hand or from a size run, handed back as one line per filled variant.
import { useMemo, useState } from 'react';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { Modal } from '../../shell/kit/Modal';
import { printHtml } from '../../print/printWindow';
import {
  cellKey, fillFromRun, isSheetQty, orderFormHtml, sheetAxes, sheetResult, sizeRunProblem, sizeRunTotal, type SheetVariant,
} from './variantSheet';

const RUN_TEXTS = {
  sets: markText('Sets must be a whole number from 1 to 999.'),
  ratio: markText('Pieces in a set must be whole numbers up to 99.'),
  empty: markText('Type the pieces of each size in one set.'),
} as const;

export function VariantMatrix<V extends SheetVariant>({ parent, variants, onClose, onDone }: {
  parent: { name: string }; variants: readonly V[]; onClose: () => void; onDone: (picked: { product: V; qty: string }[]) => void;
}) {
  const axes = useMemo(() => sheetAxes(variants), [variants]);
  const [cells, setCells] = useState<Record<string, string>>({});
  const [run, setRun] = useState<Record<string, string>>({});
  const [sets, setSets] = useState('1');
  const problem = sizeRunProblem(run, sets);
  const result = sheetResult(axes, cells);
  const count = axes.ordered.filter((v) => (cells[v.id] ?? '').trim() !== '').length;
  const fill = (colour: string | null) => setCells((c) => fillFromRun(c, variants, run, sets, colour));
  const print = () => {
    const qty: Record<string, string> = {};
    for (const [k, v] of axes.at) if ((cells[v.id] ?? '').trim()) qty[k] = cells[v.id]!.trim();
    void printHtml(orderFormHtml({ title: parent.name, sizes: axes.sizes, colours: axes.colours, qty, exists: (c, s) => axes.at.has(cellKey(c, s)),
      words: { buyer: translate('Buyer'), date: translate('Date'), agent: translate('Agent'), colour: translate('Colour'), total: translate('Total'),
        note: translate('Write the pieces wanted in each box.'), signature: translate('Buyer signature') } }));
  };
  return (
    <Modal wide title={translateWith('{0} — sizes and colours', parent.name)} onClose={onClose}>
      <div style={{ overflowX: 'auto' }}>
        <table className="vm-grid">
          <thead><tr><th />{axes.sizes.map((s) => <th key={s}>{s}</th>)}</tr></thead>
          <tbody>
            {axes.colours.map((c) => (
              <tr key={c}>
                <th>
                  {c}{' '}
                  <button type="button" className="btn link" title={translate('Fill this colour from the size run')} disabled={problem !== null} onClick={() => fill(c)}>
                    {translate('Fill')}
                  </button>
                </th>
                {axes.sizes.map((s) => {
                  const v = axes.at.get(cellKey(c, s));
                  if (!v) return <td key={s} className="muted">—</td>;
                  const text = cells[v.id] ?? '';
                  return (
                    <td key={s}>
                      <input aria-label={translateWith('Quantity of {0} {1}', s, c)} placeholder="0" inputMode="decimal" size={5} value={text}
                        className={text.trim() && !isSheetQty(text) ? 'bad' : undefined} onChange={(e) => setCells((m) => ({ ...m, [v.id]: e.target.value }))} />
                    </td>
                  );
                })}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      <div className="card" style={{ marginTop: 10 }}>
        <b>{translate('Size run — pieces of each size in one set')}</b>
        <div className="row" style={{ flexWrap: 'wrap', gap: 8, marginTop: 6 }}>
          {axes.sizes.map((s) => (
            <label key={s} className="field">{s}
              <input aria-label={translateWith('Pieces of size {0} in a set', s)} size={3} inputMode="numeric" value={run[s] ?? ''}
                onChange={(e) => setRun((r) => ({ ...r, [s]: e.target.value }))} />
            </label>
          ))}
          <label className="field">{translate('Sets')}
            <input aria-label={translate('Number of sets')} size={4} inputMode="numeric" value={sets} onChange={(e) => setSets(e.target.value)} />
          </label>
          <button type="button" className="btn" disabled={problem !== null} onClick={() => fill(null)}>{translate('Fill every colour')}</button>
          <button type="button" className="btn" onClick={print}>{translate('Print order form')}</button>
        </div>
        <div className={problem ? 'g-warn' : 'muted'} role="status">
          {problem ? translate(RUN_TEXTS[problem]) : translateWith('{0} pieces in a set.', sizeRunTotal(run))}
        </div>
      </div>
      <div className="row" style={{ justifyContent: 'flex-end', marginTop: 10 }}>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
        <button type="button" className="btn primary" disabled={!result} onClick={() => result && onDone(result)}>
          {plural('Add {0} line', 'Add {0} lines', count)}
        </button>
      </div>
    </Modal>
  );
}
