// The round's other tabs: who still owes by route (printed or saved for the collector), the water
// cans out with households, price changes by date, advances paid into a household's wallet and the
// routes given to delivery boys. The figures are the cloud's; changes need the network.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { ItemPicker, PartySearch } from '../../billing/editor/pickers';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney, istDay } from '../../shell/format';
import { useOnline, useSnapshot } from '../../shell/state/hooks';
import { Loaded } from '../../shell/kit/Card';
import { saveTextFile } from '../../shell/kit/csv';
import { printHtml } from '../../print/printWindow';
import { parseRupees } from '../desk/amounts';
import { collectionSheetCsv, collectionSheetHtml, type CollectionSheet, type CollectionSheetLabels } from '../farmers/collectionSheet';
import type { Route } from '../../shell/frame/route';
import { errorText } from './MonthBills';
import { collectionCsvName, memberLabel, pricePaise, rateSaveOk, walletLines, type DeliveryWallet } from './monthBills';

const small = { fontSize: 11.5 } as const;
const card = { padding: '12px 14px', borderRadius: 14, overflowX: 'auto' } as const;

function sheetLabels(): CollectionSheetLabels {
  return {
    title: translate('Collection by route'), month: translate('Month'), area: translate('Route / area'), noArea: translate('No route'),
    subscriber: translate('Customer'), accountNo: translate('Account no.'), phone: translate('Phone'), plan: translate('Item'), status: translate('Status'),
    due: translate('Due'), collected: translate('Collected'), areaTotal: translate('Total for'), grandTotal: translate('Total to collect'),
    unpaidOf: translate('{0} of {1} owe money'), states: { none: '—', draft: '—', due: translate('Owes'), paid: translate('Paid up') },
  };
}

interface Collection extends CollectionSheet { unpaid: number; total: number; routes: string[] }

export function CollectionTab({ onSignedOut, shopName }: { onSignedOut?: () => void; shopName: string }) {
  const [route, setRoute] = useState('');
  const [error, setError] = useState<string | null>(null);
  const load = useSnapshot(`delivery-collection|${route}`, () => tradeCalls.getDeliveryCollection<Collection>({ route: route || undefined }),
    [route], onSignedOut, { freshMs: 0 });
  const routes = load.data?.routes ?? [];
  return (
    <div className="delivery-collection">
      <Loaded load={load}>{(s) => (
        <>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
            <label className="field">{translate('Route')}
              <select value={route} onChange={(e) => setRoute(e.target.value)}>
                <option value="">{translate('All routes')}</option>
                {routes.map((r) => <option key={r} value={r}>{r}</option>)}
              </select></label>
            <strong>{translateWith('{0} of {1} owe money', s.unpaid, s.total)}</strong>
            <span>{translateWith('Still to collect: {0}', formatMoney(s.dueTotalPaise ?? 0))}</span>
            {s.total > 0 && <>
              <button type="button" className="btn" onClick={() => void printHtml(collectionSheetHtml(s, '', sheetLabels(), shopName, formatMoney)).catch((e) => setError(errorText(e)))}>
                {translate('Print sheet')}</button>
              <button type="button" className="btn" onClick={() => void saveTextFile(collectionCsvName(route), collectionSheetCsv(s, '', sheetLabels()), 'text/csv').catch((e) => setError(errorText(e)))}>
                {translate('Export (CSV)')}</button>
            </>}
            {load.asOf !== null && <span className="muted" style={small}>{translateWith('Saved figures from {0}', new Date(load.asOf).toLocaleString())}</span>}
          </div>
          {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
          {!(s.dueTotalPaise ?? 0) && <div className="muted" style={{ marginBottom: 10 }}>{translate('Nobody on the round owes money.')}</div>}
          {s.areas.map((a) => (
            <div key={a.area ?? ''} className="card" style={{ ...card, marginBottom: 12 }}>
              <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 6 }}>
                <h2 style={{ fontSize: 15, margin: 0 }}>{a.area ?? translate('No route')}</h2>
                <span className="muted" style={{ fontSize: 12 }}>{translateWith('{0} owe money', a.unpaid)} · {translateWith('{0} to collect', formatMoney(a.dueTotalPaise ?? 0))}</span>
              </div>
              <table className="table"><tbody>{a.rows.map((r, i) => (
                <tr key={r.contactId ?? i}>
                  <td>{r.customerName ?? '—'}<div className="muted" style={small}>{r.customerPhone ?? ''}</div></td>
                  <td>{r.planName ?? ''}</td>
                  <td style={{ textAlign: 'right', whiteSpace: 'nowrap' }}>{r.billState === 'due'
                    ? formatMoney(r.balanceDuePaise ?? 0) : <span className="pill success">{translate('Paid up')}</span>}</td>
                </tr>
              ))}</tbody></table>
            </div>
          ))}
        </>
      )}</Loaded>
    </div>
  );
}

