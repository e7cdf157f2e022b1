// Delivery customers: the list with its filters, the add form and a customer's page with its pause,
// holiday, stop and month calendar. Every change needs the cloud; marking the round does not.
import { useEffect, useState, type ReactNode } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { ItemPicker, PartySearch } from '../../billing/editor/pickers';
import { markText, translate, translateWith } from '../../i18n/translate';
import { istDay } from '../../shell/format';
import { useOnline, useSnapshot } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ALL_WEEKDAYS, parseMonthDay, scheduleBody, scheduleForm, scheduleValid, type ScheduleForm } from '../rules/rounds';
import { addDays, deliveryWeekday } from './marks';
import { dayName, normaliseQuantity, quantityText, scheduleText, statusPill } from './rhythm';
import type { Route } from '../../shell/frame/route';

export interface DeliverySubscription {
  id: string; contactId: string; customerName: string | null; customerPhone: string | null; productId: string; productName: string; unit: string;
  usualQuantity: string; days: number[]; monthDay: number | null; route: string | null; routeOrder: number; note: string | null;
  tracksCans: boolean; cansOut: number | null; startOn: string; status: string; storedStatus: string;
  pausedFrom: string | null; pausedUntil: string | null; stoppedOn: string | null; stopReason: string | null;
}
export interface DeskProps { go: (r: Route) => void; onSignedOut?: () => void }

const ADD = markText('+ Add delivery customer');
const FAILED = markText('That did not work');
const errorText = (e: unknown) => (e instanceof Error && e.message ? e.message : translate(FAILED));
const digits = (t: string, n: number) => t.replace(/\D/g, '').slice(0, n);

export function StatusPill({ status }: { status: string }) {
  const p = statusPill(status);
  return <span className={`pill ${p.tone}`}>{translate(p.text)}</span>;
}

const FILTERS: readonly { key: string; word: string }[] = [
  { key: 'open', word: markText('All running') }, { key: 'ACTIVE', word: markText('Active') }, { key: 'PAUSED', word: markText('Paused') },
  { key: 'STOPPED', word: markText('Stopped') }, { key: 'ENDED', word: markText('Ended') },
];

interface ListReply { items: DeliverySubscription[]; counts?: Record<string, number>; routes?: string[] }

export function CustomersTab({ go, onSignedOut }: DeskProps) {
  const [status, setStatus] = useState('open');
  const [route, setRoute] = useState('');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);
  // The saved copy shows at once and a request is always made.
  const load = useSnapshot(`delivery-customers|${status}|${route}|${search}`,
    () => tradeCalls.listDeliverySubscriptions<ListReply>({ page: 1, limit: 100, status, route: route || undefined, search: search || undefined }),
    [status, route, search], onSignedOut, { freshMs: 0 });
  const counts = load.data?.counts;
  const filtered = status !== 'open' || route !== '' || search !== '';
  return (
    <div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }} role="tablist">
        {FILTERS.map((f, i) => (
          <button key={f.key} type="button" role="tab" aria-selected={status === f.key} className={`btn${status === f.key ? ' primary' : ''}`}
            onClick={() => setStatus(f.key)}>{translate(f.word)}{i > 0 && counts ? ` (${counts[f.key] ?? 0})` : ''}</button>
        ))}
      </div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
        <label className="field">{translate('Route')}
          <select value={route} onChange={(e) => setRoute(e.target.value)}>
            <option value="">{translate('All routes')}</option>
            {(load.data?.routes ?? []).map((r) => <option key={r} value={r}>{r}</option>)}
          </select></label>
        <label className="field" style={{ flex: '1 1 240px' }}>{translate('Search')}
          <input type="search" value={typed} placeholder={translate('Name, phone, item or route')} onChange={(e) => setTyped(e.target.value)} /></label>
        {load.asOf !== null && <span className="muted" style={{ fontSize: 11.5 }}>{translateWith('Saved figures from {0}', new Date(load.asOf).toLocaleString())}</span>}
      </div>
      <Loaded load={load}>{(reply) => {
        const rows = reply.items ?? [];
        if (!rows.length) {
          if (filtered) return <div className="muted">{translate('Nobody here.')}</div>;
          return <EmptyState glyph="🥛" title={translate('No delivery customers yet')}
            body={translate('Add a customer, the item they take and how much a day: the morning sheet fills in by itself.')}
            example={translate('Sharma ji · Milk · 1.5 litre a day')} cta={translate(ADD)} onCta={() => go({ name: 'delivery', mode: 'new' })} />;
        }
        return (
          <div className="card" style={{ padding: '12px 14px', borderRadius: 14, overflowX: 'auto' }}>
            <table className="table">
              <thead><tr>{[markText('Customer'), markText('Item'), markText('Days'), markText('Route'), markText('Status')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
              <tbody>{rows.map((s) => (
                <tr key={s.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'delivery', id: s.id })}
                  onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'delivery', id: s.id }); }}>
                  <td>{s.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{s.customerPhone ?? ''}</div></td>
                  <td>{s.productName}<div className="muted" style={{ fontSize: 11.5 }}>{quantityText(s, s.usualQuantity, s.unit)}</div></td>
                  <td>{scheduleText(s)}</td>
                  <td>{s.route ?? '—'}{s.routeOrder ? <div className="muted" style={{ fontSize: 11.5 }}>{translateWith('No. {0}', s.routeOrder)}</div> : null}</td>
                  <td><StatusPill status={s.status} /></td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        );
      }}</Loaded>
    </div>
  );
}

