// The kitchen's own screen: every open ticket oldest first, for one station or all, with a beep
// when a new one arrives. Cooks mark single dishes or whole tickets ready; the running orders and
// the tables see it through the restaurant sync.
import { useEffect, useMemo, useRef, useState } from 'react';
import { plural, translate, translateWith } from '../../i18n/translate';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import type { Route } from '../../shell/frame/route';
import type { KitchenStation, OrderDish, RestaurantOrder, RestaurantTable } from '../orders';
import { applyRestaurantChange, RestaurantChangeBanner, usePulledNow } from '../sync';
import { KitchenPrintNotices, orderWhere } from '../tickets';
import { KITCHEN_SOUND_KEY, kitchenBeep, kitchenSoundOn } from '../floor/sound';
import { failureText } from '../running/useRun';
import {
  ageTone, KITCHEN_REFRESH_MS, kitchenView, newTicketWatcher, readyChange, ticketMinutes, type TicketView,
} from './kitchenView';
import './kitchen.css';

function saveSound(on: boolean): void {
  try { localStorage.setItem(KITCHEN_SOUND_KEY, on ? '1' : '0'); } catch { /* kept for this visit only */ }
}

const live = <T extends { deletedAt?: string | null }>(rows: readonly unknown[] | undefined): T[] =>
  ((rows ?? []) as T[]).filter((r) => !r.deletedAt);

export function Kitchen({ go }: { go: (r: Route) => void }) {
  const online = useOnline();
  const orderRows = useLocalRows('restaurantOrders');
  const tableRows = useLocalRows('restaurantTables');
  const stationRows = useLocalRows('restaurantStations');
  const orders = useMemo(() => (orderRows ?? []) as unknown as RestaurantOrder[], [orderRows]);
  const tables = useMemo(() => live<RestaurantTable>(tableRows), [tableRows]);
  const stations = useMemo(() => live<KitchenStation>(stationRows).sort((a, b) => a.name.localeCompare(b.name)), [stationRows]);
  const now = usePulledNow(KITCHEN_REFRESH_MS);
  const [station, setStation] = useState<string | null>(null);
  const [showOld, setShowOld] = useState(false);
  const [sound, setSound] = useState(kitchenSoundOn);
  const [error, setError] = useState<string | null>(null);

  const view = kitchenView(orders, station, showOld, now);
  const freshIds = view.shown.filter((v) => !v.old).map((v) => v.ticket.id);
  const freshKey = freshIds.join(' ');

  // A ticket not shown before sounds once; opening the screen or changing the station only remembers.
  const watcher = useRef(newTicketWatcher());
  useEffect(() => {
    if (orderRows === undefined) return;
    if (watcher.current(freshIds, station) && kitchenSoundOn()) kitchenBeep();
  }, [freshKey, station, orderRows === undefined]); // eslint-disable-line react-hooks/exhaustive-deps

  const tableName = (id: string | null) => tables.find((t) => t.id === id)?.name ?? null;

  function toggleSound() {
    const on = !sound;
    saveSound(on);
    setSound(on);
    if (on) kitchenBeep();
  }

  // No lock while a change is out: every change runs in turn on the restaurant queue, and marking
  // a dish or ticket ready twice changes nothing.
  async function markReady(v: TicketView, dishes: readonly OrderDish[], whole: boolean) {
    setError(null);
    try {
      await applyRestaurantChange(readyChange(v, dishes, whole), online);
    } catch (e) {
      setError(failureText(e));
    }
  }

  return (
    <div className="kitchen-desk">
      <div className="between kitchen-head">
        <div>
          <h1 className="kitchen-title">{translate('Kitchen Screen (KOT)')}</h1>
          <div className="muted">{translate('Open tickets, oldest first')}</div>
        </div>
        <div className="row kitchen-actions">
          <button type="button" className={`btn${sound ? ' primary' : ''}`} aria-pressed={sound} onClick={toggleSound}>
            {translate(sound ? 'Sound on' : 'Sound off')}
          </button>
          <button type="button" className="btn" onClick={() => go({ name: 'tables' })}>{translate('Tables')}</button>
        </div>
      </div>

      <RestaurantChangeBanner online={online} orders={orders} />
      <KitchenPrintNotices />
      {error && <div className="error" role="alert">{error}</div>}

      {stations.length > 0 && (
        <div className="row kitchen-stations" role="group" aria-label={translate('Kitchen stations')}>
          <button type="button" className={`btn${station === null ? ' primary' : ''}`} aria-pressed={station === null}
            onClick={() => setStation(null)}>{translate('All')}</button>
          {stations.map((s) => (
            <button key={s.id} type="button" className={`btn${station === s.id ? ' primary' : ''}`} aria-pressed={station === s.id}
              onClick={() => setStation(s.id)}>{s.name}</button>
          ))}
        </div>
      )}

      {view.oldCount > 0 && (
        <div className="notice kitchen-old" role="status">
          <span>
            {showOld
              ? plural('Showing {0} ticket older than 12 hours.', 'Showing {0} tickets older than 12 hours.', view.oldCount)
              : plural('{0} ticket older than 12 hours is hidden.', '{0} tickets older than 12 hours are hidden.', view.oldCount)}
          </span>{' '}
          <button type="button" className="btn link" onClick={() => setShowOld((s) => !s)}>
            {translate(showOld ? 'Hide old tickets' : 'Show old tickets')}
          </button>
        </div>
      )}

      {orderRows !== undefined && view.shown.length === 0 ? (
        <div className="card kitchen-empty muted">{translate('Nothing waiting. New tickets appear here as they are sent.')}</div>
      ) : (
        <div className="kitchen-grid">
          {view.shown.map((v) => (
            <TicketCard key={v.ticket.id} view={v} now={now} where={orderWhere(v.order, tableName(v.order.tableId))}
              onReady={(dishes, whole) => { void markReady(v, dishes, whole); }} />
          ))}
        </div>
      )}
    </div>
  );
}