interface Cans { totalCansOut: number; items: { subscriptionId: string; customerName: string | null; productName: string; route: string | null; cansOut: number }[] }

export function CansTab({ go, onSignedOut }: { go: (r: Route) => void; onSignedOut?: () => void }) {
  const load = useSnapshot('delivery-cans', () => tradeCalls.getDeliveryCans<Cans>(), [], onSignedOut, { freshMs: 0 });
  return (
    <Loaded load={load}>{(c) => c.items.length === 0
      ? <div className="muted">{translate('No customer is counting cans.')}</div>
      : (
        <div>
          <h2 style={{ fontSize: 16, margin: '0 0 10px' }}>{translateWith('{0} cans with customers', c.totalCansOut)}</h2>
          <div className="card" style={card}>
            <table className="table">
              <thead><tr><th>{translate('Customer')}</th><th>{translate('Route')}</th><th style={{ textAlign: 'right' }}>{translate('Cans with them')}</th></tr></thead>
              <tbody>{c.items.map((r) => (
                <tr key={r.subscriptionId} className="clickable" tabIndex={0} onClick={() => go({ name: 'delivery', id: r.subscriptionId })}
                  onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'delivery', id: r.subscriptionId }); }}>
                  <td>{r.customerName ?? '—'}<div className="muted" style={small}>{r.productName}</div></td>
                  <td>{r.route ?? '—'}</td>
                  <td style={{ textAlign: 'right' }}>{r.cansOut}</td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        </div>
      )}</Loaded>
  );
}

interface Rate { id: string; productName: string; note: string | null; fromDay: string; ratePaise: number; unit: string | null; state: 'past' | 'current' | 'upcoming' }
const RATE_STATES = {
  past: { text: markText('Earlier'), tone: 'neutral' }, current: { text: markText('In force'), tone: 'success' }, upcoming: { text: markText('Coming'), tone: 'warning' },
} as const;