function RhythmField({ form, onChange }: { form: ScheduleForm; onChange: (f: ScheduleForm) => void }) {
  const setKind = (kind: ScheduleForm['kind']) => {
    if (kind === 'every') onChange({ ...form, kind, days: [...ALL_WEEKDAYS] });
    else onChange({ ...form, kind, days: form.days.length === 7 ? [] : form.days });
  };
  const toggle = (d: number) => onChange({ ...form, days: form.days.includes(d) ? form.days.filter((x) => x !== d) : [...form.days, d] });
  return (
    <fieldset className="field" style={{ border: 0, padding: 0, margin: 0 }}>
      <legend>{translate('How often')}</legend>
      <select value={form.kind} onChange={(e) => setKind(e.target.value as ScheduleForm['kind'])} aria-label={translate('How often')}>
        <option value="every">{translate('Every day')}</option>
        <option value="weekdays">{translate('Chosen week days (one day = weekly)')}</option>
        <option value="monthly">{translate('Once a month, on a date')}</option>
      </select>
      {form.kind === 'weekdays' && (
        <div className="row" role="group" aria-label={translate('Days of the week')} style={{ gap: 4, marginTop: 6, flexWrap: 'wrap' }}>
          {ALL_WEEKDAYS.map((d) => (
            <button key={d} type="button" className={`btn${form.days.includes(d) ? ' primary' : ''}`} aria-pressed={form.days.includes(d)} onClick={() => toggle(d)}>{dayName(d)}</button>
          ))}
        </div>
      )}
      {form.kind === 'monthly' && (
        <label className="field" style={{ marginTop: 6 }}>{translate('Day of the month')}
          <input inputMode="numeric" value={form.monthDay} onChange={(e) => onChange({ ...form, monthDay: digits(e.target.value, 2) })} />
          <span className="muted" style={{ fontSize: 11.5 }}>{translate('A short month takes its last day.')}</span></label>
      )}
    </fieldset>
  );
}

interface Pick { id: string; name: string }

