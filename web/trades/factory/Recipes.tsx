// Recipes: the form that makes or changes one, and the list of saved recipes.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { useAction } from '../../shell/kit/useAction';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ItemSearchPick, qtyWithUnit, type Picked } from './factoryBits';
import { blankBomRow, bomLinesText, bomPayload, bomProblem, bomRowsOf, plainQty, type Bom, type BomRow } from './factoryRules';
import { listBoms, removeBom, saveBom } from './api';
import { Failure, failureText, Field, Group } from './parts';

export function Recipes() {
  const online = useOnline();
  const load = useLoad(listBoms, []);
  const [editing, setEditing] = useState<Bom | null>(null);
  const [formNo, setFormNo] = useState(0);
  const remove = useAction({ describe: failureText, after: load.reload });
  const startNew = () => { setEditing(null); setFormNo((n) => n + 1); };
  return (
    <>
      <RecipeForm key={`${editing?.id ?? 'new'}-${formNo}`} bom={editing} onSaved={() => { startNew(); load.reload(); }} />
      <div className="card tk-card" data-recipes>
        <h3 style={{ marginTop: 0 }}>{translate('Recipes (bill of materials)')}</h3>
        <Failure text={remove.error} />
        {load.data ? (load.data.length === 0 ? <div className="muted">{translate('No recipes yet.')}</div> : (
          <div className="stack" style={{ gap: 10 }}>
            {load.data.map((b) => (
              <div key={b.id} data-recipe={b.productName} style={{ borderBottom: '1px solid var(--border)', paddingBottom: 8 }}>
                <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
                  <div><b>{b.productName}</b> <span className="muted">{translateWith('one batch makes {0}', qtyWithUnit(plainQty(b.outputQty), b.unit))}</span></div>
                  <span className="row" style={{ gap: 8 }}>
                    <button type="button" className="btn" onClick={() => { setEditing(b); setFormNo((n) => n + 1); }}>{translate('Change')}</button>
                    <button type="button" className="btn danger" disabled={!online || remove.busy} onClick={() => {
                      if (!window.confirm(translate('Remove this recipe? Past production entries keep their figures.'))) return;
                      void remove.run(() => removeBom(b.id)).then((done) => { if (done && editing?.id === b.id) startNew(); });
                    }}>{translate('Remove')}</button>
                  </span>
                </div>
                <div className="muted" style={{ fontSize: 13 }}>{bomLinesText(b.lines)}</div>
              </div>
            ))}
          </div>
        )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={3} />}
      </div>
    </>
  );
}

function RecipeForm({ bom, onSaved }: { bom: Bom | null; onSaved: () => void }) {
  const [made, setMade] = useState<Picked | null>(bom ? { id: bom.productId, name: bom.productName } : null);
  const [batch, setBatch] = useState(bom ? plainQty(bom.outputQty) : '1');
  const [notes, setNotes] = useState(bom?.notes ?? '');
  const [rows, setRows] = useState<BomRow[]>(bom ? bomRowsOf(bom) : [blankBomRow()]);
  const save = useAction({ describe: failureText });
  const put = (i: number, change: Partial<BomRow>) => setRows((rs) => rs.map((r, k) => (k === i ? { ...r, ...change } : r)));
  const submit = () => {
    const problem = bomProblem(made, batch, rows);
    if (problem) { save.setError(problem); return; }
    void save.run(async () => { await saveBom(bomPayload(made!, batch, notes, rows)); onSaved(); });
  };
  return (
    <div className="card tk-card" data-recipe-form>
      <h3 style={{ marginTop: 0 }}>{bom ? translate('Change the recipe') : translate('New recipe')}</h3>
      <Failure text={save.error} />
      <div className="tk-grid">
        <Group label={translate('Item this recipe makes')}>
          <ItemSearchPick label={translate('Item this recipe makes')} value={made} onPick={setMade} />
        </Group>
        <Field label={translate('One batch makes')}><input className="input" inputMode="decimal" value={batch} onChange={(e) => setBatch(e.target.value)} /></Field>
        <Field label={translate('Note')}><input className="input" value={notes} onChange={(e) => setNotes(e.target.value)} /></Field>
      </div>
      <p className="muted" style={{ margin: '12px 0 8px' }}>{translate('Raw material that goes into one batch. Wastage is the extra expected to be lost, as a percent.')}</p>
      {rows.map((r, i) => (
        <div key={i} className="tk-grid" style={{ marginBottom: 8 }} data-bom-line={i}>
          <Group label={translate('Raw material')}>
            <ItemSearchPick label={translate('Raw material')} value={r.item} onPick={(p) => put(i, { item: p })} />
          </Group>
          <Field label={translate('Quantity')}><input className="input" inputMode="decimal" value={r.quantity} onChange={(e) => put(i, { quantity: e.target.value })} /></Field>
          <Field label={translate('Wastage %')}><input className="input" inputMode="decimal" value={r.wastage} onChange={(e) => put(i, { wastage: e.target.value })} /></Field>
          {rows.length > 1 && (
            <div><button type="button" className="btn" onClick={() => setRows((rs) => rs.filter((_, k) => k !== i))}>{translate('Remove')}</button></div>
          )}
        </div>
      ))}
      <div className="row" style={{ gap: 8, marginTop: 8 }}>
        <button type="button" className="btn" onClick={() => setRows((rs) => [...rs, blankBomRow()])}>{translate('Add a material')}</button>
        <button type="button" className="btn primary" disabled={save.busy} onClick={submit}>{translate('Save recipe')}</button>
      </div>
    </div>
  );
}
