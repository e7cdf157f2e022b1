// The cards of one price list: festival days, the rate card, item prices and the page-slab check.
// Each save goes through the view's one action runner, which reads the list again afterwards.
import { useState } from 'react';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { translate, translateWith } from '../../i18n/translate';
import { formatDate, formatMoney, istDay, toPaise } from '../../shell/format';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { ConfirmNotice } from '../../billing/editor/layout';
import { ItemPicker } from '../../billing/editor/pickers';
import { failureText } from '../kit';
import { MAX_BRANDS, bpsPercentInput, festivalState, festivalWindow, indiaDateOf, rateCardFromInputs, type BrandRowInput } from './rules';
import type { PriceListItemRow, PriceListRow, SlabQuote } from './types';

type Run = (action: () => Promise<unknown>) => Promise<void>;

const card = { padding: 16, marginBottom: 14 } as const;
const SAVED_TEXT = 'Saved.';

export function FestivalDaysCard({ list, retail, busy, run }: { list: PriceListRow; retail: boolean; busy: boolean; run: Run }) {
  const [on, setOn] = useState(list.festival === true);
  const [from, setFrom] = useState(indiaDateOf(list.validFrom));
  const [to, setTo] = useState(indiaDateOf(list.validTo));
  const [saved, setSaved] = useState(false);
  const archived = list.isActive === false;
  const check = festivalWindow(on, from, to);
  const state = festivalState(list.festival === true, indiaDateOf(list.validFrom), indiaDateOf(list.validTo), istDay());
  const shown = (day: string) => formatDate(`${day}T12:00:00+05:30`);
  const edit = (f: () => void) => { f(); setSaved(false); };
  return (
    <div className="card" style={card}>
      <h3 style={{ margin: '0 0 4px' }}>{translate(retail ? 'Seasonal price' : 'Festival price')}</h3>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>
        {translate('Switch this list on by itself between two days. Every new bill in those days, for a customer with no list of their own, is priced from it, and prices go back to normal after the last day.')}
      </div>
      <div className="row" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="row" style={{ gap: 6, alignItems: 'center' }}>
          <input type="checkbox" checked={on} disabled={archived} onChange={(e) => edit(() => setOn(e.target.checked))} />
          <span>{translate('Switch on between these days')}</span>
        </label>
        <label className="field"><span>{translate('From (YYYY-MM-DD)')}</span>
          <input value={from} className={check.badFrom ? 'bad' : undefined} placeholder="2026-11-01" onChange={(e) => edit(() => setFrom(e.target.value))} /></label>
        <label className="field"><span>{translate('Last day (YYYY-MM-DD)')}</span>
          <input value={to} className={check.badTo ? 'bad' : undefined} placeholder="2026-11-05" onChange={(e) => edit(() => setTo(e.target.value))} /></label>
        <button type="button" className="btn primary" disabled={!check.body || busy || archived}
          onClick={() => void run(async () => { await documentCalls.updatePriceList(list.id, check.body); setSaved(true); })}>{translate('Save days')}</button>
        {saved && <span className="muted">{translate(SAVED_TEXT)}</span>}
      </div>
      {check.problem && <div className="g-danger" style={{ marginTop: 6, fontSize: 12.5 }}>{translate(check.problem)}</div>}
      {state && (
        <div style={{ marginTop: 8, fontSize: 13, color: state.kind === 'running' ? 'var(--success)' : undefined }}>
          {state.kind === 'before' ? translateWith('Starts on {0}', shown(state.day))
            : state.kind === 'over' ? translateWith('Over on {0} — bills are priced normally again', shown(state.day))
              : translateWith('Running now, last day {0}', shown(state.day))}
        </div>
      )}
    </div>
  );
}

