// The sizes and colours of a main item: the list, the grid maker, and one at a time.
import { useCallback, useEffect, useState } from 'react';
import { createProduct, listVariantsOf, makeVariantGrid } from '../../cloud/endpoints/products';
import { applyServerRows, normalise } from '../../cloud/localdb';
import { pullChanges } from '../../cloud/sync/pull';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import type { Product } from '../product';
import { gstRateFields } from '../payload';
import { handOver } from './handoff';
import { gridCount, gridProblem, RESTAURANT_PRESETS, SIZE_PRESETS, sortSizes, splitSizeList, variantName } from '../sizes';

export interface Axis { first: string; second: string | null; title: string }
const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

/** The fields a size or colour made one at a time copies from its main item. */
export function variantBody(parent: Product, parentId: string, size: string, colour: string): Record<string, unknown> {
  const body: Record<string, unknown> = { name: variantName(parent.name, size, colour), parentProductId: parentId, tracksBatches: true };
  if (size.trim()) body.variantSize = size.trim();
  if (colour.trim()) body.variantColour = colour.trim();
  for (const k of ['hsnCode', 'unit', 'description', 'sellingPricePaise', 'purchasePricePaise', 'gstVariant'] as const) {
    const v = parent[k];
    if (v !== undefined && v !== null && v !== '') body[k] = v;
  }
  Object.assign(body, gstRateFields(parent.isGstExempt ? { exempt: true } : { exempt: false, rateBps: parent.defaultGstRateBps ?? null }));
  return body;
}

export function SizeGridMaker({ parentId, online, axis, restaurant, onMade }: {
  parentId: string; online: boolean; axis: Axis; restaurant: boolean; onMade: () => void;
}) {
  const [sizesText, setSizes] = useState('');
  const [coloursText, setColours] = useState('');
  const [busy, setBusy] = useState(false);
  const [msg, setMsg] = useState<string | null>(null);
  const sizes = splitSizeList(sizesText);
  const colours = axis.second ? splitSizeList(coloursText) : [];
  const n = gridCount(sizes, colours);
  const problem = gridProblem(online, sizes, colours);
  const presets = restaurant ? RESTAURANT_PRESETS.map((p) => p.map((s) => translate(s))) : SIZE_PRESETS;
  const make = async () => {
    setBusy(true); setMsg(null);
    try {
      const r = (await makeVariantGrid(parentId, { sizes, colours })) as { created?: number; skipped?: number };
      setMsg(translateWith(markText('Made {0}, skipped {1} already there.'), r?.created ?? 0, r?.skipped ?? 0));
      setSizes(''); setColours('');
      onMade();
      pullChanges().catch(() => undefined);
    } catch (e) {
      setMsg(errText(e, markText('Could not make the sizes and colours')));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div style={{ display: 'grid', gap: 6 }}>
      <b>{axis.second ? translate('Make all sizes and colours') : translateWith(markText('Make many {0} in one press'), axis.first)}</b>
      <div className="muted small">{translate('Type them with commas between. Each one copies this item\'s price, GST and details; its barcode and stock start empty.')}</div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
        {presets.map((p) => <button key={p.join()} type="button" className="chip" disabled={!online} onClick={() => setSizes(p.join(', '))}>{p.join(', ')}</button>)}
      </div>
      <label className="field">{axis.first}
        <input value={sizesText} disabled={!online} placeholder={presets[0]!.join(', ')} onChange={(e) => setSizes(e.target.value)} /></label>
      {axis.second && (
        <label className="field">{axis.second}
          <input value={coloursText} disabled={!online} placeholder={translate('Navy, White, Black')} onChange={(e) => setColours(e.target.value)} /></label>
      )}
      {problem && <div className="error small">{problem}</div>}
      {n > 0 && !problem && <div className="small">{plural(markText('1 item will be made'), markText('{0} items will be made'), n)}</div>}
      <div>
        <button type="button" className="btn" disabled={busy || !!problem || n === 0} onClick={() => void make()}>
          {busy ? translate('Making…') : n === 0 ? translate('Make items') : plural(markText('Make 1 item'), markText('Make {0} items'), n)}
        </button>
      </div>
      {msg && <div className="small" role="status">{msg}</div>}
    </div>
  );
}

export function ItemSizesPanel({ parent, parentId, online, go, axis, restaurant }: {
  parent: Product; parentId: string; online: boolean; go?: (r: Route) => void; axis: Axis; restaurant: boolean;
}) {
  const [rows, setRows] = useState<Product[] | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [size, setSize] = useState('');
  const [colour, setColour] = useState('');
  const [busy, setBusy] = useState(false);
  const [addErr, setAddErr] = useState<string | null>(null);
  const load = useCallback(() => {
    if (!online) return;
    setErr(null);
    listVariantsOf(parentId).then((r) => { const list = ((r as { items?: Product[] })?.items ?? []) as Product[]; handOver(list); setRows(list); })
      .catch((e) => { setErr(errText(e, markText('Could not read the sizes'))); setRows([]); });
  }, [online, parentId]);
  useEffect(load, [load]);
  const add = async () => {
    setBusy(true); setAddErr(null);
    try {
      const row = (await createProduct(variantBody(parent, parentId, size, colour))) as Record<string, unknown>;
      if (row && typeof row.id === 'string') await applyServerRows('products', [normalise(row)]).catch(() => 0);
      setSize(''); setColour('');
      load();
    } catch (e) {
      setAddErr(errText(e, markText('Could not add that size/colour')));
    } finally {
      setBusy(false);
    }
  };
  const words = axis.second ? `${axis.first}/${axis.second}` : axis.first;
  return (
    <section className="card" aria-label={axis.title} style={{ padding: 12, display: 'grid', gap: 8 }}>
      <b>{axis.title}</b>
      <div className="muted small">{translate('Each one is billed and stocked as its own item, named after this one.')}</div>
      {!online ? <div className="muted">{translate('Adding a size or colour needs a connection.')}</div> : (
        <>
          {rows === null ? <div className="muted">…</div> : err ? <div className="error">{err}</div>
            : rows.length === 0 ? <div className="muted">{translate('No sizes or colours yet.')}</div> : (
              <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
                {sortSizes(rows).map((r) => (
                  <button key={r.id} type="button" className="btn small" onClick={() => go?.({ name: 'editItem', id: r.id })}>
                    {r.name}{r.sku || r.barcode ? <span className="muted small">{` · ${r.sku || r.barcode}`}</span> : null}
                  </button>
                ))}
              </div>
            )}
          <SizeGridMaker parentId={parentId} online={online} axis={axis} restaurant={restaurant} onMade={load} />
          <b>{translate('Or add one at a time')}</b>
          <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
            <label className="field">{axis.first}
              <input value={size} maxLength={32} placeholder={restaurant ? translate('Half, Full') : translate('M, 42, 500 ml')} onChange={(e) => setSize(e.target.value.slice(0, 32))} /></label>
            {axis.second && <label className="field">{axis.second}
              <input value={colour} maxLength={32} placeholder={translate('Blue')} onChange={(e) => setColour(e.target.value.slice(0, 32))} /></label>}
          </div>
          {(size.trim() || colour.trim()) && <div className="small">{translateWith(markText('Will be named “{0}”'), variantName(parent.name, size, colour))}</div>}
          <div>
            <button type="button" className="btn" disabled={busy || (!size.trim() && !colour.trim())} onClick={() => void add()}>
              {busy ? translate('Adding…') : translateWith(markText('+ Add {0}'), words)}
            </button>
          </div>
          {addErr && <div className="error small">{addErr}</div>}
        </>
      )}
    </section>
  );
}
