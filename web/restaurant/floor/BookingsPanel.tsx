// Table bookings and the waiting list: what the floor record holds, new bookings and parties,
// and seating one at a free table. Every action needs the cloud.
import { useEffect, useState, type FormEvent } from 'react';
import { getLang, translate, translateWith } from '../../i18n/translate';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { formatDateTime } from '../../shell/format';
import { Modal } from '../../shell/kit/Modal';
import { useEscape } from '../../shell/kit/escape';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import type { Route } from '../../shell/frame/route';
import type { RestaurantArea, RestaurantOrder, RestaurantTable } from '../orders';
import {
  bookingBody, bookingProblem, bookingStartTime, bookingTiming, minutesSince, partySizeOf, tableLabel, type BookingForm,
} from './floorRules';
import { freeTables, openOrdersOf, reservationsOf, waitingOf, type Reservation, type WaitingParty } from './floorView';
import { makeOrder } from './startOrder';
import { useFloor } from './useFloor';

const CLOCK_MS = 30_000;

type Seating = { kind: 'booking' | 'waiting'; id: string; guestName: string; partySize: number; tableId: string | null };

const failed = (e: unknown) => (e instanceof Error && e.message ? e.message : translate('Could not do that. Try again.'));

const newBooking = (now: number): BookingForm => ({ guestName: '', phone: '', partySize: '2', when: bookingStartTime(now), tableId: '', note: '' });
const newWaiting = () => ({ guestName: '', phone: '', partySize: '2', quoted: '' });

