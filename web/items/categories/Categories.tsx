// The item categories screen: add, rename and delete top categories and sub-categories; a category
// that still holds items is never deleted.
import { useEffect, useState } from 'react';
import { all } from '../../cloud/localdb';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { EmptyState } from '../../shell/kit/EmptyState';
import type { Route } from '../../shell/frame/route';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { CategorySummary } from './CategorySummary';
import { useOnline, useStoreVersion } from '../../shell/state/hooks';
import {
  CATEGORY_NAME_MAX, createDefaultCategories, createItemCategory, deleteItemCategory, hasOtherCategory, itemCounts,
  renameItemCategory, treeOf, useItemCategories, type ItemCategory,
} from './categories';

const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('Could not save the category')));

/** The active items kept here, read once per change of the item store. */
function useKeptItems(): Array<{ categoryId?: unknown; isActive?: unknown }> | undefined {
  const version = useStoreVersion('products');
  const [items, setItems] = useState<Array<{ categoryId?: unknown; isActive?: unknown }>>();
  useEffect(() => {
    let live = true;
    all('products').then((rows) => { if (live) setItems(rows as Array<{ categoryId?: unknown; isActive?: unknown }>); }).catch(() => { if (live) setItems([]); });
    return () => { live = false; };
  }, [version]);
  return items;
}

function Row({ cat, depth, own, inUse, online, busy, act }: {
  cat: ItemCategory; depth: 0 | 1; own: number | null; inUse: number; online: boolean; busy: boolean;
  act: (fn: () => Promise<unknown>) => Promise<boolean>;
}) {
  const [mode, setMode] = useState<'sub' | 'rename' | 'delete' | null>(null);
  const [text, setText] = useState('');
  const items = (n: number) => plural(markText('{0} item'), markText('{0} items'), n);
  return (
    <div className="cat-row" style={{ paddingLeft: depth ? 24 : 0, borderBottom: '1px solid var(--border, #eee)', padding: '8px 0' }}>
      <div className="between" style={{ gap: 8, flexWrap: 'wrap' }}>
        {mode === 'rename' ? (
          <span className="row" style={{ gap: 6 }}>
            <input aria-label={translate('Category name')} autoFocus maxLength={CATEGORY_NAME_MAX} value={text} onChange={(e) => setText(e.target.value)} />
            <button type="button" className="btn primary" disabled={!online || busy || !text.trim()}
              onClick={() => void act(() => renameItemCategory(cat.id, text)).then((ok) => ok && setMode(null))}>{translate('Save')}</button>
            <button type="button" className="btn" onClick={() => setMode(null)}>{translate('Cancel')}</button>
          </span>
        ) : (
          <span style={{ fontWeight: depth ? 400 : 700, paddingLeft: depth ? 24 : 0 }}>
            {cat.name}{own !== null && <span className="muted" style={{ fontWeight: 400 }}>{` · ${items(own)}`}</span>}
          </span>
        )}
        <span className="row" style={{ gap: 6 }}>
          {depth === 0 && <button type="button" className="btn small" disabled={!online || busy} onClick={() => { setText(''); setMode('sub'); }}>{translate('+ Sub-category')}</button>}
          <button type="button" className="btn small" disabled={!online || busy} onClick={() => { setText(cat.name); setMode('rename'); }}>{translate('Rename')}</button>
          {own !== null && inUse > 0 ? (
            <span className="muted small" title={translate('Move its items to another category first (Bulk edit), then it can be deleted.')}>
              {translateWith(markText('In use by {0} — cannot delete'), items(inUse))}</span>
          ) : mode === 'delete' ? (
            <span className="row" role="alertdialog" style={{ gap: 6 }}>
              {translate(depth ? markText('Delete this category?') : markText('Delete this category and its sub-categories?'))}
              <button type="button" className="btn danger small" disabled={!online || busy} onClick={() => void act(() => deleteItemCategory(cat.id))}>{translate('Yes')}</button>
              <button type="button" className="btn small" onClick={() => setMode(null)}>{translate('No')}</button>
            </span>
          ) : (
            <button type="button" className="btn small" disabled={!online || busy || own === null} onClick={() => setMode('delete')}>{translate('Delete')}</button>
          )}
        </span>
      </div>
      {mode === 'sub' && (
        <div className="row" style={{ gap: 6, marginTop: 6, paddingLeft: 24 }}>
          <input aria-label={translate('Sub-category name')} autoFocus maxLength={CATEGORY_NAME_MAX} value={text}
            placeholder={translateWith(markText('Under {0}, e.g. Biscuits'), cat.name)} onChange={(e) => setText(e.target.value)} />
          <button type="button" className="btn primary" disabled={!online || busy || !text.trim()}
            onClick={() => void act(() => createItemCategory({ name: text, parentId: cat.id })).then((ok) => ok && setMode(null))}>{translate('Add')}</button>
          <button type="button" className="btn" onClick={() => setMode(null)}>{translate('Cancel')}</button>
        </div>
      )}
    </div>
  );
}

export function Categories({ go }: { go: (r: Route) => void }) {
  const online = useOnline();
  const cats = useItemCategories();
  const items = useKeptItems();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const act = async (fn: () => Promise<unknown>): Promise<boolean> => {
    setBusy(true); setErr(null);
    try { await fn(); return true; } catch (e) { setErr(errText(e)); return false; } finally { setBusy(false); }
  };
  const counts = items && cats ? itemCounts(items, cats) : null;
  const tree = treeOf(cats);
  return (
    <div className="page" style={{ display: 'grid', gap: 12, maxWidth: 820 }}>
      <div className="between">
        <h1 style={{ margin: 0 }}>{translate('Item categories')}</h1>
        <button type="button" className="btn" onClick={() => go({ name: 'items' })}>{translate('Back to items')}</button>
      </div>
      <div className="muted">{translate('Group items — Biscuits under Snacks — to find them faster and see sales by category.')}</div>
      {!online && <div className="notice">{translateWith(markText('{0} needs a connection. What is on this computer still shows.'), translate(markText('Adding or changing a category')))}</div>}
      <form className="row" style={{ gap: 6, flexWrap: 'wrap' }} onSubmit={(e) => { e.preventDefault(); if (name.trim()) void act(() => createItemCategory({ name })).then((ok) => ok && setName('')); }}>
        <input aria-label={translate('New category name')} maxLength={CATEGORY_NAME_MAX} value={name} placeholder={translate('New category, e.g. Snacks')} onChange={(e) => setName(e.target.value)} />
        <button type="submit" className="btn primary" disabled={!online || busy || !name.trim()}>{translate('+ Add category')}</button>
        {cats && !hasOtherCategory(cats) && (
          <button type="button" className="btn" disabled={!online || busy} title={translate('The default category, for anything that fits nowhere else.')}
            onClick={() => void act(createDefaultCategories)}>{translate('+ Add “Other”')}</button>
        )}
      </form>
      {err && <div className="error" role="alert">{err}</div>}
      {!tree ? <SkeletonRows count={4} /> : tree.length === 0 ? (
        <EmptyState glyph="▦" title={translate('No categories yet')}
          body={translate('Add a category above, then pick it on each item — or give many items one category at once from Bulk edit.')} />
      ) : (
        <div className="card" style={{ padding: '4px 14px' }}>
          {tree.map(({ category, depth }) => (
            <Row key={category.id} cat={category} depth={depth} own={counts ? counts.own.get(category.id) ?? 0 : null}
              inUse={counts?.inUse.get(category.id) ?? 0} online={online} busy={busy} act={act} />
          ))}
        </div>
      )}
      <CategorySummary />
    </div>
  );
}