export function AddCustomer({ go }: DeskProps) {
  const [contact, setContact] = useState<Pick | null>(null);
  const [product, setProduct] = useState<Pick | null>(null);
  const contactId = contact?.id ?? '';
  const productId = product?.id ?? '';
  const [quantity, setQuantity] = useState('1');
  const [startOn, setStartOn] = useState(() => istDay());
  const [route, setRoute] = useState('');
  const [order, setOrder] = useState('');
  const [rhythm, setRhythm] = useState<ScheduleForm>(() => scheduleForm({ days: ALL_WEEKDAYS }));
  const [cans, setCans] = useState(false);
  const [opening, setOpening] = useState('');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const q = normaliseQuantity(quantity);
  const qtyOk = q !== null && q !== '0' && (!cans || !q.includes('.'));
  const canSave = !!contactId && !!productId && qtyOk && scheduleValid(rhythm) && !busy;
  const save = async () => {
    if (!canSave) return;
    setBusy(true); setError(null);
    try {
      const body = {
        contactId, productId, quantity: q, ...scheduleBody(rhythm), startOn, route: route.trim() || null,
        routeOrder: Math.min(Number(order || 0), 99_999), note: note.trim() || null, tracksCans: cans,
        ...(cans && opening !== '' ? { openingCans: Math.min(Number(opening), 9_999) } : {}),
      };
      const made = await tradeCalls.createDeliverySubscription<{ id: string }>(body);
      go({ name: 'delivery', id: made.id });
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <div className="card" style={{ padding: '16px 18px', borderRadius: 14, maxWidth: 720 }}>
      <div className="between" style={{ marginBottom: 12 }}>
        <h1 style={{ fontSize: 22, margin: 0 }}>{translate('Add delivery customer')}</h1>
        <button type="button" className="btn" onClick={() => go({ name: 'delivery', tab: 'customers' })}>{translate('Cancel')}</button>
      </div>
      {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
      <form className="grid" style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(220px, 1fr))' }} onSubmit={(e) => { e.preventDefault(); void save(); }}>
        <div className="field">
          <span>{translate('Customer')}</span>
          {contact ? <div className="row" style={{ gap: 8 }}><strong>{contact.name}</strong>
            <button type="button" className="btn" onClick={() => setContact(null)}>{translate('Change')}</button></div>
            : <PartySearch id="delivery-customer" onPick={(p) => setContact({ id: p.id, name: p.name })} />}
        </div>
        <div className="field">
          <span>{translate('Item delivered')}</span>
          {product ? <div className="row" style={{ gap: 8 }}><strong>{product.name}</strong>
            <button type="button" className="btn" onClick={() => setProduct(null)}>{translate('Change')}</button></div>
            : <ItemPicker id="delivery-item" placeholder={translate('Milk, water can, newspaper…')} onPick={(p) => setProduct({ id: p.id, name: p.name })} />}
          <span className="muted" style={{ fontSize: 11.5 }}>{translate('Its price and GST come from the item: the month\'s bill uses them.')}</span>
        </div>
        <label className="field">{translate(rhythm.kind === 'every' ? 'Usual quantity a day' : 'Usual quantity each time')}
          <input name="quantity" inputMode="decimal" value={quantity} aria-invalid={!qtyOk} onChange={(e) => setQuantity(e.target.value)} /></label>
        <label className="field">{translate('Starts on')}
          <input type="date" value={startOn} onChange={(e) => e.target.value && setStartOn(e.target.value)} /></label>
        <label className="field">{translate('Route / area')}
          <input name="route" value={route} maxLength={60} placeholder={translate('e.g. Ward 4')} onChange={(e) => setRoute(e.target.value)} /></label>
        <label className="field">{translate('Order on the route')}
          <input name="routeOrder" inputMode="numeric" value={order} placeholder="1" onChange={(e) => setOrder(digits(e.target.value, 5))} /></label>
        <RhythmField form={rhythm} onChange={setRhythm} />
        <div>
          <label className="row" style={{ gap: 8 }}><input type="checkbox" role="switch" checked={cans} onChange={(e) => setCans(e.target.checked)} />{translate('Count water cans with this customer')}</label>
          {cans && <label className="field" style={{ marginTop: 6 }}>{translate('Cans already with them')}
            <input inputMode="numeric" value={opening} placeholder="0" onChange={(e) => setOpening(digits(e.target.value, 4))} /></label>}
        </div>
        <label className="field" style={{ gridColumn: '1 / -1' }}>{translate('Note for the delivery boy')}
          <input value={note} maxLength={300} placeholder={translate('e.g. Leave at the gate')} onChange={(e) => setNote(e.target.value)} /></label>
        <div style={{ gridColumn: '1 / -1' }}>
          <button type="submit" className="btn primary" disabled={!canSave}>{translate(busy ? 'Saving…' : 'Save delivery customer')}</button>
        </div>
      </form>
    </div>
  );
}

interface MonthReply {
  deliveredQuantity: string; deliveredDays: number; skippedDays: number; cansReturned: number; monthBilled: boolean;
  calendar: { day: string; weekday: number; planned: boolean; mark: { status: string; quantity: string } | null }[];
}

function MonthCard({ sub, onSignedOut, stamp }: { sub: DeliverySubscription; onSignedOut?: () => void; stamp: number }) {
  const [month, setMonth] = useState(() => istDay().slice(0, 7));
  const load = useLoad(async () => tradeCalls.getDeliveryMonth<MonthReply>(sub.id, { month }), [sub.id, month, stamp], onSignedOut);
  const unit = (q: string) => [q, sub.unit].filter(Boolean).join(' ');
  return (
    <div className="card" style={{ padding: '12px 14px', borderRadius: 14, marginTop: 12 }}>
      <div className="between" style={{ marginBottom: 8 }}>
        <h2 style={{ fontSize: 16, margin: 0 }}>{translate('Month')}</h2>
        <input type="month" aria-label={translate('Month')} value={month} style={{ width: 'auto', maxWidth: 200 }} onChange={(e) => e.target.value && setMonth(e.target.value)} />
      </div>
      <Loaded load={load}>{(m) => {
        const first = m.calendar[0]?.day;
        const blanks = first ? deliveryWeekday(first) - 1 : 0;
        const line = [translateWith('Delivered {0} on {1}', unit(m.deliveredQuantity), translateWith(m.deliveredDays === 1 ? '{0} day' : '{0} days', m.deliveredDays)),
          m.skippedDays ? translateWith(m.skippedDays === 1 ? '{0} day skipped' : '{0} days skipped', m.skippedDays) : null,
          sub.tracksCans ? translateWith('{0} cans returned', m.cansReturned) : null,
          m.monthBilled ? translate('This month is billed') : null].filter(Boolean).join(' · ');
        return (<>
          <div style={{ marginBottom: 8 }}>{line}</div>
          <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, minmax(0, 1fr))', gap: 4 }}>
            {ALL_WEEKDAYS.map((d) => <div key={`h${d}`} className="muted" style={{ fontSize: 11.5, textAlign: 'center' }}>{dayName(d)}</div>)}
            {Array.from({ length: blanks }, (_, i) => <div key={`b${i}`} />)}
            {m.calendar.map((c) => {
              const skip = c.mark?.status === 'SKIPPED';
              const tip = c.mark ? (skip ? translate('Skipped') : translateWith('Delivered {0}', unit(c.mark.quantity))) : c.planned ? translate('Not marked') : translate('No delivery');
              return (
                <div key={c.day} title={tip} style={{ border: '1px solid var(--divider)', borderRadius: 8, padding: 4, textAlign: 'center', opacity: !c.planned && !c.mark ? 0.45 : 1 }}>
                  <div style={{ fontSize: 11.5 }}>{Number(c.day.slice(8))}</div>
                  <div style={{ fontSize: 12 }}>{c.mark ? (skip ? '—' : c.mark.quantity) : c.planned ? '·' : ''}</div>
                </div>
              );
            })}
          </div>
        </>);
      }}</Loaded>
    </div>
  );
}

