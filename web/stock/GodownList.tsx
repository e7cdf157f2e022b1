// The godowns screen: the shop's godowns, added, renamed and made the default one. A godown that
// still holds stock, or the default one, is not removed (the cloud refuses; its reason shows).
import { useCallback, useEffect, useState } from 'react';
import { createGodown, deleteGodown, listGodowns, updateGodown } from '../cloud/endpoints/products';
import { markText, translate, translateWith } from '../i18n/translate';
import { EmptyState } from '../shell/kit/EmptyState';
import type { Route } from '../shell/frame/route';
import { useOnline } from '../shell/state/hooks';
import { SkeletonRows } from '../shell/state/Skeleton';
import { useAsk } from './Ask';
import { activeGodowns, keepGodowns, readList, type Godown } from './godowns';
import { stockErrorText } from './stockRules';

const NAME_MAX = 80;

function Row({ g, online, busy, act }: {
  g: Godown; online: boolean; busy: boolean; act: (fn: () => Promise<unknown>, confirm?: string) => Promise<boolean>;
}) {
  const [renaming, setRenaming] = useState(false);
  const [text, setText] = useState('');
  const off = !online || busy;
  return (
    <div className="between" style={{ gap: 8, flexWrap: 'wrap', borderBottom: '1px solid var(--border, #eee)', padding: '10px 0' }}>
      {renaming ? (
        <form className="row" style={{ gap: 6 }} onSubmit={(e) => {
          e.preventDefault();
          if (text.trim()) void act(() => updateGodown(g.id, { name: text.trim() })).then((ok) => ok && setRenaming(false));
        }}>
          <input aria-label={translateWith(markText('New name for {0}'), g.name)} autoFocus maxLength={NAME_MAX} value={text} onChange={(e) => setText(e.target.value)} />
          <button type="submit" className="btn primary" disabled={off || !text.trim()}>{translate('Save')}</button>
          <button type="button" className="btn" onClick={() => setRenaming(false)}>{translate('Cancel')}</button>
        </form>
      ) : (
        <span style={{ fontWeight: 600 }}>
          {g.name}
          {g.isDefault && <span className="pill issued" style={{ marginLeft: 8, fontWeight: 400 }}>{translate('default')}</span>}
        </span>
      )}
      {!renaming && (
        <span className="row" style={{ gap: 6 }}>
          <button type="button" className="btn small" disabled={off} aria-label={translateWith(markText('Rename {0}'), g.name)}
            onClick={() => { setText(g.name); setRenaming(true); }}>{translate('Rename')}</button>
          {!g.isDefault && (
            <button type="button" className="btn small" disabled={off} aria-label={translateWith(markText('Make {0} the default godown'), g.name)}
              onClick={() => void act(() => updateGodown(g.id, { isDefault: true }))}>{translate('Make default')}</button>
          )}
          {!g.isDefault && (
            <button type="button" className="btn small" disabled={off} aria-label={translateWith(markText('Remove {0}'), g.name)}
              onClick={() => void act(() => deleteGodown(g.id), translateWith(markText('Remove the godown {0}? Its past stock record stays.'), g.name))}>
              {translate('Remove')}</button>
          )}
        </span>
      )}
    </div>
  );
}

export function Godowns({ go }: { go: (r: Route) => void }) {
  const online = useOnline();
  const [list, setList] = useState<Godown[] | null>(() => (readList().length ? readList() : null));
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [err, setErr] = useState<string | null>(null);
  const [asking, ask] = useAsk();

  const reload = useCallback(async () => {
    const fresh = activeGodowns(await listGodowns() as { items?: Array<Record<string, unknown>> });
    keepGodowns(fresh);
    setList(fresh);
  }, []);

  useEffect(() => {
    if (!online) { setList((l) => l ?? readList()); return; }
    reload().catch((e) => { setErr(stockErrorText(e)); setList((l) => l ?? readList()); });
  }, [online, reload]);

  const act = async (fn: () => Promise<unknown>, confirm?: string): Promise<boolean> => {
    if (confirm && !(await ask(confirm))) return false;
    setBusy(true);
    setErr(null);
    try {
      await fn();
    } catch (e) {
      setErr(stockErrorText(e));
      setBusy(false);
      return false;
    }
    try { await reload(); } catch (e) { setErr(stockErrorText(e)); }
    setBusy(false);
    return true;
  };

  return (
    <div className="page" style={{ display: 'grid', gap: 12, maxWidth: 820 }}>
      <div className="between">
        <h1 style={{ margin: 0 }}>{translate('Godowns')}</h1>
        <button type="button" className="btn" onClick={() => go({ name: 'stockPro' })}>{translate('Stock tools')}</button>
      </div>
      <div className="muted">{translate('The places where your stock is kept. Stock received without a godown goes to the default one.')}</div>
      {!online && <div className="notice">{translateWith(markText('{0} needs a connection. What is on this computer still shows.'), translate(markText('Adding or changing a godown')))}</div>}
      <form className="row" style={{ gap: 6, flexWrap: 'wrap' }} onSubmit={(e) => {
        e.preventDefault();
        if (name.trim()) void act(() => createGodown({ name: name.trim() })).then((ok) => ok && setName(''));
      }}>
        <input aria-label={translate('New godown name')} maxLength={NAME_MAX} value={name} placeholder={translate('New godown, e.g. Back room')}
          onChange={(e) => setName(e.target.value)} />
        <button type="submit" className="btn primary" disabled={!online || busy || !name.trim()}>{translate('+ Add godown')}</button>
      </form>
      {err && <div className="error" role="alert">{err}</div>}
      {list === null ? <SkeletonRows count={3} /> : list.length === 0 ? (
        <EmptyState glyph="▦" title={translate('No godowns yet')}
          body={translate('Add one for each place you keep stock — the shop floor, a back room, a warehouse. With two or more, stock screens ask which one.')} />
      ) : (
        <div className="card" style={{ padding: '4px 14px' }} data-testid="godown-list">
          {list.map((g) => <Row key={g.id} g={g} online={online} busy={busy} act={act} />)}
        </div>
      )}
      {asking}
    </div>
  );
}
