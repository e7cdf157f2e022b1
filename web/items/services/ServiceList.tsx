// Services (a haircut, a repair, a photocopy): billed like items with a SAC code and no stock.
// They live only in the cloud, so the list and the editor need the connection.
import { useEffect, useState, type ReactNode } from 'react';
import { createServiceItem, deleteServiceItem, listServiceItems, updateServiceItem } from '../../cloud/endpoints/products';
import { useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { formatMoney } from '../../shell/format';
import type { DeskBusiness } from '../../shell/frame/route';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useTrade } from '../../trades/useTrade';
import { StaffCommission } from '../../trades/staff';
import { COPY_SHOP_SERVICES, TAILORING_SERVICES, isSac, presetSac, presetSplit, type ServicePreset } from './presets';

export interface ServiceItem {
  id: string; name: string; sku?: string | null; sacCode?: string | null; unit?: string | null; description?: string | null;
  sellingPricePaise?: number | null; isGstExempt?: boolean; defaultGstRateBps?: number | null; isActive?: boolean;
}

const SLABS = ['0', '0.25', '3', '5', '18', '40'];
const AMOUNT = /^\d+(\.\d{1,2})?$/;

/** The create or change body of the form; the description goes when typed, or when it had one to clear. */
export function serviceBody(f: ServiceForm, had: ServiceItem | null): Record<string, unknown> {
  const body: Record<string, unknown> = { name: f.name.trim(), sacCode: f.sac };
  if (f.sku.trim()) body.sku = f.sku.trim();
  if (f.unit.trim()) body.unit = f.unit.trim();
  if (f.description.trim() || had?.description) body.description = f.description.trim();
  if (f.price.trim()) body.sellingPricePaise = Math.round(Number(f.price.trim()) * 100);
  body.isGstExempt = f.exempt;
  if (!f.exempt && f.rate.trim()) body.defaultGstRateBps = Math.round(Number(f.rate.trim()) * 100);
  return body;
}

export interface ServiceForm { name: string; sac: string; sku: string; unit: string; price: string; rate: string; exempt: boolean; description: string }

export function serviceFormValid(f: ServiceForm): boolean {
  return f.name.trim() !== '' && isSac(f.sac) && (f.price.trim() === '' || AMOUNT.test(f.price.trim()))
    && (f.exempt || f.rate.trim() === '' || SLABS.includes(String(Number(f.rate.trim()))));
}

