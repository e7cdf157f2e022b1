// The price-list desk: the shop's lists (make one, see them with their item counts) and one list
// with its festival days, rate card, item prices and page-slab check. Online only: every figure
// is the cloud's and nothing is kept or queued here.
import { useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { translate } from '../../i18n/translate';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ConfirmNotice } from '../../billing/editor/layout';
import { OnlineDocsNotice, useDocActions } from '../kit';
import { FestivalDaysCard, ItemPricesCard, RateCardCard, SlabCheckCard } from './cards';
import type { PriceListRow, PriceListItemRow } from './types';

const NOUN = 'Price lists';

export function ListPill({ active }: { active: boolean }) {
  return <span className={`pill ${active ? 'success' : 'neutral'}`}>{translate(active ? 'ACTIVE' : 'ARCHIVED')}</span>;
}

export function PriceLists({ route, go, onSignedOut, business }: {
  route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null;
}) {
  return (
    <div className="desk price-lists" style={{ padding: '20px 24px', maxWidth: 1100 }}>
      {route.id
        ? <OneList id={route.id} go={go} onSignedOut={onSignedOut} retail={business?.industryType === 'retail'} />
        : <ListIndex go={go} onSignedOut={onSignedOut} />}
    </div>
  );
}

const readLists = async () => itemsOf<PriceListRow>(await documentCalls.listPriceLists());

