// Rooms and their tariffs: each room with its tariff service, beds, included and extra guests,
// meal plans, a weekend price and seasons; and the shop's switch for rates that include GST.
import { useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { currentRole } from '../../cloud/session';
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { saveTradePrefs } from '../tradePrefs';
import { useTrade } from '../useTrade';
import { failText, loadRooms, loadServices, type DeskProps, type RoomsBusiness, type ServiceItem } from './parts';
import { bedsText, checkRoomDraft, isRoomTariff, roomDraft, type Room, type RoomDraft } from './roomRules';

const SENTENCE = markText('Each room and its tariff a night. A tariff is a service (SAC 996311) with its price. The GST follows the value of the room a night: below ₹1,000 nil, up to ₹7,500 5%, above ₹7,500 18%.');

export function RoomsSetup({ go, onSignedOut, business }: DeskProps & { business?: RoomsBusiness | null }) {
  const load = useLoad(loadRooms, [], onSignedOut);
  const [form, setForm] = useState<{ room: Room | null; services: ServiceItem[] } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const trade = useTrade();
  const inclusive = trade.ready ? trade.prefOn('room.inclusive') : null;
  const openForm = async (room: Room | null) => {
    setError(null);
    try { setForm({ room, services: await loadServices() }); } catch (e) { setError(failText(e)); }
  };
  const told = typeof business?.roomsCount === 'number' && business.roomsCount > 0 ? business.roomsCount : 0;
  return (
    <div className="rooms-setup" style={{ maxWidth: 1000 }}>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div style={{ minWidth: 0 }}>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translate('Rooms & tariffs')}</h1>
          <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 680 }}>{translate(SENTENCE)}</div>
        </div>
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" onClick={() => go({ name: 'rooms' })}>{translate('← Room board')}</button>
          <button type="button" className="btn primary" onClick={() => void openForm(null)}>{translate('+ Add room')}</button>
        </div>
      </div>
      <OnlineDocsNotice noun={translate('Room stays')} />
      {told > 0 && load.data && told - load.data.length > 0 && (
        <div className="notice">{translateWith('You told us you have {0} rooms. {1} still to add.', told, told - load.data.length)}</div>
      )}
      <RoomInclusiveSwitch />
      {error && <div className="error" role="alert">{error}</div>}
      {form && <RoomForm room={form.room} services={form.services} go={go} onDone={() => { setForm(null); load.reload(); }} onCancel={() => setForm(null)} />}
      <Loaded load={load}>{(rooms) => rooms.length === 0 ? <div className="muted" style={{ marginTop: 12 }}>{translate('No rooms yet. Add the first one.')}</div> : (
        <div style={{ overflowX: 'auto', marginTop: 12 }}>
          <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
            <thead><tr>{[translate('Room'), translate('Type'), translate('Floor'), translate('Tariff'), translate('A night'), translate('Guests'), '']
              .map((h, i) => <th key={i} style={{ textAlign: 'left' }}>{h}</th>)}</tr></thead>
            <tbody>
              {rooms.map((r) => (
                <tr key={r.id}>
                  <td><strong>{r.number}</strong>{(r.beds ?? 1) > 1 && <span className="muted"> · {bedsText(r.beds ?? 1)}</span>}
                    {r.isActive === false && <> <span className="pill neutral">{translate('Not in use')}</span></>}</td>
                  <td>{r.roomType || '—'}</td><td>{r.floor || '—'}</td><td>{r.tariffName || '—'}</td>
                  <td>{typeof r.tariffPaise === 'number' ? formatMoney(r.tariffPaise) : '—'}
                    {inclusive !== null && <div className="muted">{translate(inclusive ? 'with GST' : '+ GST')}</div>}</td>
                  <td>{r.maxGuests ?? '—'}</td>
                  <td><button type="button" className="btn link" onClick={() => void openForm(r)}>{translate('Edit')}</button></td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}</Loaded>
    </div>
  );
}

function RoomInclusiveSwitch() {
  const trade = useTrade();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  if (!trade.ready) return <div className="skeleton" style={{ height: 36, margin: '10px 0' }} />;
  const on = trade.prefOn('room.inclusive');
  const role = currentRole();
  const may = role === 'owner' || role === 'admin';
  const flip = async () => {
    setBusy(true);
    setError(null);
    try { await saveTradePrefs({ 'room.inclusive': !on }); } catch (e) { setError(e instanceof Error && e.message ? e.message : translate('Could not save that setting')); } finally { setBusy(false); }
  };
  return (
    <div className="card" style={{ padding: '12px 16px', borderRadius: 12, margin: '10px 0' }}>
      <label className="row" style={{ gap: 8, alignItems: 'center' }}>
        <input type="checkbox" checked={on} disabled={!may || busy} onChange={() => void flip()} />
        <strong>{translate('Room rates include GST')}</strong>
      </label>
      <div className="muted" style={{ fontSize: 12.5 }}>{translate(on ? 'The rate you type for a room already holds the GST; the bill takes it out of each night.' : 'The rate you type for a room is before GST; the bill adds the GST on top of each night.')}</div>
      {!may && <div className="muted" style={{ fontSize: 12 }}>{translate('Only the owner or an admin can change this.')}</div>}
      {error && <div className="error" role="alert">{error}</div>}
    </div>
  );
}

function RoomForm({ room, services, go, onDone, onCancel }: { room: Room | null; services: ServiceItem[]; go: DeskProps['go']; onDone: () => void; onCancel: () => void }) {
  const [number, setNumber] = useState(room?.number ?? '');
  const [type, setType] = useState(room?.roomType ?? '');
  const [floor, setFloor] = useState(room?.floor ?? '');
  const [guests, setGuests] = useState(String(room?.maxGuests ?? 2));
  const [tariff, setTariff] = useState(room?.serviceItemId ?? '');
  const [active, setActive] = useState(room?.isActive !== false);
  const [draft, setDraft] = useState<RoomDraft>(() => roomDraft(room));
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const choices = services.filter((s) => isRoomTariff(s) || s.id === room?.serviceItemId);
  const tariffPrice = services.find((s) => s.id === tariff)?.sellingPricePaise;
  const guestsOk = /^\d{1,2}$/.test(guests) && Number(guests) >= 1 && Number(guests) <= 50;
  const beds = Number(draft.beds) || 1;
  const set = (patch: Partial<RoomDraft>) => setDraft((d) => ({ ...d, ...patch }));
  const setPlan = (i: number, patch: Partial<RoomDraft['plans'][number]>) => setDraft((d) => ({ ...d, plans: d.plans.map((p, j) => (j === i ? { ...p, ...patch } : p)) }));
  const save = async () => {
    const checked = checkRoomDraft(draft);
    if ('problem' in checked) { setProblem(checked.problem); return; }
    setProblem(null);
    setBusy(true);
    const body: Record<string, unknown> = { number: number.trim(), serviceItemId: tariff, maxGuests: Number(guests), isActive: active, ...checked.body };
    if (type.trim()) body.roomType = type.trim();
    if (floor.trim()) body.floor = floor.trim();
    try {
      if (room) await tradeCalls.updateRoom(room.id, body); else await tradeCalls.createRoom(body);
      onDone();
    } catch (e) { setProblem(e instanceof Error && e.message ? e.message : translate('Could not save the room')); } finally { setBusy(false); }
  };
  const field = (label: string, input: React.ReactNode, hint?: React.ReactNode) => (
    <label className="field" style={{ display: 'block', minWidth: 0 }}><span className="label">{label}</span>{input}{hint && <div className="muted" style={{ fontSize: 12 }}>{hint}</div>}</label>
  );
  const money = (v: string, on: (t: string) => void, label: string, placeholder?: string) => field(label, <input inputMode="decimal" value={v} placeholder={placeholder} onChange={(e) => on(e.target.value)} />);
  return (
    <div className="card rooms-room-form" style={{ padding: 18, borderRadius: 14, margin: '12px 0' }}>
      <h2 style={{ fontSize: 17, margin: '0 0 10px' }}>{room ? translateWith('Room {0}', room.number) : translate('New room')}</h2>
      {problem && <div className="notice" role="alert">{problem}</div>}
      <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(180px, 1fr))' }}>
        {field(translate('Room no.'), <input value={number} maxLength={20} placeholder={translate('e.g. 101')} onChange={(e) => setNumber(e.target.value)} />)}
        {field(translate('Type'), <input value={type} maxLength={60} placeholder={translate('e.g. Deluxe AC')} onChange={(e) => setType(e.target.value)} />)}
        {field(translate('Floor'), <input value={floor} maxLength={20} onChange={(e) => setFloor(e.target.value)} />)}
        {field(translate('Guests it takes'), <input inputMode="numeric" value={guests} maxLength={2} onChange={(e) => setGuests(e.target.value.replace(/\D/g, ''))} />)}
        <div style={{ gridColumn: '1 / -1' }}>
          {field(translate('Tariff a night (a service)'), choices.length === 0 ? (
            <div className="notice">{translate('Add a service for each tariff first (e.g. "Deluxe room - per night", SAC 996311).')}{' '}
              <button type="button" className="btn link" onClick={() => go({ name: 'serviceItems' })}>{translate('Open Services')}</button></div>
          ) : (
            <select value={tariff} onChange={(e) => setTariff(e.target.value)}>
              <option value="">{translate('Pick a tariff')}</option>
              {choices.map((s) => <option key={s.id} value={s.id}>{s.name}{typeof s.sellingPricePaise === 'number' ? ` · ${formatMoney(s.sellingPricePaise)}` : ''}</option>)}
            </select>
          ), translate('Only room services (SAC 9963) are listed. A new service shows here when you open this box.'))}
        </div>
        {field(translate('Beds in the room'), <input inputMode="numeric" value={draft.beds} onChange={(e) => set({ beds: e.target.value })} />,
          beds > 1 ? translateWith('A dormitory of {0} beds. The tariff is the price of one bed a night.', beds) : translate('1 = an ordinary room. A dormitory has several beds; the tariff is the price of one bed a night.'))}
        {beds <= 1 && field(translate('Guests the price includes'), <input inputMode="numeric" value={draft.includedGuests} onChange={(e) => set({ includedGuests: e.target.value })} />)}
        {beds <= 1 && money(draft.extraPerson, (t) => set({ extraPerson: t }), translate('Each guest above that, a night (in rupees)'))}
      </div>
      <h3 style={{ fontSize: 14, margin: '14px 0 6px' }}>{translate('Meal plans, per guest a night (in rupees)')}</h3>
      <div style={{ display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(180px, 1fr))' }}>
        {money(draft.mealCp, (t) => set({ mealCp: t }), translate('Breakfast (CP)'))}
        {money(draft.mealMap, (t) => set({ mealMap: t }), translate('Breakfast + one meal (MAP)'))}
        {money(draft.mealAp, (t) => set({ mealAp: t }), translate('All meals (AP)'))}
      </div>
      <div className="muted" style={{ fontSize: 12, marginTop: 4 }}>{translate('Leave a plan empty if you do not sell it. The meal adds to the room price of the night, and the GST follows the night\'s total.')}</div>
      <div className="between" style={{ margin: '14px 0 6px', flexWrap: 'wrap', gap: 8 }}>
        <h3 style={{ fontSize: 14, margin: 0 }}>{translate('Weekend and season prices')}</h3>
        <div className="row" style={{ gap: 8 }}>
          <button type="button" className="btn" disabled={draft.plans.some((p) => p.kind === 'WEEKEND')}
            onClick={() => set({ plans: [...draft.plans, { label: 'Weekend', kind: 'WEEKEND', rate: '', from: '', to: '' }] })}>{translate('+ Weekend price')}</button>
          <button type="button" className="btn" onClick={() => set({ plans: [...draft.plans, { label: '', kind: 'SEASON', rate: '', from: '', to: '' }] })}>{translate('+ Season price')}</button>
        </div>
      </div>
      {draft.plans.length === 0 && <div className="muted" style={{ fontSize: 12.5 }}>{translate('Every night is the tariff. Add a weekend price (Friday and Saturday nights) or a season (first to last night).')}</div>}
      {draft.plans.map((p, i) => (
        <div key={i} className="row" style={{ gap: 8, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 8 }}>
          {p.kind === 'WEEKEND' ? <div style={{ minWidth: 200 }}>{translate('Weekend (Friday and Saturday nights)')}</div>
            : field(translate('Season name'), <input value={p.label} maxLength={40} onChange={(e) => setPlan(i, { label: e.target.value })} />)}
          {field(translate('Price a night (in rupees)'), <input inputMode="decimal" value={p.rate} placeholder={typeof tariffPrice === 'number' ? String(tariffPrice / 100) : undefined}
            onChange={(e) => setPlan(i, { rate: e.target.value })} />)}
          {p.kind === 'SEASON' && field(translate('First night'), <input type="date" value={p.from} onChange={(e) => setPlan(i, { from: e.target.value })} />)}
          {p.kind === 'SEASON' && field(translate('Last night'), <input type="date" value={p.to} onChange={(e) => setPlan(i, { to: e.target.value })} />)}
          <button type="button" className="btn link" onClick={() => set({ plans: draft.plans.filter((_, j) => j !== i) })}>{translate('Remove')}</button>
        </div>
      ))}
      <label className="row" style={{ gap: 8, alignItems: 'center', marginTop: 10 }}>
        <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />{translate('Let this room out (switch off for repairs)')}
      </label>
      <div className="row" style={{ gap: 8, marginTop: 14 }}>
        <button type="button" className="btn primary" disabled={busy || !number.trim() || !tariff || !guestsOk} onClick={() => void save()}>{busy ? translate('Saving…') : translate('Save room')}</button>
        <button type="button" className="btn" onClick={onCancel}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}
