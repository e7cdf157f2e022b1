// The booking form, new or on a stay: guest, room, days, guests and beds, meals, where the booking
// came from and the ID proof. The cloud refuses a room already taken for a night.
import { useEffect, useMemo, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { PartySearch } from '../../billing/editor/pickers';
import { PartyFixAlert } from '../../billing/editor/PartyFixAlert';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { nightsBetween } from '../rules/days';
import { stayWarnings, type StayStatus } from '../rules/stays';
import { dayText, failText, loadRooms, today, type DeskProps } from './parts';
import {
  ID_PROOF_KINDS, ID_PROOF_WORDS, MEAL_PLANS, STAY_SOURCES, capacityOf, bedsValid, guestsValid, last4Of, newStayDraft, nightsText,
  staySaveable, stayPayload, type Room, type StayDraft,
} from './roomRules';
import type { RoomStay } from './StayDetail';

export function StayForm({ go, onSignedOut, id, roomId, start }: DeskProps & { id?: string; roomId?: string; start?: unknown }) {
  const load = useLoad(async () => ({ rooms: await loadRooms(), stay: id ? await tradeCalls.getRoomStay<RoomStay>(id) : null }), [id], onSignedOut);
  return <Loaded load={load}>{(d) => <StayFormBody go={go} rooms={d.rooms} stay={d.stay} roomId={roomId} start={start} />}</Loaded>;
}

function draftOfStay(s: RoomStay): StayDraft {
  return {
    contactId: s.contactId, roomId: s.roomId, checkInOn: s.checkInOn, checkOutOn: s.checkOutOn, guests: String(s.guests), beds: String(s.beds ?? 1),
    mealPlan: s.mealPlan ?? '', source: s.source ?? 'WALK_IN', sourceName: s.sourceName ?? '', sourceRef: s.sourceRef ?? '',
    idProofType: s.idProofType ?? '', idProofLast4: s.idProofLast4 ?? '', notes: s.notes ?? '', billToContactId: s.billToContactId ?? null,
  };
}

function StayFormBody({ go, rooms, stay, roomId, start }: { go: DeskProps['go']; rooms: Room[]; stay: RoomStay | null; roomId?: string; start?: unknown }) {
  const now = today();
  const prefill = start as { guest?: { id?: string; name?: string }; outDay?: string; guests?: number } | undefined;
  const [d, setD] = useState<StayDraft>(() => (stay ? draftOfStay(stay) : newStayDraft(now, roomId ?? '', prefill)));
  const [guestName, setGuestName] = useState<string>(stay?.customerName ?? prefill?.guest?.name ?? '');
  const [payerName, setPayerName] = useState<string>(stay?.billToName ?? '');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [askFull, setAskFull] = useState(false);
  const set = (patch: Partial<StayDraft>) => setD((x) => ({ ...x, ...patch }));
  const choices = useMemo(() => rooms.filter((r) => r.isActive !== false || r.id === stay?.roomId), [rooms, stay]);
  const room = rooms.find((r) => r.id === d.roomId) ?? null;
  useEffect(() => { if (room && !MEAL_PLANS.some((m) => m.value === d.mealPlan && room[m.field] != null)) set({ mealPlan: '' }); }, [d.roomId]); // eslint-disable-line react-hooks/exhaustive-deps
  if (stay && (stay.invoiceId || !['BOOKED', 'CHECKED_IN'].includes(stay.status))) {
    return <div className="notice">{translate('This stay is billed, over or cancelled — it cannot be changed.')}</div>;
  }
  const nights = nightsBetween(d.checkInOn, d.checkOutOn);
  const capacity = capacityOf(room);
  const roomBeds = room?.beds ?? 1;
  const over = room !== null && guestsValid(d.guests) && Number(d.guests) > capacity;
  const late = !stay && stayWarnings({ checkInOn: d.checkInOn, today: now, isNew: true, status: 'BOOKED' as StayStatus }).some((w) => w.code === 'BOOKED_IN_PAST');
  const canSave = staySaveable(d, room) && !busy;
  const save = async (confirmWarnings: boolean) => {
    if (!room) return;
    if (over && !confirmWarnings) { setAskFull(true); return; }
    setAskFull(false);
    setBusy(true);
    setError(null);
    try {
      const body = stayPayload(d, room, { extraLines: stay?.extraLines ?? null, confirmWarnings });
      const r = stay ? await tradeCalls.updateRoomStay<{ id: string }>(stay.id, body) : await tradeCalls.createRoomStay<{ id: string }>(body);
      go({ name: 'rooms', id: String(r?.id ?? stay?.id) });
    } catch (e) {
      setError(e instanceof Error && e.message ? e.message : translate('Could not save the stay'));
    } finally { setBusy(false); }
  };
  const field = (label: string, input: React.ReactNode, hint?: React.ReactNode) => (
    <label className="field" style={{ display: 'block', minWidth: 0 }}>
      <span className="label">{label}</span>{input}{hint && <div className="muted" style={{ fontSize: 12 }}>{hint}</div>}
    </label>
  );
  const named = d.source === 'OTA' || d.source === 'AGENT';
  return (
    <div className="rooms-form" style={{ maxWidth: 860 }}>
      <h1 style={{ fontSize: 22, margin: '0 0 12px' }}>{stay ? translateWith('Edit stay {0}', stay.number) : translate('Book a room')}</h1>
      <OnlineDocsNotice noun={translate('Room stays')} />
      <div className="card" style={{ padding: 18, borderRadius: 14, display: 'grid', gap: 12, gridTemplateColumns: 'repeat(auto-fit, minmax(220px, 1fr))' }}>
        <div style={{ gridColumn: '1 / -1' }}>
          <span className="label">{translate('Guest')}</span>
          {d.contactId
            ? <div className="row" style={{ gap: 8, alignItems: 'center' }}><strong>{guestName || translate('Guest')}</strong>
              <button type="button" className="btn link" onClick={() => set({ contactId: null })}>{translate('Change')}</button></div>
            : <PartySearch id="stay-guest" onPick={(p) => { set({ contactId: p.id }); setGuestName(p.name); }} />}
        </div>
        {field(translate('Room'), (
          <select value={d.roomId} onChange={(e) => set({ roomId: e.target.value })}>
            <option value="">{translate('Pick a room')}</option>
            {choices.map((r) => <option key={r.id} value={r.id}>{[r.number, r.roomType].filter(Boolean).join(' · ')}</option>)}
          </select>
        ), room ? (room.tariffPaise ? translateWith('{0} a night', formatMoney(room.tariffPaise)) : translate('No tariff set')) : undefined)}
        {field(translate('Check-in'), <input type="date" value={d.checkInOn} onChange={(e) => set({ checkInOn: e.target.value })} />)}
        {field(translate('Check-out'), <input type="date" value={d.checkOutOn} onChange={(e) => set({ checkOutOn: e.target.value })} />,
          nights !== null ? nightsText(nights) : <span className="error">{translate('The check-out day must be on or after the check-in day')}</span>)}
        {field(translate('Guests'), <input inputMode="numeric" value={d.guests} maxLength={2} onChange={(e) => set({ guests: e.target.value.replace(/\D/g, '').slice(0, 2) })} />,
          over && room ? <span className="error">{translateWith('Room {0} takes {1} guests.', room.number, capacity)}</span> : undefined)}
        {roomBeds > 1 && field(translate('Beds'), <input inputMode="numeric" value={d.beds} maxLength={3} onChange={(e) => set({ beds: e.target.value.replace(/\D/g, '').slice(0, 3) })} />,
          bedsValid(d.beds, roomBeds) ? translateWith('Out of {0} beds in this room', roomBeds) : <span className="error">{translateWith('Between 1 and {0} beds', roomBeds)}</span>)}
        {field(translate('Meal plan'), (
          <select value={d.mealPlan} onChange={(e) => set({ mealPlan: e.target.value as StayDraft['mealPlan'] })}>
            <option value="">{translate('No meals')}</option>
            {MEAL_PLANS.filter((m) => room?.[m.field] != null).map((m) => <option key={m.value} value={m.value}>{translate(m.word)} · {formatMoney(room![m.field]!)}</option>)}
          </select>
        ))}
        {field(translate('Where did the booking come from?'), (
          <select value={d.source} onChange={(e) => set({ source: e.target.value as StayDraft['source'] })}>
            {STAY_SOURCES.map((s) => <option key={s.value} value={s.value}>{translate(s.word)}</option>)}
          </select>
        ))}
        {named && field(translate(d.source === 'OTA' ? 'Booking site' : 'Travel agent'), <input value={d.sourceName} maxLength={60} onChange={(e) => set({ sourceName: e.target.value })} />)}
        {named && field(translate('Their booking reference'), <input value={d.sourceRef} maxLength={60} onChange={(e) => set({ sourceRef: e.target.value })} />)}
        <div>
          <span className="label">{translate('Company that pays (optional)')}</span>
          {d.billToContactId
            ? <div className="row" style={{ gap: 8, alignItems: 'center' }}><strong>{payerName}</strong>
              <button type="button" className="btn link" disabled={!!stay?.invoiceId} onClick={() => set({ billToContactId: null })}>{translate('Remove')}</button></div>
            : <PartySearch id="stay-payer" onPick={(p) => { set({ billToContactId: p.id }); setPayerName(p.name); }} />}
        </div>
        {field(translate('ID proof'), (
          <select value={d.idProofType} onChange={(e) => set({ idProofType: e.target.value as StayDraft['idProofType'], ...(e.target.value ? {} : { idProofLast4: '' }) })}>
            <option value="">{translate('Not taken')}</option>
            {ID_PROOF_KINDS.map((k) => <option key={k} value={k}>{translate(ID_PROOF_WORDS[k])}</option>)}
          </select>
        ))}
        {field(translate('Last 4 characters of the ID'), <input value={d.idProofLast4} disabled={!d.idProofType} onChange={(e) => set({ idProofLast4: last4Of(e.target.value) })} />,
          translate('Only the last 4 are kept. Keep the full ID in your guest register.'))}
        <div style={{ gridColumn: '1 / -1' }}>
          {field(translate('Notes'), <textarea rows={2} maxLength={1000} value={d.notes} onChange={(e) => set({ notes: e.target.value })} style={{ width: '100%' }} />)}
        </div>
      </div>
      {late && <div className="notice" style={{ marginTop: 10 }}>{translateWith('The check-in day {0} has already passed. Check the date - or save it if this stay is being written up late.', dayText(d.checkInOn))}</div>}
      {askFull && room && (
        <div className="notice" role="alertdialog" style={{ marginTop: 10 }}>
          {translateWith('Room {0} takes {1} guests; {2} are booked. Book anyway?', room.number, capacity, d.guests)}{' '}
          <button type="button" className="btn primary" onClick={() => void save(true)}>{translate('Yes, book anyway')}</button>{' '}
          <button type="button" className="btn" onClick={() => setAskFull(false)}>{translate('Not now')}</button>
        </div>
      )}
      {error && <div style={{ marginTop: 10 }}><PartyFixAlert error={error} partyId={d.contactId} onFixed={() => void save(false)} /></div>}
      <div className="row" style={{ gap: 8, marginTop: 14 }}>
        <button type="button" className="btn primary" disabled={!canSave} onClick={() => void save(false)}>{busy ? translate('Saving…') : translate('Save')}</button>
        <button type="button" className="btn" onClick={() => go(stay ? { name: 'rooms', id: stay.id } : { name: 'rooms' })}>{translate('Cancel')}</button>
      </div>
    </div>
  );
}