function ListIndex({ go, onSignedOut }: { go: (r: Route) => void; onSignedOut?: () => void }) {
  const lists = useLoad(readLists, [], onSignedOut);
  const [name, setName] = useState('');
  const [desc, setDesc] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const create = async () => {
    setBusy(true);
    setError(null);
    try {
      const body: Record<string, string> = { name: name.trim() };
      if (desc.trim()) body.description = desc.trim();
      const made = await documentCalls.createPriceList<PriceListRow>(body);
      go({ name: 'priceLists', id: made.id });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not create the price list'));
    } finally {
      setBusy(false);
    }
  };
  const rows = lists.data;
  return (
    <>
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
        <div style={{ flex: 1 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{translate('Price Lists')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('Special prices for a kind of customer — wholesale, a regular, a festival rate.')}</div>
        </div>
        <button type="button" className="btn" onClick={() => go({ name: 'settings' })}>{translate('← Settings')}</button>
      </div>
      <OnlineDocsNotice noun={translate(NOUN)} />
      <div className="card" style={{ padding: 16, marginBottom: 14 }}>
        <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
          <label className="field" style={{ flex: '1 1 200px' }}>
            <span>{translate('New list name *')}</span>
            <input value={name} placeholder={translate('Wholesale')} onChange={(e) => setName(e.target.value)} maxLength={100} />
          </label>
          <label className="field" style={{ flex: '2 1 260px' }}>
            <span>{translate('Description')}</span>
            <input value={desc} placeholder={translate('For shops buying by the carton')} onChange={(e) => setDesc(e.target.value)} maxLength={300} />
          </label>
          <button type="button" className="btn primary" disabled={busy || !name.trim()} onClick={() => void create()}>
            {translate(busy ? 'Creating…' : '+ Create price list')}
          </button>
        </div>
        {error && <div role="alert" className="g-danger" style={{ marginTop: 8 }}>{error}</div>}
      </div>
      {lists.slow && <SlowBanner />}
      <div className="card" style={{ overflow: 'hidden' }}>
        {!rows && lists.loading && <SkeletonRows count={5} />}
        {!rows && !lists.loading && lists.error !== null && <div style={{ padding: 16 }}><ErrorCard error={lists.cause} onRetry={lists.reload} /></div>}
        {rows && rows.length === 0 && (
          <div className="empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
            <div aria-hidden="true" style={{ fontSize: 30 }}>₹</div>
            <div className="muted" style={{ fontSize: 12 }}>{translate('e.g. Wholesale — 5% below the shop price')}</div>
            <div style={{ fontWeight: 600, fontSize: 15 }}>{translate('No price lists yet')}</div>
            <div className="muted" style={{ fontSize: 13 }}>{translate('Make a list, add the items whose price differs, and pick the list on a bill to price it from there.')}</div>
          </div>
        )}
        {rows && rows.length > 0 && (
          <table className="table" style={{ width: '100%' }}>
            <thead><tr><th>{translate('List')}</th><th>{translate('Description')}</th><th className="num">{translate('Items')}</th><th>{translate('Status')}</th></tr></thead>
            <tbody>
              {rows.map((l) => (
                <tr key={l.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'priceLists', id: l.id })}
                  onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) go({ name: 'priceLists', id: l.id }); }}>
                  <td><b>{l.name}</b></td><td>{l.description || '—'}</td><td className="num">{l.itemCount ?? 0}</td>
                  <td><ListPill active={l.isActive !== false} /></td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </>
  );
}

function OneList({ id, go, onSignedOut, retail }: { id: string; go: (r: Route) => void; onSignedOut?: () => void; retail: boolean }) {
  const lists = useLoad(readLists, [], onSignedOut);
  const items = useLoad(async () => itemsOf<PriceListItemRow>(await documentCalls.listPriceListItems(id)), [id], onSignedOut);
  const reload = () => { lists.reload(); items.reload(); };
  const acts = useDocActions<'delete' | 'remove'>(reload);
  const [renaming, setRenaming] = useState<{ name: string; description: string } | null>(null);
  const list = lists.data?.find((l) => l.id === id) ?? null;
  const back = <button type="button" className="btn" onClick={() => go({ name: 'priceLists' })}>{translate('← All price lists')}</button>;
  const head = (
    <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
      <div style={{ flex: 1 }}>
        <h1 style={{ fontSize: 30, margin: 0 }}>{list?.name || translate('Price list')}</h1>
        {list?.description && <div className="muted" style={{ fontSize: 13 }}>{list.description}</div>}
      </div>
      {back}
    </div>
  );
  if (!lists.data) {
    return (
      <>{head}<OnlineDocsNotice noun={translate(NOUN)} />
        {lists.loading ? <div className="card"><SkeletonRows count={4} /></div> : <ErrorCard error={lists.cause} onRetry={lists.reload} />}</>
    );
  }
  if (!list) return <>{head}<div className="card" style={{ padding: 16 }}>{translate('This price list was not found.')}</div></>;
  const active = list.isActive !== false;
  const run = (f: () => Promise<unknown>) => acts.run(f);
  return (
    <>
      {head}
      <OnlineDocsNotice noun={translate(NOUN)} />
      {lists.slow && <SlowBanner />}
      <div className="card" style={{ padding: 16, marginBottom: 14 }}>
        <div className="row" style={{ gap: 10, alignItems: 'center', flexWrap: 'wrap' }}>
          <ListPill active={active} />
          <span style={{ flex: 1 }} />
          <button type="button" className="btn" disabled={acts.busy} onClick={() => setRenaming({ name: list.name, description: list.description ?? '' })}>{translate('Rename')}</button>
          {active
            ? <button type="button" className="btn danger" disabled={acts.busy} onClick={() => acts.ask('delete')}>{translate('Delete list')}</button>
            : <button type="button" className="btn primary" disabled={acts.busy} onClick={() => void run(() => documentCalls.restorePriceList(id))}>{translate('Restore')}</button>}
        </div>
        {renaming && (
          <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end', marginTop: 12 }}>
            <label className="field" style={{ flex: '1 1 200px' }}><span>{translate('Name')}</span>
              <input value={renaming.name} maxLength={100} onChange={(e) => setRenaming({ ...renaming, name: e.target.value })} /></label>
            <label className="field" style={{ flex: '2 1 260px' }}><span>{translate('Description')}</span>
              <input value={renaming.description} maxLength={300} onChange={(e) => setRenaming({ ...renaming, description: e.target.value })} /></label>
            <button type="button" className="btn primary" disabled={acts.busy || !renaming.name.trim()}
              onClick={() => void run(async () => {
                await documentCalls.updatePriceList(id, { name: renaming.name.trim(), description: renaming.description.trim() || null });
                setRenaming(null);
              })}>{translate('Save')}</button>
            <button type="button" className="btn" onClick={() => setRenaming(null)}>{translate('Cancel')}</button>
          </div>
        )}
        {acts.asking === 'delete' && (
          <div style={{ marginTop: 12 }}>
            <ConfirmNotice question={translate('New bills can no longer use this list. Bills already priced from it keep their prices, and you can restore the list later.')}
              yes={translate('Yes, delete it')} busy={acts.busy} onYes={() => void run(() => documentCalls.deletePriceList(id))} onNo={() => acts.ask(null)} />
          </div>
        )}
        {acts.error && <div role="alert" className="g-danger" style={{ marginTop: 8 }}>{acts.error}</div>}
      </div>
      <FestivalDaysCard key={`f-${list.validFrom}-${list.validTo}-${list.festival}`} list={list} retail={retail} busy={acts.busy} run={run} />
      <RateCardCard key={`r-${JSON.stringify(list.brandOffs ?? [])}-${list.defaultOffBps}`} list={list} busy={acts.busy} run={run} />
      <ItemPricesCard list={list} items={items.data} loading={items.loading} error={items.data ? null : items.cause} retry={items.reload}
        busy={acts.busy} run={run} asking={acts.asking} ask={acts.ask} />
      {items.data?.some((i) => (i.minQuantity ?? 1) > 1) && <SlabCheckCard listId={id} items={items.data} />}
    </>
  );
}