export function RateCardCard({ list, busy, run }: { list: PriceListRow; busy: boolean; run: Run }) {
  const [all, setAll] = useState(typeof list.defaultOffBps === 'number' ? bpsPercentInput(list.defaultOffBps) : '');
  const [rows, setRows] = useState<BrandRowInput[]>((list.brandOffs ?? []).map((b) => ({ brand: b.brand, percent: bpsPercentInput(b.offBps) })));
  const [saved, setSaved] = useState(false);
  const archived = list.isActive === false;
  const check = rateCardFromInputs(all, rows);
  const setRow = (i: number, patch: Partial<BrandRowInput>) => { setRows((r) => r.map((x, j) => (j === i ? { ...x, ...patch } : x))); setSaved(false); };
  return (
    <div className="card" style={card}>
      <h3 style={{ margin: '0 0 4px' }}>{translate('Rate card — percent off')}</h3>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>
        {translate('A customer on this list pays the item price less this percent. An item with its own price above keeps that price. A brand below beats the all-items percent.')}
      </div>
      <label className="field" style={{ maxWidth: 220 }}><span>{translate('All items, % off')}</span>
        <input value={all} placeholder="0" inputMode="decimal" className={check.allBad ? 'bad' : undefined} onChange={(e) => { setAll(e.target.value); setSaved(false); }} /></label>
      {rows.map((r, i) => (
        <div key={i} className="row" style={{ gap: 8, marginTop: 8, alignItems: 'center' }}>
          <input aria-label={translate('Brand')} placeholder={translate('Brand')} value={r.brand} className={check.badRows.includes(i) ? 'bad' : undefined}
            onChange={(e) => setRow(i, { brand: e.target.value })} style={{ flex: '1 1 200px' }} />
          <input aria-label={translate('Percent off')} placeholder={translate('Percent off')} value={r.percent} inputMode="decimal"
            className={check.badRows.includes(i) ? 'bad' : undefined} onChange={(e) => setRow(i, { percent: e.target.value })} style={{ width: 130 }} />
          <button type="button" className="btn" onClick={() => { setRows((x) => x.filter((_, j) => j !== i)); setSaved(false); }}>{translate('Remove')}</button>
        </div>
      ))}
      {check.badRows.length > 0 && <div className="g-danger" style={{ marginTop: 6, fontSize: 12.5 }}>{translate('Each brand needs a name, once, and a percent from 0 to 100.')}</div>}
      <div className="row" style={{ gap: 8, marginTop: 10, alignItems: 'center' }}>
        <button type="button" className="btn" disabled={rows.length >= MAX_BRANDS} onClick={() => setRows((x) => [...x, { brand: '', percent: '' }])}>{translate('Add a brand')}</button>
        <button type="button" className="btn primary" disabled={!check.body || busy || archived}
          onClick={() => void run(async () => { await documentCalls.savePriceListRateCard(list.id, check.body); setSaved(true); })}>{translate('Save rate card')}</button>
        {saved && <span className="muted">{translate(SAVED_TEXT)}</span>}
      </div>
    </div>
  );
}

const QTY_RE = /^\d{1,6}$/;
const itemName = (i: PriceListItemRow) => i.product?.name ?? i.serviceItem?.name ?? '—';