export function PricesTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const today = istDay();
  const [product, setProduct] = useState<{ id: string; name: string } | null>(null);
  const [fromDay, setFromDay] = useState(today);
  const [price, setPrice] = useState('');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const load = useSnapshot('delivery-rates', () => tradeCalls.listDeliveryRates<{ items: Rate[] }>(), [], onSignedOut, { freshMs: 0 });
  const ratePaise = pricePaise(price);
  const canSave = !busy && rateSaveOk({ online, productId: product?.id ?? '', ratePaise, fromDay, today });
  const act = async (fn: () => Promise<unknown>, after?: () => void) => {
    setBusy(true); setError(null);
    try { await fn(); after?.(); load.reload(); } catch (e) { setError(errorText(e)); } finally { setBusy(false); }
  };
  const save = () => {
    if (!canSave || !product || ratePaise === null) return;
    void act(() => tradeCalls.createDeliveryRate({ productId: product.id, fromDay, ratePaise, ...(note.trim() ? { note: note.trim() } : {}) }),
      () => { setPrice(''); setNote(''); });
  };
  return (
    <div className="delivery-prices">
      {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Changing a price needs the internet.')}</div>}
      <div className="muted" style={{ fontSize: 12, marginBottom: 10, maxWidth: 720 }}>{translate('Set the day a new price starts, e.g. milk at 65 from the 16th. The month-end bill uses the old price for the days before and the new price from that day. Bills already made keep their price.')}</div>
      <form className="card" style={{ ...card, display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(200px, 1fr))', alignItems: 'end', marginBottom: 12 }}
        onSubmit={(e) => { e.preventDefault(); save(); }}>
        <div className="field">
          <span>{translate('Item delivered')}</span>
          {product ? <div className="row" style={{ gap: 8 }}><strong>{product.name}</strong>
            <button type="button" className="btn" onClick={() => setProduct(null)}>{translate('Change')}</button></div>
            : <ItemPicker id="delivery-rate-item" placeholder={translate('Milk, water can, newspaper…')} onPick={(p) => setProduct({ id: p.id, name: p.name })} />}
        </div>
        <label className="field">{translate('New price starts on')}
          <input type="date" value={fromDay} min={today} onChange={(e) => setFromDay(e.target.value)} /></label>
        <label className="field">{translate('New price for one unit')}
          <input name="ratePrice" inputMode="decimal" value={price} aria-invalid={price.trim() !== '' && ratePaise === null} placeholder="0.00"
            onChange={(e) => setPrice(e.target.value)} /></label>
        <label className="field">{translate('Note (optional)')}
          <input name="rateNote" value={note} maxLength={120} placeholder={translate('e.g. Milk price rise')} onChange={(e) => setNote(e.target.value)} /></label>
        <div><button type="submit" className="btn primary" disabled={!canSave}>{translate('Save the new price')}</button></div>
      </form>
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      <Loaded load={load}>{(r) => r.items.length === 0
        ? <div className="muted">{translate('No price change yet: every item is billed at its own price.')}</div>
        : (
          <div className="card" style={card}>
            <table className="table">
              <thead><tr><th>{translate('Item')}</th><th>{translate('Starts on')}</th><th style={{ textAlign: 'right' }}>{translate('Price')}</th><th>{translate('Status')}</th><th /></tr></thead>
              <tbody>{r.items.map((x) => {
                const st = RATE_STATES[x.state] ?? RATE_STATES.past;
                return (
                  <tr key={x.id}>
                    <td>{x.productName}{x.note && <div className="muted" style={small}>{x.note}</div>}</td>
                    <td>{x.fromDay}</td>
                    <td style={{ textAlign: 'right', whiteSpace: 'nowrap' }}>{formatMoney(x.ratePaise)}{x.unit && <div className="muted" style={small}>{translateWith('per {0}', x.unit)}</div>}</td>
                    <td><span className={`pill ${st.tone}`}>{translate(st.text)}</span></td>
                    <td>{x.state === 'upcoming' && <button type="button" className="btn" disabled={busy || !online}
                      onClick={() => void act(() => tradeCalls.deleteDeliveryRate(x.id))}>{translate('Take back')}</button>}</td>
                  </tr>
                );
              })}</tbody>
            </table>
          </div>
        )}</Loaded>
    </div>
  );
}

const SOURCES = [
  ['CASH', markText('Cash')], ['UPI', markText('UPI')], ['CARD', markText('Card')], ['BANK', markText('Bank')], ['CHEQUE', markText('Cheque')],
] as const;
interface WalletRow { contactId: string; customerName: string | null; customerPhone: string | null; walletPaise: number }

export function WalletTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const [contact, setContact] = useState<{ id: string; name: string } | null>(null);
  const [amount, setAmount] = useState('');
  const [source, setSource] = useState('CASH');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [wallet, setWallet] = useState<{ name: string; w: DeliveryWallet } | null>(null);
  const load = useSnapshot('delivery-wallets', () => tradeCalls.listDeliveryWallets<{ totalPaise: number; items: WalletRow[] }>(), [], onSignedOut, { freshMs: 0 });
  const amountPaise = parseRupees(amount);
  const canTake = online && !busy && !!contact && amountPaise !== null && amountPaise > 0;
  const take = async () => {
    if (!canTake || !contact) return;
    setBusy(true); setError(null);
    try {
      const w = await tradeCalls.createDeliveryWalletsTopUp<DeliveryWallet>({ contactId: contact.id, amountPaise, source });
      setWallet({ name: contact.name, w });
      setAmount('');
      load.reload();
    } catch (e) { setError(errorText(e)); } finally { setBusy(false); }
  };
  const read = async (r: WalletRow) => {
    setError(null);
    try { setWallet({ name: r.customerName ?? translate('Customer'), w: await tradeCalls.getDeliveryWallet<DeliveryWallet>(r.contactId) }); } catch (e) { setError(errorText(e)); }
  };
  return (
    <div className="delivery-wallet">
      {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Taking money in advance needs the internet.')}</div>}
      <div className="muted" style={{ fontSize: 12, marginBottom: 10, maxWidth: 720 }}>{translate('A household pays in advance. The money is kept apart from what they owe, and when the month\'s bill is issued it is put against the bill by itself.')}</div>
      <form className="card" style={{ ...card, display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(200px, 1fr))', alignItems: 'end', marginBottom: 12 }}
        onSubmit={(e) => { e.preventDefault(); void take(); }}>
        <div className="field">
          <span>{translate('Customer')}</span>
          {contact ? <div className="row" style={{ gap: 8 }}><strong>{contact.name}</strong>
            <button type="button" className="btn" onClick={() => setContact(null)}>{translate('Change')}</button></div>
            : <PartySearch id="delivery-wallet-customer" onPick={(p) => setContact({ id: p.id, name: p.name })} />}
        </div>
        <label className="field">{translate('Amount paid in advance')}
          <input name="advance" inputMode="decimal" value={amount} placeholder="0.00" aria-invalid={amount.trim() !== '' && !(amountPaise && amountPaise > 0)}
            onChange={(e) => setAmount(e.target.value)} /></label>
        <label className="field">{translate('Paid by')}
          <select value={source} onChange={(e) => setSource(e.target.value)}>
            {SOURCES.map(([k, w]) => <option key={k} value={k}>{translate(w)}</option>)}
          </select></label>
        <div><button type="submit" className="btn primary" disabled={!canTake}>{translate('Take the advance')}</button></div>
      </form>
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      {wallet && (
        <div className="card" style={{ ...card, marginBottom: 12 }} data-testid="wallet-card">
          <strong>{wallet.name}</strong>
          <div>{translateWith('Paid in advance: {0}', formatMoney(wallet.w.walletPaise))}</div>
          {walletLines(wallet.w, formatMoney).map((l) => <div key={l} className="muted">{l}</div>)}
        </div>
      )}
      <Loaded load={load}>{(l) => (
        <div>
          <h2 style={{ fontSize: 16, margin: '0 0 10px' }}>{translateWith('Held in advance: {0}', formatMoney(l.totalPaise))}</h2>
          {l.items.length === 0 ? <div className="muted">{translate('Nobody has paid in advance.')}</div> : (
            <div className="card" style={card}>
              <table className="table">
                <thead><tr><th>{translate('Customer')}</th><th style={{ textAlign: 'right' }}>{translate('Paid in advance')}</th></tr></thead>
                <tbody>{l.items.map((r) => (
                  <tr key={r.contactId} className="clickable" tabIndex={0} onClick={() => void read(r)} onKeyDown={(e) => { if (e.key === 'Enter') void read(r); }}>
                    <td>{r.customerName ?? '—'}<div className="muted" style={small}>{r.customerPhone ?? ''}</div></td>
                    <td style={{ textAlign: 'right' }}>{formatMoney(r.walletPaise)}</td>
                  </tr>
                ))}</tbody>
              </table>
            </div>
          )}
        </div>
      )}</Loaded>
    </div>
  );
}

interface Assignments { items: { route: string; userId: string | null }[]; members: { userId: string; name: string | null; phone: string | null; role: string }[] }

export function RoundTab({ onSignedOut }: { onSignedOut?: () => void }) {
  const online = useOnline();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const load = useSnapshot('delivery-assignments', () => tradeCalls.listDeliveryAssignments<Assignments>(), [], onSignedOut, { freshMs: 0 });
  const give = async (route: string, userId: string) => {
    setBusy(true); setError(null);
    try { await tradeCalls.saveDeliveryAssignments({ route, userId: userId || null }); load.reload(); } catch (e) { setError(errorText(e)); } finally { setBusy(false); }
  };
  return (
    <div className="delivery-round">
      {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Giving a round to someone needs the internet.')}</div>}
      <div className="muted" style={{ fontSize: 12, marginBottom: 10, maxWidth: 720 }}>{translate('Give each route to the delivery boy who walks it. He signs in with his own login (add him in Team first) and sees and marks only his routes. You and your admins always see every route.')}</div>
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      <Loaded load={load}>{(a) => a.items.length === 0
        ? <div className="muted">{translate('No route yet: give your delivery customers a route first.')}</div>
        : (
          <div className="card" style={{ ...card, display: 'grid', gap: 10, maxWidth: 640 }}>
            {a.items.map((r) => (
              <label key={r.route} className="field">{translateWith('Delivery boy for {0}', r.route)}
                <select value={r.userId ?? ''} disabled={busy || !online} onChange={(e) => void give(r.route, e.target.value)}>
                  <option value="">{translate('Nobody (everyone sees it)')}</option>
                  {a.members.map((m) => <option key={m.userId} value={m.userId}>{memberLabel(m)}</option>)}
                </select></label>
            ))}
          </div>
        )}</Loaded>
    </div>
  );
}
