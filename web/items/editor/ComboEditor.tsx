// A combo or thali is a dish made of other dishes; the cloud works its recipe out from theirs.
// Under the recipe: what a dish's ingredients cost against its menu price.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { all, type LocalRow } from '../../cloud/localdb';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { SkeletonRows } from '../../shell/state/Skeleton';

export interface ComboRow { key: string; dishProductId: string; quantity: string }
export interface DishChoice { id: string; name: string }
export interface FoodCost { costPaise: number | null; pricePaise: number | null; complete: boolean; missing: string[] }

export const MAX_COMBO_ROWS = 20;
const QTY = /^\d{1,7}(\.\d{1,3})?$/;
let keys = 0;
const newRow = (dishProductId = '', quantity = '1'): ComboRow => ({ key: `c${++keys}`, dishProductId, quantity });
const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('That did not work. Try again.')));

/** The dishes a combo can hold: synced, live, for sale, not the combo itself; by name. */
export function comboChoices(rows: readonly LocalRow[], dishId: string): DishChoice[] {
  return rows
    .filter((r) => r.serverId && r.serverId !== dishId && !r.deletedAt && r.isActive !== false && r.notForSale !== true)
    .map((r) => ({ id: String(r.serverId), name: String(r.name ?? '') }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** Whether the rows can be saved: a dish and a quantity on every row, no dish twice. */
export function comboSavable(rows: readonly ComboRow[]): boolean {
  return rows.every((r) => r.dishProductId && QTY.test(r.quantity.trim()) && Number(r.quantity) !== 0)
    && new Set(rows.map((r) => r.dishProductId)).size === rows.length;
}

/** Food cost in basis points of the menu price, rounded half up; null without a price above 0. */
export function foodCostBps(costPaise: number, pricePaise: number | null | undefined): number | null {
  if (typeof pricePaise !== 'number' || pricePaise <= 0) return null;
  return Math.floor((costPaise * 10000 + Math.floor(pricePaise / 2)) / pricePaise);
}

export function foodCostText(entry: FoodCost, menuPaise?: number | null): string | null {
  if (typeof entry.costPaise !== 'number') return null;
  const parts = [translateWith('Ingredients cost {0}', formatMoney(entry.costPaise))];
  const bps = foodCostBps(entry.costPaise, typeof menuPaise === 'number' && menuPaise > 0 ? menuPaise : entry.pricePaise);
  if (bps !== null) parts.push(translateWith('food cost {0}% of the menu price', (bps / 100).toFixed(1)));
  if (!entry.complete && entry.missing.length) parts.push(translateWith('no purchase price for {0}', entry.missing.join(', ')));
  return parts.join(' · ');
}

export function DishFoodCost({ dishId, menuPaise, version = 0 }: { dishId: string; menuPaise?: number | null; version?: number }) {
  const [entry, setEntry] = useState<FoodCost | null>(null);
  useEffect(() => {
    let live = true;
    tradeCalls.getRestaurantReportsFoodCost().then((r) => {
      const items = ((r as { items?: Array<FoodCost & { productId?: string }> })?.items ?? []);
      if (live) setEntry(items.find((i) => i.productId === dishId) ?? null);
    }).catch(() => { if (live) setEntry(null); });
    return () => { live = false; };
  }, [dishId, version]);
  const text = entry ? foodCostText(entry, menuPaise) : null;
  return text ? <div className="muted small" data-testid="dish-food-cost">{text}</div> : null;
}

export function ComboEditor({ dishId, online, onSaved }: { dishId: string; online: boolean; onSaved: () => void }) {
  const [rows, setRows] = useState<ComboRow[] | undefined>(undefined);
  const [open, setOpen] = useState(false);
  const [choices, setChoices] = useState<DishChoice[]>([]);
  const [err, setErr] = useState<string | null>(null);
  const [done, setDone] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!online) return;
    let live = true;
    all('products').then((r) => live && setChoices(comboChoices(r, dishId))).catch(() => undefined);
    tradeCalls.getRestaurantCombo(dishId).then((r) => {
      if (!live) return;
      const parts = Array.isArray((r as { parts?: unknown })?.parts) ? (r as { parts: Array<{ dishProductId: string; quantity: string }> }).parts : [];
      setRows(parts.map((p) => newRow(String(p.dishProductId), String(p.quantity))));
      setOpen(parts.length > 0);
    }).catch((e: unknown) => { if (live) { setErr(errText(e)); setRows([]); } });
    return () => { live = false; };
  }, [dishId, online]);

  if (!online) return null;
  if (rows === undefined) return <SkeletonRows count={2} />;
  if (!open) {
    return (
      <div>
        <button type="button" className="btn" onClick={() => { setRows([newRow()]); setOpen(true); }}>{translate('This is a combo or thali')}</button>
        {err && <div className="error" role="alert">{err}</div>}
      </div>
    );
  }
  const change = (i: number, p: Partial<ComboRow>) => { setDone(null); setRows((rs) => rs!.map((r, j) => (j === i ? { ...r, ...p } : r))); };
  const save = async () => {
    if (!comboSavable(rows)) return;
    setBusy(true); setErr(null); setDone(null);
    try {
      await tradeCalls.saveRestaurantCombo(dishId, { parts: rows.map((r) => ({ dishProductId: r.dishProductId, quantity: r.quantity.trim() })) });
      setDone(translate('Combo saved. Its recipe now holds the ingredients of those dishes.'));
      onSaved();
    } catch (e) { setErr(errText(e)); } finally { setBusy(false); }
  };
  const title = translate('Combo: the dishes it holds');
  return (
    <section style={{ display: 'grid', gap: 8, borderTop: '1px solid var(--divider)', paddingTop: 8 }} aria-label={title}>
      <b>{title}</b>
      <div className="muted small">{translate("Each dish needs its own recipe. The combo's recipe is worked out from them when you save; change a dish's recipe later and save the combo again.")}</div>
      {rows.map((r, i) => (
        <div key={r.key} className="row" style={{ gap: 6, alignItems: 'end', flexWrap: 'wrap' }}>
          <label className="field">{translate('Dish')}
            <select value={r.dishProductId} onChange={(e) => change(i, { dishProductId: e.target.value })}>
              <option value="">{translate('Pick a dish')}</option>
              {choices.map((c) => <option key={c.id} value={c.id}>{c.name}</option>)}
              {r.dishProductId && !choices.some((c) => c.id === r.dishProductId) && <option value={r.dishProductId}>{r.dishProductId}</option>}
            </select></label>
          <label className="field">{translate('How many in the combo')}
            <input inputMode="decimal" value={r.quantity} onChange={(e) => change(i, { quantity: e.target.value })} /></label>
          <button type="button" className="btn link" onClick={() => { setDone(null); setRows(rows.filter((_, j) => j !== i)); }}>{translate('Remove')}</button>
        </div>
      ))}
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn" disabled={rows.length >= MAX_COMBO_ROWS} onClick={() => setRows([...rows, newRow()])}>{translate('+ Add a dish')}</button>
        <button type="button" className="btn primary" disabled={busy || !comboSavable(rows)} onClick={() => void save()}>
          {rows.length === 0 ? translate('Stop being a combo') : translate('Save combo')}</button>
      </div>
      {done && <div className="success" role="status">{done}</div>}
      {err && <div className="error" role="alert">{err}</div>}
    </section>
  );
}