type CardKind = null | 'pause' | 'holiday' | 'stop' | 'edit';

export function CustomerPage({ id, go, onSignedOut }: DeskProps & { id: string }) {
  const online = useOnline();
  const [stamp, setStamp] = useState(0);
  const load = useLoad(async () => tradeCalls.getDeliverySubscription<DeliverySubscription>(id), [id, stamp], onSignedOut);
  const [card, setCard] = useState<CardKind>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<unknown>) => {
    setBusy(true); setError(null);
    try { await work(); setCard(null); setStamp((n) => n + 1); } catch (e) { setError(errorText(e)); } finally { setBusy(false); }
  };
  return (
    <Loaded load={load}>{(s) => (
      <div>
        <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
          <div style={{ minWidth: 0 }}>
            <h1 style={{ fontSize: 22, margin: 0 }}>{s.customerName ?? translate('Delivery customer')}</h1>
            <div className="muted row" style={{ gap: 6, flexWrap: 'wrap', marginTop: 4, fontSize: 12.5 }}>
              {[s.productName, quantityText(s, s.usualQuantity, s.unit), scheduleText(s)].join(' · ')} · <StatusPill status={s.status} />
            </div>
          </div>
          <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
            <button type="button" className="btn" onClick={() => go({ name: 'delivery', tab: 'customers' })}>{translate('← All delivery customers')}</button>
            {s.storedStatus !== 'STOPPED' && <>
              {card !== 'edit' && <button type="button" className="btn" onClick={() => setCard('edit')}>{translate('Edit')}</button>}
              {s.storedStatus !== 'PAUSED' && <button type="button" className="btn" disabled={busy} onClick={() => setCard('pause')}>{translate('Pause')}</button>}
              {s.storedStatus === 'PAUSED' && <button type="button" className="btn" disabled={busy} onClick={() => void run(() => tradeCalls.resumeDeliverySubscription(s.id))}>{translate('Resume')}</button>}
              <button type="button" className="btn" disabled={busy} onClick={() => setCard('holiday')}>{translate('Customer holiday')}</button>
              <button type="button" className="btn danger" disabled={busy} onClick={() => setCard('stop')}>{translate('Stop delivery')}</button>
            </>}
          </div>
        </div>
        {!online && <div className="notice warning" style={{ marginBottom: 10 }}>{translate('You are offline. Changing a delivery customer needs the internet. Marking the morning round does not — it is saved here and sent when you connect.')}</div>}
        {s.storedStatus === 'PAUSED' && s.pausedFrom && <div className="notice" style={{ marginBottom: 10 }}>
          {s.pausedUntil ? translateWith('Paused from {0} to {1}.', s.pausedFrom, s.pausedUntil) : translateWith('Paused from {0} until resumed.', s.pausedFrom)}</div>}
        {s.storedStatus === 'STOPPED' && s.stoppedOn && <div className="notice" style={{ marginBottom: 10 }}>
          {translateWith('No delivery from {0}.', s.stoppedOn)}{s.stopReason ? ` ${s.stopReason}` : ''}</div>}
        {error && <div className="error" role="alert" style={{ marginBottom: 10 }}>{error}</div>}
        {card === 'pause' && <PauseCard busy={busy} onClose={() => setCard(null)} onSave={(from, until) => run(() => tradeCalls.pauseDeliverySubscription(s.id, until ? { from, until } : { from }))} />}
        {card === 'holiday' && <HolidayCard busy={busy} onClose={() => setCard(null)} onSave={(from, until) => run(() => tradeCalls.pauseDeliverySubscription(s.id, { from, until }))} />}
        {card === 'stop' && <StopCard busy={busy} onClose={() => setCard(null)} onSave={(from, reason) => run(() => tradeCalls.stopDeliverySubscription(s.id, reason ? { from, reason } : { from }))} />}
        {card === 'edit' && <EditCard sub={s} busy={busy} onClose={() => setCard(null)} onSave={(body) => run(() => tradeCalls.updateDeliverySubscription(s.id, body))} />}
        <MonthCard sub={s} onSignedOut={onSignedOut} stamp={stamp} />
        <div className="muted" style={{ fontSize: 12, marginTop: 10 }}>
          {[translateWith('Started {0}', s.startOn), s.route ? `${s.route}${s.routeOrder ? ` (${translateWith('No. {0}', s.routeOrder)})` : ''}` : null, s.note].filter(Boolean).join(' · ')}
        </div>
      </div>
    )}</Loaded>
  );
}