export function ServiceEditor({ item, startName, onClose, onSaved }: {
  item: ServiceItem | null; startName?: string; onClose: () => void; onSaved: (row?: ServiceItem) => void;
}) {
  const [f, setF] = useState<ServiceForm>(() => item ? {
    name: item.name, sac: item.sacCode ?? '', sku: item.sku ?? '', unit: item.unit ?? '',
    price: item.sellingPricePaise != null ? String(item.sellingPricePaise / 100) : '',
    rate: item.isGstExempt ? '0' : item.defaultGstRateBps != null ? String(item.defaultGstRateBps / 100) : '',
    exempt: item.isGstExempt === true, description: item.description ?? '',
  } : { name: startName ?? '', sac: presetSac(startName ?? ''), sku: '', unit: '', price: '', rate: '', exempt: false, description: '' });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<ServiceForm>) => setF((x) => ({ ...x, ...patch }));
  const valid = serviceFormValid(f);
  const save = async () => {
    if (!f.exempt && !f.rate.trim()) {
      setError(translate('Enter the GST rate for this service — or switch on "GST exempt" if no GST applies.'));
      document.getElementById('service-rate')?.focus();
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const body = serviceBody(f, item);
      const row = (item ? await updateServiceItem(item.id, body) : await createServiceItem(body)) as ServiceItem;
      onSaved(row);
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not save the service'));
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    if (!item || !window.confirm(translate('Delete service'))) return;
    try { await deleteServiceItem(item.id); onSaved(); } catch (e) { setError(e instanceof Error && e.message ? e.message : translate('Could not delete the service')); }
  };
  const field = (label: string, input: ReactNode) => <label className="field" style={{ display: 'block', marginBottom: 10 }}><span>{label}</span>{input}</label>;
  return (
    <form className="card" style={{ maxWidth: 860, padding: '18px 20px', borderRadius: 14 }} onSubmit={(e) => { e.preventDefault(); if (valid && !busy) void save(); }}>
      <div className="between" style={{ marginBottom: 10 }}>
        <b>{item ? translate('Edit service') : translate('Add a service')}</b>
        <button type="button" className="btn link" onClick={onClose}>{translate('Close')}</button>
      </div>
      {field(translate('Service name *'), <input autoFocus required value={f.name} onChange={(e) => set({ name: e.target.value })} />)}
      {field(translate('SAC code * (4 or 6 digits)'), <input value={f.sac} inputMode="numeric" placeholder={startName ? undefined : '998719'}
        style={{ borderColor: f.sac && !isSac(f.sac) ? 'var(--danger)' : undefined }}
        onChange={(e) => set({ sac: e.target.value.replace(/\D/g, '').slice(0, 6) })} />)}
      {!item && startName && !f.sac && <div className="muted" style={{ marginTop: -6, marginBottom: 10 }}>{translate('Ask your CA for the SAC code.')}</div>}
      {field(translate('Code / SKU'), <input value={f.sku} placeholder={translate('optional')} onChange={(e) => set({ sku: e.target.value })} />)}
      {field(translate('Unit'), <input value={f.unit} placeholder={translate('hour, visit, job')} onChange={(e) => set({ unit: e.target.value })} />)}
      {field(translate('Price (₹)'), <input value={f.price} inputMode="decimal" onChange={(e) => set({ price: e.target.value })} />)}
      {field(translate('GST rate (%)'), <input id="service-rate" value={f.exempt ? '' : f.rate} disabled={f.exempt} placeholder={translate('from the SAC code')} onChange={(e) => set({ rate: e.target.value })} />)}
      <label style={{ display: 'block', marginBottom: 10 }}>
        <input type="checkbox" checked={f.exempt} onChange={(e) => set({ exempt: e.target.checked })} />{' '}
        {translate('This service is GST exempt — no rate applies (different from a 0% rate on a return).')}
      </label>
      {field(translate('Description'), <textarea rows={2} value={f.description} onChange={(e) => set({ description: e.target.value })} />)}
      {error && <div className="error-text" role="alert">{error}</div>}
      <div className="row" style={{ gap: 8, justifyContent: 'flex-end' }}>
        {item && <button type="button" className="btn danger" onClick={() => void remove()}>{translate('Delete service')}</button>}
        <button type="submit" className="btn primary" disabled={busy || !valid}>{busy ? translate('Saving…') : item ? translate('Save changes') : translate('Save service')}</button>
      </div>
    </form>
  );
}