export function BookingsPanel({ go, onClose }: { go: (r: Route) => void; onClose: () => void }) {
  const online = useOnline();
  const { floor, stale, refresh } = useFloor(true);
  const areas = (useLocalRows('restaurantAreas') ?? []) as unknown as RestaurantArea[];
  const tables = (useLocalRows('restaurantTables') ?? []) as unknown as RestaurantTable[];
  const orders = (useLocalRows('restaurantOrders') ?? []) as unknown as RestaurantOrder[];
  const [now, setNow] = useState(() => Date.now());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [booking, setBooking] = useState<BookingForm>(() => newBooking(Date.now()));
  const [bookingNote, setBookingNote] = useState<string | null>(null);
  const [waiting, setWaiting] = useState(newWaiting);
  const [waitingNote, setWaitingNote] = useState<string | null>(null);
  const [seating, setSeating] = useState<Seating | null>(null);
  useEscape(onClose, seating === null);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);

  const open = openOrdersOf(orders);
  const free = freeTables(tables, areas, open);
  const disabled = !online || busy;
  const bookings = reservationsOf(floor).filter((r) => r.status === 'BOOKED')
    .sort((a, b) => String(a.reservedFor ?? '').localeCompare(String(b.reservedFor ?? '')));
  // A party that left or was seated may still be in a record the server sent before it heard.
  const parties = waitingOf(floor).filter((w) => w.status == null || w.status === 'WAITING');

  async function act(step: () => Promise<unknown>): Promise<boolean> {
    setBusy(true);
    setError(null);
    try {
      await step();
      return true;
    } catch (e) {
      setError(failed(e));
      return false;
    } finally {
      setBusy(false);
      void refresh();
    }
  }

  function book(e: FormEvent) {
    e.preventDefault();
    const problem = bookingProblem(booking);
    setBookingNote(problem ? translate(problem) : null);
    if (problem || disabled) return;
    void act(() => tradeCalls.createRestaurantReservation(bookingBody(booking))).then((ok) => { if (ok) setBooking(newBooking(Date.now())); });
  }

  function addWaiting(e: FormEvent) {
    e.preventDefault();
    const size = partySizeOf(waiting.partySize);
    const problem = waiting.guestName.trim() === '' ? translate("Type the guest's name") : size === null ? translate('How many people?') : null;
    setWaitingNote(problem);
    if (problem || disabled) return;
    const quoted = partySizeOf(waiting.quoted);
    void act(() => tradeCalls.createRestaurantWaiting({
      guestName: waiting.guestName.trim(), phone: waiting.phone.trim() || null, partySize: size, quotedMinutes: quoted,
    })).then((ok) => { if (ok) setWaiting(newWaiting()); });
  }

  const seatBooking = (r: Reservation) => setSeating({
    kind: 'booking', id: r.id, guestName: r.guestName ?? '', partySize: r.partySize ?? 1,
    tableId: r.tableId && free.some((t) => t.id === r.tableId) ? r.tableId : null,
  });
  const seatParty = (w: WaitingParty) => setSeating({ kind: 'waiting', id: w.id, guestName: w.guestName ?? '', partySize: w.partySize ?? 1, tableId: null });

  const tableText = (id: string | null | undefined) => {
    const t = id ? tables.find((x) => x.id === id) : undefined;
    return t ? tableLabel(t, areas) : '';
  };

  return (
    <section className="card floor-panel" aria-label={translate('Bookings and waiting list')}>
      {!online && (
        <div className="notice" role="status">{translate('No connection: you see the last list this computer heard. Booking, seating and the waiting list need the internet.')}</div>
      )}
      {floor === null ? (
        <div className="notice" role="status">{translate('The list has not been loaded on this computer yet. Connect once to see bookings.')}</div>
      ) : online && stale ? (
        <div className="notice" role="status">{translate('Could not connect just now. This is the last list this computer heard.')}</div>
      ) : null}
      {error && <div className="error" role="alert">{error}</div>}

      <h2 style={{ fontSize: 15, fontWeight: 600, margin: 0 }}>{translate('Table bookings')}</h2>
      {bookings.length === 0 ? <div className="muted">{translate('No bookings.')}</div> : bookings.map((r) => {
        const timing = bookingTiming(r.reservedFor, now);
        const parts = [translateWith('{0} people', r.partySize ?? 0), tableText(r.tableId), r.phone ?? '', r.note ?? ''].filter((s) => s !== '');
        if (timing === 'held') parts.push(translate('Table held now'));
        if (timing === 'late') parts.push(translate('Did not come yet'));
        return (
          <div key={r.id} className={`floor-booking${timing === 'late' ? ' late' : ''}`}>
            <div className="floor-booking-text">
              <strong>{r.guestName}</strong> · {formatDateTime(r.reservedFor, getLang())}
              <div className="muted">{parts.join(' · ')}</div>
            </div>
            <div className="floor-booking-actions">
              <button type="button" className="btn" disabled={disabled} onClick={() => seatBooking(r)}>{translate('Guest arrived')}</button>
              <button type="button" className="btn" disabled={disabled}
                onClick={() => { void act(() => tradeCalls.updateRestaurantReservation(r.id, { status: 'NO_SHOW' })); }}>{translate('Did not show up')}</button>
              <button type="button" className="btn link" disabled={disabled}
                onClick={() => { void act(() => tradeCalls.updateRestaurantReservation(r.id, { status: 'CANCELLED' })); }}>{translate('Cancel booking')}</button>
            </div>
          </div>
        );
      })}

      <form className="floor-form" onSubmit={book} aria-label={translate('Book the table')}>
        <label className="field"><span className="field-label">{translate('Guest name')}</span>
          <input className="input" value={booking.guestName} onChange={(e) => setBooking({ ...booking, guestName: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Phone (if you like)')}</span>
          <input className="input" type="tel" value={booking.phone} onChange={(e) => setBooking({ ...booking, phone: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Number of people')}</span>
          <input className="input" inputMode="numeric" value={booking.partySize} onChange={(e) => setBooking({ ...booking, partySize: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Date and time')}</span>
          <input className="input" type="datetime-local" value={booking.when} onChange={(e) => setBooking({ ...booking, when: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Table')}</span>
          <select value={booking.tableId} onChange={(e) => setBooking({ ...booking, tableId: e.target.value })}>
            <option value="">{translate('Any table')}</option>
            {tables.map((t) => <option key={t.id} value={t.id}>{`${tableLabel(t, areas)} (${translateWith('{0} seats', t.seats ?? 0)})`}</option>)}
          </select></label>
        <label className="field"><span className="field-label">{translate('Note (birthday, high chair…)')}</span>
          <input className="input" value={booking.note} onChange={(e) => setBooking({ ...booking, note: e.target.value })} /></label>
        <div className="field row" style={{ gap: 8 }}>
          <button type="submit" className="btn primary" disabled={disabled}>{translate('Book the table')}</button>
          {bookingNote && <span className="down" role="alert">{bookingNote}</span>}
        </div>
      </form>

      <h2 style={{ fontSize: 15, fontWeight: 600, margin: 0 }}>{translate('Waiting list')}</h2>
      {parties.length === 0 ? <div className="muted">{translate('Nobody is waiting.')}</div> : parties.map((w) => {
        const parts = [translateWith('{0} people', w.partySize ?? 0)];
        if (typeof w.quotedMinutes === 'number') parts.push(translateWith('Told {0} min', w.quotedMinutes));
        if (w.phone) parts.push(w.phone);
        return (
          <div key={w.id} className="floor-booking">
            <div className="floor-booking-text">
              <strong>{w.guestName}</strong> · {translateWith('Waiting {0} min', minutesSince(w.joinedAt, now))}
              <div className="muted">{parts.join(' · ')}</div>
            </div>
            <div className="floor-booking-actions">
              <button type="button" className="btn" disabled={disabled} onClick={() => seatParty(w)}>{translate('Give a table')}</button>
              <button type="button" className="btn link" disabled={disabled}
                onClick={() => { void act(() => tradeCalls.updateRestaurantWaiting(w.id, { status: 'LEFT' })); }}>{translate('Party left')}</button>
            </div>
          </div>
        );
      })}

      <form className="floor-form" onSubmit={addWaiting} aria-label={translate('Add to the waiting list')}>
        <label className="field"><span className="field-label">{translate('Guest name')}</span>
          <input className="input" value={waiting.guestName} onChange={(e) => setWaiting({ ...waiting, guestName: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Phone (if you like)')}</span>
          <input className="input" type="tel" value={waiting.phone} onChange={(e) => setWaiting({ ...waiting, phone: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Number of people')}</span>
          <input className="input" inputMode="numeric" value={waiting.partySize} onChange={(e) => setWaiting({ ...waiting, partySize: e.target.value })} /></label>
        <label className="field"><span className="field-label">{translate('Wait told (minutes)')}</span>
          <input className="input" inputMode="numeric" value={waiting.quoted} onChange={(e) => setWaiting({ ...waiting, quoted: e.target.value })} /></label>
        <div className="field row" style={{ gap: 8 }}>
          <button type="submit" className="btn primary" disabled={disabled}>{translate('Add to the waiting list')}</button>
          {waitingNote && <span className="down" role="alert">{waitingNote}</span>}
        </div>
      </form>

      {seating && (
        <SeatDialog seating={seating} free={free} areas={areas} disabled={disabled}
          onClose={() => setSeating(null)}
          onSeat={(tableId) => {
            void act(async () => {
              const orderId = await makeOrder({ orderType: 'DINE_IN', tableId, guests: seating.partySize, customerName: seating.guestName || null });
              const body = { tableId, orderId };
              if (seating.kind === 'booking') await tradeCalls.seatRestaurantReservation(seating.id, body);
              else await tradeCalls.seatRestaurantWaiting(seating.id, body);
              setSeating(null);
              go({ name: 'runningOrder', id: orderId });
            });
          }} />
      )}
    </section>
  );
}

function SeatDialog({ seating, free, areas, disabled, onClose, onSeat }: {
  seating: Seating; free: readonly RestaurantTable[]; areas: readonly RestaurantArea[]; disabled: boolean;
  onClose: () => void; onSeat: (tableId: string) => void;
}) {
  const [tableId, setTableId] = useState(seating.tableId ?? '');
  return (
    <Modal title={translate('Pick a table')} onClose={onClose}>
      <p>{translateWith('Seat {0} ({1} people)', seating.guestName, seating.partySize)}</p>
      {free.length === 0 ? (
        <div className="notice" role="status">{translate('Every table has an order open. Bill one first.')}</div>
      ) : (
        <form onSubmit={(e) => { e.preventDefault(); if (tableId && !disabled) onSeat(tableId); }}>
          <label className="field"><span className="field-label">{translate('Pick a free table')}</span>
            <select value={tableId} autoFocus onChange={(e) => setTableId(e.target.value)}>
              <option value="">{translate('Pick a free table')}</option>
              {free.map((t) => <option key={t.id} value={t.id}>{`${tableLabel(t, areas)} (${translateWith('{0} seats', t.seats ?? 0)})`}</option>)}
            </select></label>
          <button type="submit" className="btn primary" disabled={disabled || tableId === ''}>{translate('Open the table')}</button>
        </form>
      )}
    </Modal>
  );
}