function SmallCard({ title, children }: { title: string; children: ReactNode }) {
  return <div className="card" style={{ padding: '12px 14px', borderRadius: 14, marginBottom: 12 }}><h2 style={{ fontSize: 16, marginTop: 0 }}>{title}</h2>{children}</div>;
}

function PauseCard({ busy, onClose, onSave }: { busy: boolean; onClose: () => void; onSave: (from: string, until: string) => void }) {
  const today = istDay();
  const [from, setFrom] = useState(today);
  const [until, setUntil] = useState('');
  const ok = from >= today && (!until || until >= from);
  return (
    <SmallCard title={translate('Pause')}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('Pause from')}<input type="date" min={today} value={from} onChange={(e) => e.target.value && setFrom(e.target.value)} /></label>
        <label className="field">{translate('Until (empty = until resumed)')}<input type="date" min={from} value={until} onChange={(e) => setUntil(e.target.value)} /></label>
        <button type="button" className="btn primary" disabled={!ok || busy} onClick={() => onSave(from, until)}>{translate('Pause delivery')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </SmallCard>
  );
}

function HolidayCard({ busy, onClose, onSave }: { busy: boolean; onClose: () => void; onSave: (from: string, until: string) => void }) {
  const today = istDay();
  const [from, setFrom] = useState(today);
  const [until, setUntil] = useState('');
  const ok = from >= today && !!until && until >= from;
  return (
    <SmallCard title={translate('Customer holiday')}>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('The customer is away: no delivery from the first day to the last day, both included. It starts again by itself after. A holiday set now replaces an earlier one.')}</p>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('First day of the break')}<input type="date" min={today} value={from} onChange={(e) => e.target.value && setFrom(e.target.value)} /></label>
        <label className="field">{translate('Last day of the break')}<input type="date" min={from} value={until} onChange={(e) => setUntil(e.target.value)} /></label>
        <button type="button" className="btn primary" disabled={!ok || busy} onClick={() => onSave(from, until)}>{translate('Save the holiday')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </SmallCard>
  );
}

