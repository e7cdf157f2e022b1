// The recipe of a dish: the ingredients one portion takes out of stock when a bill with it is
// issued. Read and saved in the cloud only.
import { useEffect, useMemo, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { all, type LocalRow } from '../../cloud/localdb';
import { markText, translate } from '../../i18n/translate';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { ComboEditor, DishFoodCost } from './ComboEditor';

export interface RecipeRow { key: string; ingredientProductId: string; quantity: string }
export interface Ingredient { id: string; name: string; unit: string }

export const MAX_RECIPE_ROWS = 50;
const QTY = /^\d{1,6}(\.\d{1,3})?$/;
let keys = 0;
const newRow = (ingredientProductId = '', quantity = ''): RecipeRow => ({ key: `r${++keys}`, ingredientProductId, quantity });

/** The items a dish can be made of: synced, live, not the dish, not kept by batch or serial; by name. */
export function ingredientChoices(rows: readonly LocalRow[], dishId: string): Ingredient[] {
  return rows
    .filter((r) => r.serverId && r.serverId !== dishId && !r.deletedAt && r.isActive !== false && r.tracksBatches !== true && r.tracksSerials !== true)
    .map((r) => ({ id: String(r.serverId), name: String(r.name ?? ''), unit: typeof r.unit === 'string' ? r.unit : '' }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** The first problem of the rows, or null. */
export function recipeProblem(rows: readonly RecipeRow[]): string | null {
  if (rows.some((r) => !r.ingredientProductId)) return markText('Pick an ingredient on every row.');
  if (rows.some((r) => !QTY.test(r.quantity.trim()) || Number(r.quantity) === 0)) return markText('Type how much of each ingredient one dish uses (up to 3 decimals).');
  if (new Set(rows.map((r) => r.ingredientProductId)).size !== rows.length) return markText('An ingredient is on two rows.');
  return null;
}

const linesOf = (r: unknown): Array<{ ingredientProductId: string; quantity: string }> =>
  Array.isArray((r as { lines?: unknown })?.lines) ? (r as { lines: Array<{ ingredientProductId: string; quantity: string }> }).lines : [];
const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('That did not work. Try again.')));

export function RecipePanel({ dishId, online, menuPaise }: { dishId: string; online: boolean; menuPaise?: number | null }) {
  const [rows, setRows] = useState<RecipeRow[] | undefined>(undefined);
  // Bumped when a save changes the recipe, so the food cost (and, after a combo save, the recipe) are read again.
  const [version, setVersion] = useState(0);
  const [hadLines, setHadLines] = useState(false);
  const [choices, setChoices] = useState<Ingredient[]>([]);
  const [err, setErr] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!online) return;
    let live = true;
    all('products').then((r) => live && setChoices(ingredientChoices(r, dishId))).catch(() => undefined);
    tradeCalls.getRestaurantRecipe(dishId).then((r) => {
      if (!live) return;
      const lines = linesOf(r);
      setHadLines(lines.length > 0);
      setRows(lines.map((l) => newRow(String(l.ingredientProductId), String(l.quantity))));
    }).catch((e: unknown) => { if (live) { setErr(errText(e)); setRows([]); } });
    return () => { live = false; };
  }, [dishId, online, version]);

  const unitOf = useMemo(() => new Map(choices.map((c) => [c.id, c.unit])), [choices]);
  const title = translate('Recipe');
  const head = (
    <>
      <b>{title}</b>
      <div className="muted small">{translate("When a bill with this dish is issued, these ingredients leave stock instead of the dish. Quantities are for ONE dish, in each ingredient's own unit.")}</div>
    </>
  );
  if (!online) return <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>{head}<div className="muted">{translate('Needs the internet.')}</div></section>;

  const problem = rows && rows.length ? recipeProblem(rows) : null;
  const change = (i: number, p: Partial<RecipeRow>) => { setDone(null); setRows((rs) => rs!.map((r, j) => (j === i ? { ...r, ...p } : r))); };
  const save = async () => {
    if (!rows || problem) return;
    setBusy(true); setErr(null); setDone(null);
    try {
      const saved = await tradeCalls.saveRestaurantRecipe(dishId, { lines: rows.map((r) => ({ ingredientProductId: r.ingredientProductId, quantity: r.quantity.trim() })) });
      const lines = linesOf(saved);
      setHadLines(lines.length > 0);
      setRows(lines.map((l) => newRow(String(l.ingredientProductId), String(l.quantity))));
      setDone(translate('Recipe saved. Bills issued from now take these ingredients out of stock.'));
      setVersion((v) => v + 1);
    } catch (e) { setErr(errText(e)); } finally { setBusy(false); }
  };
  return (
    <section className="card" style={{ padding: 12, display: 'grid', gap: 8 }} aria-label={title}>
      {head}
      {rows === undefined ? <SkeletonRows count={2} /> : (
        <>
          {rows.map((r, i) => (
            <div key={r.key} className="row" style={{ gap: 6, alignItems: 'end', flexWrap: 'wrap' }}>
              <label className="field">{translate('Ingredient')}
                <select value={r.ingredientProductId} onChange={(e) => change(i, { ingredientProductId: e.target.value })}>
                  <option value="">{translate('Pick an ingredient')}</option>
                  {choices.map((c) => <option key={c.id} value={c.id}>{c.name}</option>)}
                  {r.ingredientProductId && !unitOf.has(r.ingredientProductId) && <option value={r.ingredientProductId}>{r.ingredientProductId}</option>}
                </select></label>
              <label className="field">{translate('Quantity for one dish')}
                <input inputMode="decimal" placeholder="0.150" value={r.quantity} onChange={(e) => change(i, { quantity: e.target.value })} /></label>
              <span className="muted">{unitOf.get(r.ingredientProductId) ?? ''}</span>
              <button type="button" className="btn link" onClick={() => { setDone(null); setRows(rows.filter((_, j) => j !== i)); }}>{translate('Remove')}</button>
            </div>
          ))}
          {problem && <div className="error small">{translate(problem)}</div>}
          <div className="row" style={{ gap: 8 }}>
            <button type="button" className="btn" disabled={rows.length >= MAX_RECIPE_ROWS} onClick={() => setRows([...rows, newRow()])}>{translate('+ Add ingredient')}</button>
            {(rows.length > 0 || hadLines) && (
              <button type="button" className="btn primary" disabled={busy || !!problem} onClick={() => void save()}>
                {translate(rows.length === 0 ? markText('Remove the recipe') : markText('Save recipe'))}</button>
            )}
          </div>
        </>
      )}
      {done && <div className="success" role="status">{done}</div>}
      {err && <div className="error" role="alert">{err}</div>}
      <DishFoodCost dishId={dishId} menuPaise={menuPaise} version={version} />
      <ComboEditor dishId={dishId} online={online} onSaved={() => setVersion((v) => v + 1)} />
    </section>
  );
}