export function ItemPricesCard({ list, items, loading, error, retry, busy, run, asking, ask }: {
  list: PriceListRow; items: PriceListItemRow[] | null; loading: boolean; error: unknown; retry: () => void; busy: boolean; run: Run;
  asking: string | null; ask: (k: 'delete' | 'remove' | null) => void;
}) {
  const [picked, setPicked] = useState<{ id: string; name: string } | null>(null);
  const [price, setPrice] = useState('');
  const [minQty, setMinQty] = useState('1');
  const [newPrices, setNewPrices] = useState<Record<string, string>>({});
  const [removing, setRemoving] = useState<string | null>(null);
  const archived = list.isActive === false;
  const pricePaise = toPaise(price);
  const qtyOk = QTY_RE.test(minQty.trim()) && Number(minQty) >= 1;
  const canAdd = !archived && !busy && picked !== null && pricePaise !== null && pricePaise >= 0 && qtyOk;
  const add = () => void run(async () => {
    await documentCalls.addPriceListItem(list.id, { items: [{ productId: picked!.id, pricePaise, minQuantity: Number(minQty) }] });
    setPicked(null); setPrice(''); setMinQty('1');
  });
  return (
    <div className="card" style={card}>
      <h3 style={{ margin: '0 0 8px' }}>{translate('Add an item price')}</h3>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'center' }}>
        <div style={{ flex: '2 1 260px' }}>
          {picked
            ? <span><b>{picked.name}</b> <button type="button" className="btn link" onClick={() => setPicked(null)}>{translate('Change')}</button></span>
            : <ItemPicker id="pl-item" onPick={(p) => setPicked({ id: p.id, name: p.name })} />}
        </div>
        <input aria-label={translate('Price ₹')} placeholder={translate('Price ₹')} inputMode="decimal" value={price} style={{ width: 120 }}
          className={price.trim() && pricePaise === null ? 'bad' : undefined} onChange={(e) => setPrice(e.target.value)} />
        <input aria-label={translate('From qty')} title={translate('This price applies from this quantity upward')} inputMode="numeric" value={minQty}
          style={{ width: 90 }} className={qtyOk ? undefined : 'bad'} onChange={(e) => setMinQty(e.target.value)} />
        <button type="button" className="btn primary" disabled={!canAdd} onClick={add}>{translate('Add')}</button>
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 6 }}>
        {translate('The third box is the quantity this price starts from — 1 for every sale, higher for a bulk rate. For a copy shop it is the number of pages: add one row per slab.')}
      </div>
      <div style={{ marginTop: 12 }}>
        {!items && loading && <SkeletonRows count={3} />}
        {!items && !loading && error !== null && <ErrorCard error={error} onRetry={retry} />}
        {items && items.length === 0 && <div className="muted">{translate('No item prices on this list yet.')}</div>}
        {items && items.length > 0 && (
          <table className="table" style={{ width: '100%' }}>
            <thead><tr><th>{translate('Item')}</th><th className="num">{translate('From qty')}</th><th className="num">{translate('Price')}</th>
              <th>{translate('New price ₹')}</th><th /><th /></tr></thead>
            <tbody>
              {items.map((i) => {
                const typed = newPrices[i.id] ?? '';
                const paise = toPaise(typed);
                return (
                  <tr key={i.id}>
                    <td>{itemName(i)}</td><td className="num">{i.minQuantity ?? 1}</td><td className="num">{formatMoney(i.pricePaise)}</td>
                    <td><input aria-label={translateWith('New price of {0}', itemName(i))} value={typed} placeholder={(i.pricePaise / 100).toFixed(2)}
                      inputMode="decimal" style={{ width: 110 }} className={typed.trim() && paise === null ? 'bad' : undefined}
                      onChange={(e) => setNewPrices((m) => ({ ...m, [i.id]: e.target.value }))} /></td>
                    <td><button type="button" className="btn" disabled={archived || busy || paise === null}
                      onClick={() => void run(async () => {
                        await documentCalls.updatePriceListItem(list.id, i.id, { pricePaise: paise });
                        setNewPrices((m) => ({ ...m, [i.id]: '' }));
                      })}>{translate('Save')}</button></td>
                    <td><button type="button" className="btn danger" disabled={archived || busy} onClick={() => { setRemoving(i.id); ask('remove'); }}>{translate('Remove')}</button></td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
        {asking === 'remove' && removing && (
          <div style={{ marginTop: 8 }}>
            <ConfirmNotice question={translate('Remove this price? The item goes back to its own price on bills that use this list.')} yes={translate('Yes, remove')}
              busy={busy} onYes={() => void run(() => documentCalls.deletePriceListItem(list.id, removing))} onNo={() => ask(null)} />
          </div>
        )}
      </div>
    </div>
  );
}

const PAGES_RE = /^\d{1,9}$/;

export function SlabCheckCard({ listId, items }: { listId: string; items: PriceListItemRow[] }) {
  const choices = [...new Map(items.map((i) => [i.productId ?? i.serviceItemId ?? '', i])).values()].filter((i) => i.productId || i.serviceItemId);
  const [pick, setPick] = useState(choices[0] ? (choices[0].productId ?? choices[0].serviceItemId ?? '') : '');
  const [pages, setPages] = useState('');
  const [quote, setQuote] = useState<SlabQuote | null>(null);
  const [error, setError] = useState<string | null>(null);
  const chosen = choices.find((i) => (i.productId ?? i.serviceItemId) === pick);
  const ok = chosen !== undefined && PAGES_RE.test(pages.trim()) && Number(pages) >= 1;
  const check = async () => {
    setError(null);
    try {
      const q = { quantity: Number(pages), ...(chosen!.productId ? { productId: chosen!.productId } : { serviceItemId: chosen!.serviceItemId! }) };
      setQuote(await documentCalls.getPriceListSlabQuote<SlabQuote>(listId, q));
    } catch (e) {
      setQuote(null);
      setError(failureText(e));
    }
  };
  return (
    <div className="card" style={card}>
      <h3 style={{ margin: '0 0 4px' }}>{translate('Check a page count')}</h3>
      <div className="muted" style={{ fontSize: 12.5, marginBottom: 10 }}>
        {translate('The whole job takes the price of the highest')} “{translate('From qty')}” {translate('its pages reach. Amounts are before GST.')}
      </div>
      <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
        <select aria-label={translate('Item')} value={pick} onChange={(e) => { setPick(e.target.value); setQuote(null); }}>
          {choices.map((i) => <option key={i.id} value={i.productId ?? i.serviceItemId ?? ''}>{itemName(i)}</option>)}
        </select>
        <input aria-label={translate('Pages')} placeholder={translate('Pages')} inputMode="numeric" value={pages} style={{ width: 110 }}
          onChange={(e) => { setPages(e.target.value); setQuote(null); }} />
        <button type="button" className="btn" disabled={!ok} onClick={() => void check()}>{translate('Check')}</button>
      </div>
      {quote && (
        <div style={{ marginTop: 8 }}>
          {quote.slab && quote.unitPricePaise !== null && quote.amountPaise !== null
            ? translateWith('{0} pages: {1} a page (from {2} pages) = {3} before GST', quote.quantity, formatMoney(quote.unitPricePaise), quote.slab.minQuantity, formatMoney(quote.amountPaise))
            : translate('No price on this list reaches that many pages, so the item\'s own price is used.')}
        </div>
      )}
      {error && <div role="alert" className="g-danger" style={{ marginTop: 6 }}>{error}</div>}
    </div>
  );
}