function TicketCard({ view, now, where, onReady }: {
  view: TicketView;
  now: number;
  where: string;
  onReady: (dishes: readonly OrderDish[], whole: boolean) => void;
}) {
  const { ticket, order, dishes, cancelled } = view;
  const minutes = ticketMinutes(ticket, now);
  const title = `${translateWith('KOT {0}', ticket.kotNumber)} · ${where}`;
  return (
    <section className={`card kitchen-ticket${cancelled ? ' cancelled' : ''}`} aria-label={title}>
      <div className="between kitchen-ticket-head">
        <strong>{title}</strong>
        <span className={`kitchen-age ${ageTone(minutes)}`}>{translateWith('{0} min', minutes)}</span>
      </div>
      {cancelled ? (
        <div className="kitchen-alert" role="alert">{translate('Cancelled — do not cook')}</div>
      ) : order.guestFlag ? (
        <div className="kitchen-flag">{`!! ${order.guestFlag}`}</div>
      ) : null}
      <ul className="kitchen-dishes">
        {dishes.map((d) => (
          <li key={d.id} className="kitchen-dish">
            <span className="kitchen-dish-text">
              <span className={d.status === 'VOID' ? 'kitchen-void' : undefined}>{`${d.quantity} × ${d.name}`}</span>
              {d.note && <span className="kitchen-note">{d.note}</span>}
            </span>
            {d.status === 'SENT' && (
              <button type="button" className="btn kitchen-dish-ready" onClick={() => onReady([d], false)}>{translate('Ready')}</button>
            )}
            {d.status === 'READY' && <span className="kitchen-ready">{translate('Ready')}</span>}
            {d.status === 'VOID' && <span className="kitchen-stop">{translate('Cancelled — stop')}</span>}
          </li>
        ))}
      </ul>
      <button type="button" className="btn primary kitchen-all" onClick={() => onReady(dishes, true)}>
        {translate(cancelled ? 'Clear' : 'All ready')}
      </button>
    </section>
  );
}