export function ServicesList({ trade, start, business }: { onSignedOut?: () => void; trade?: string | null; start?: string; business?: DeskBusiness | null }) {
  const online = useOnline();
  const [search, setSearch] = useState('');
  const [rows, setRows] = useState<ServiceItem[] | null>(null);
  const [error, setError] = useState<unknown>(null);
  const [tick, setTick] = useState(0);
  const [editing, setEditing] = useState<{ item: ServiceItem | null; startName?: string } | null>(start ? { item: null, startName: start } : null);
  useEffect(() => {
    if (!online) return;
    let live = true;
    listServiceItems({ search: search.trim() || undefined }).then((r) => { if (live) { setRows(((r as unknown as { items?: ServiceItem[] }).items) ?? []); setError(null); } },
      (e) => { if (live) setError(e); });
    return () => { live = false; };
  }, [online, search, tick]);
  if (!online) return <div className="notice" role="status">{translate('Services need a connection — they are not kept on this computer. Goods and billing keep working offline.')}</div>;
  if (editing) return <ServiceEditor item={editing.item} startName={editing.startName} onClose={() => setEditing(null)} onSaved={() => { setEditing(null); setTick((t) => t + 1); }} />;
  const schoolKits = Array.isArray(business?.tradeSettings) && (business!.tradeSettings as string[]).includes('schoolKits');
  const offers: Array<[ServicePreset, string]> = [];
  if (!search.trim() && rows) {
    if (schoolKits) for (const p of presetSplit(rows, COPY_SHOP_SERVICES).offer) offers.push([p, markText('Sell it at the counter as a service line: pages x price.')]);
    if (trade === 'garments') for (const p of presetSplit(rows, TAILORING_SERVICES).offer) offers.push([p, markText('Charge stitching and alteration on the bill as a service line.')]);
  }
  return (
    <div className="card" style={{ padding: '14px 18px', borderRadius: 14 }}>
      <div className="row" style={{ gap: 8, marginBottom: 10 }}>
        <input value={search} onChange={(e) => setSearch(e.target.value)} style={{ flex: 1 }} placeholder={translate('Search services by name or SAC…')} aria-label={translate('Search services')} />
        <button type="button" className="btn primary" onClick={() => setEditing({ item: null })}>{translate('+ Add Service')}</button>
      </div>
      {offers.map(([p, text]) => (
        <div key={p.name} className="between" style={{ padding: '8px 0', gap: 8 }}>
          <span><b>{translate(p.name)}</b> <span className="muted">{translate(text)}</span></span>
          <button type="button" className="btn" onClick={() => setEditing({ item: null, startName: translate(p.name) })}>{translate('+ Add this service')}</button>
        </div>
      ))}
      {error != null && !rows ? <ErrorCard error={error} onRetry={() => setTick((t) => t + 1)} /> : rows === null ? <SkeletonRows count={4} /> : rows.length === 0 ? (
        <div className="empty" style={{ textAlign: 'center', padding: 20 }}>
          {search.trim() ? translateWith('No service matches “{0}”.', search.trim()) : (
            <>
              <div style={{ fontSize: 26 }}>✦</div>
              <div style={{ fontWeight: 600 }}>{translate('No services yet')}</div>
              <button type="button" className="btn primary" onClick={() => setEditing({ item: null })}>{translate('Add a service')}</button>
            </>
          )}
        </div>
      ) : (
        <div role="table" style={{ fontSize: 13 }}>
          <div role="row" className="muted" style={{ display: 'grid', gridTemplateColumns: '2fr 1fr 0.7fr 0.9fr', gap: 8, fontWeight: 600, padding: '6px 4px' }}>
            <span>{translate('Service')}</span><span>{translate('SAC · GST')}</span><span>{translate('Unit')}</span><span>{translate('Price')}</span>
          </div>
          {rows.map((r) => (
            <div key={r.id} role="row" tabIndex={0} onClick={() => setEditing({ item: r })} onKeyDown={(e) => { if (e.key === 'Enter') setEditing({ item: r }); }}
              style={{ display: 'grid', gridTemplateColumns: '2fr 1fr 0.7fr 0.9fr', gap: 8, padding: '8px 4px', borderTop: '1px solid var(--line)', cursor: 'pointer' }}>
              <span><b>{r.name}</b><div className="muted" style={{ fontSize: 11.5 }}>{r.sku || '—'}</div></span>
              <span>{r.sacCode || <span style={{ color: 'var(--danger)' }}>{translate('missing')}</span>}
                <div className="muted" style={{ fontSize: 11.5 }}>{r.isGstExempt ? translate('Exempt') : translateWith('GST {0}', `${(r.defaultGstRateBps ?? 0) / 100}%`)}</div></span>
              <span>{r.unit || '—'}</span>
              <span>{r.sellingPricePaise != null ? formatMoney(r.sellingPricePaise) : '—'}</span>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

/** The services desk: the same list on a page of its own. */
export function ServiceList({ onSignedOut }: { onSignedOut: () => void }) {
  const { trade } = useTrade();
  return (
    <div className="page">
      <h1 style={{ fontSize: 22, marginTop: 0 }}>{translate('Services')}</h1>
      <p className="muted" style={{ marginTop: -6 }}>{translate(trade === 'transport'
        ? 'The freight and other services you bill, each with its SAC code and GST rate.'
        : 'The services you sell (haircut, facial, colour…), each with its SAC code, price and GST rate.')}</p>
      <ServicesList onSignedOut={onSignedOut} trade={trade} />
      {trade === 'services' && <div style={{ marginTop: 16 }}><StaffCommission onSignedOut={onSignedOut} /></div>}
    </div>
  );
}
