// The category select of the item editor, with adding and renaming in place (online only).
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { CATEGORY_NAME_MAX, createDefaultCategories, createItemCategory, hasOtherCategory, OTHER_CATEGORY_CHOICE, renameItemCategory, treeOf, useItemCategories } from './categories';

const errText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(markText('Could not save the category')));

export function CategoryPicker({ id, value, onChange, online }: { id?: string; value: string; onChange: (id: string) => void; online: boolean }) {
  const cats = useItemCategories();
  const tree = treeOf(cats);
  const [mode, setMode] = useState<'add' | 'rename' | null>(null);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const run = async (fn: () => Promise<{ id: string }>) => {
    setBusy(true); setErr(null);
    try { const c = await fn(); onChange(c.id); setMode(null); } catch (e) { setErr(errText(e)); } finally { setBusy(false); }
  };
  const current = cats?.find((c) => c.id === value);
  return (
    <div style={{ display: 'grid', gap: 6 }}>
      {mode === null ? (
        <label className="field">{translate('Category')}
          <select id={id} value={value} disabled={!cats} onChange={(e) => {
            if (e.target.value === OTHER_CATEGORY_CHOICE) void run(createDefaultCategories);
            else onChange(e.target.value);
          }}>
            <option value="">{cats ? translate('No category') : translate('Loading…')}</option>
            {tree?.map(({ category: c, depth }) => <option key={c.id} value={c.id}>{depth ? `— ${c.name}` : c.name}</option>)}
            {cats && !hasOtherCategory(cats) && <option value={OTHER_CATEGORY_CHOICE} disabled={!online}>{translate('Other')}</option>}
          </select></label>
      ) : (
        <div className="row" style={{ gap: 6, alignItems: 'end', flexWrap: 'wrap' }}>
          <label className="field">{translate(mode === 'add' ? 'New category name' : 'Category name')}
            <input autoFocus maxLength={CATEGORY_NAME_MAX} value={name} placeholder={translate('New category, e.g. Snacks')}
              onKeyDown={(e) => { if (e.key === 'Enter') e.preventDefault(); }} onChange={(e) => setName(e.target.value)} /></label>
          <button type="button" className="btn primary" disabled={!online || busy || !name.trim()}
            onClick={() => void run(() => (mode === 'add' ? createItemCategory({ name }) : renameItemCategory(value, name)))}>
            {translate(mode === 'add' ? 'Add' : 'Save')}</button>
          <button type="button" className="btn" onClick={() => setMode(null)}>{translate('Cancel')}</button>
        </div>
      )}
      {mode === null && (
        <div className="row" style={{ gap: 6 }}>
          <button type="button" className="btn link" disabled={!online || busy} onClick={() => { setName(''); setMode('add'); }}>{translate('+ New category')}</button>
          {current && <button type="button" className="btn link" disabled={!online || busy} onClick={() => { setName(current.name); setMode('rename'); }}>{translate('Rename')}</button>}
        </div>
      )}
      {!online && <div className="muted small">{translate('Adding or renaming a category needs a connection.')}</div>}
      {err && <div className="error small">{err}</div>}
    </div>
  );
}