function StopCard({ busy, onClose, onSave }: { busy: boolean; onClose: () => void; onSave: (from: string, reason: string) => void }) {
  const today = istDay();
  const [from, setFrom] = useState(() => addDays(today, 1));
  const [reason, setReason] = useState('');
  return (
    <SmallCard title={translate('Stop delivery')}>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end' }}>
        <label className="field">{translate('No delivery from')}<input type="date" min={today} value={from} onChange={(e) => e.target.value && setFrom(e.target.value)} /></label>
        <label className="field" style={{ flex: '1 1 240px' }}>{translate('Why (optional)')}<input value={reason} maxLength={300} placeholder={translate('e.g. Moved away')} onChange={(e) => setReason(e.target.value)} /></label>
      </div>
      <p className="muted" style={{ fontSize: 12.5 }}>{translate('Days already marked stay; bills already made stay as they are.')}</p>
      <div className="row" style={{ gap: 8 }}>
        <button type="button" className="btn danger" disabled={busy || from < today} onClick={() => onSave(from, reason.trim())}>{translate('Yes, stop it')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Not now')}</button>
      </div>
    </SmallCard>
  );
}

function EditCard({ sub, busy, onClose, onSave }: { sub: DeliverySubscription; busy: boolean; onClose: () => void; onSave: (b: Record<string, unknown>) => void }) {
  const [quantity, setQuantity] = useState(sub.usualQuantity);
  const [route, setRoute] = useState(sub.route ?? '');
  const [order, setOrder] = useState(sub.routeOrder ? String(sub.routeOrder) : '');
  const [note, setNote] = useState(sub.note ?? '');
  const [rhythm, setRhythm] = useState<ScheduleForm>(() => scheduleForm(sub));
  const q = normaliseQuantity(quantity);
  const ok = q !== null && scheduleValid(rhythm) && parseMonthDay(rhythm.kind === 'monthly' ? rhythm.monthDay : '1') !== null;
  return (
    <SmallCard title={translate('Edit')}>
      <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(200px, 1fr))' }}>
        <label className="field">{translate('Usual quantity a day')}<input inputMode="decimal" value={quantity} aria-invalid={q === null} onChange={(e) => setQuantity(e.target.value)} /></label>
        <label className="field">{translate('Route / area')}<input value={route} maxLength={60} onChange={(e) => setRoute(e.target.value)} /></label>
        <label className="field">{translate('Order on the route')}<input inputMode="numeric" value={order} onChange={(e) => setOrder(digits(e.target.value, 5))} /></label>
        <label className="field">{translate('Note for the delivery boy')}<input value={note} maxLength={300} onChange={(e) => setNote(e.target.value)} /></label>
        <RhythmField form={rhythm} onChange={setRhythm} />
      </div>
      <div className="row" style={{ gap: 8, marginTop: 10 }}>
        <button type="button" className="btn primary" disabled={!ok || busy}
          onClick={() => onSave({ quantity: q, ...scheduleBody(rhythm), route: route.trim() || null, routeOrder: Number(order || 0), note: note.trim() || null })}>{translate('Save')}</button>
        <button type="button" className="btn" onClick={onClose}>{translate('Cancel')}</button>
      </div>
    </SmallCard>
  );
}
