// The restaurant's home: the live floor of tables, the takeaway and delivery queue, the alerts of
// guests who ordered from a table's QR code or asked for the bill, and the bookings panel.
import { useEffect, useMemo, useRef, useState } from 'react';
import { plural, translate } from '../../i18n/translate';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { useTrade } from '../../trades/useTrade';
import type { Route } from '../../shell/frame/route';
import { restaurantRole, type RestaurantArea, type RestaurantOrder, type RestaurantTable } from '../orders';
import { RestaurantChangeBanner, usePulledNow } from '../sync';
import { KitchenPrintNotices } from '../tickets';
import { SettlementsPanel } from '../settlements/SettlementsPanel';
import { KitchenStockPanel } from '../kitchenstock/KitchenStockPanel';
import { BookingsPanel } from './BookingsPanel';
import { QueueDesk } from './QueueDesk';
import { TableCardButton } from './TableCard';
import { riseWatcher, sortAreas } from './floorRules';
import { billRequestIds, openOrdersOf, pendingDishCount, tableCards } from './floorView';
import { kitchenBeep, kitchenSoundOn } from './sound';
import { makeOrder } from './startOrder';
import { FLOOR_REFRESH_MS, useDeliveryApps, useFloor } from './useFloor';
import './floor.css';

type Panel = 'bookings' | 'settlements' | 'kitchenStock' | null;

export function Tables({ go }: { go: (r: Route) => void }) {
  const role = restaurantRole();
  const online = useOnline();
  const trade = useTrade();
  const { floor } = useFloor(true);
  const areas = (useLocalRows('restaurantAreas') ?? []) as unknown as RestaurantArea[];
  const tables = (useLocalRows('restaurantTables') ?? []) as unknown as RestaurantTable[];
  const orderRows = useLocalRows('restaurantOrders');
  const orders = useMemo(() => (orderRows ?? []) as unknown as RestaurantOrder[], [orderRows]);
  const appsOn = trade.prefOn('order.aggregators');
  const apps = useDeliveryApps(appsOn);
  const now = usePulledNow(FLOOR_REFRESH_MS);
  const [area, setArea] = useState<string | null>(null);
  const [panel, setPanel] = useState<Panel>(null);
  const [making, setMaking] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const open = useMemo(() => openOrdersOf(orders), [orders]);
  const pending = pendingDishCount(open);
  const asking = billRequestIds(floor, open).size;

  // A count that rises above the last one this screen saw sounds once.
  const pendingRose = useRef(riseWatcher());
  const askingRose = useRef(riseWatcher());
  useEffect(() => {
    if (orderRows === undefined) return;
    if (pendingRose.current(pending) && kitchenSoundOn()) kitchenBeep();
  }, [pending, orderRows === undefined]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (orderRows === undefined || floor === undefined) return;
    if (askingRose.current(asking) && kitchenSoundOn()) kitchenBeep();
  }, [asking, orderRows === undefined, floor === undefined]); // eslint-disable-line react-hooks/exhaustive-deps

  const shownAreas = sortAreas(areas);
  const cards = tableCards(tables, areas, open, floor, now, area);
  const toggle = (p: Exclude<Panel, null>) => setPanel((cur) => (cur === p ? null : p));

  async function openTable(card: (typeof cards)[number]) {
    if (making) return;
    if (card.kind === 'busy') {
      go({ name: 'runningOrder', id: card.order.id });
      return;
    }
    setMaking(true);
    setError(null);
    try {
      const id = await makeOrder({ orderType: 'DINE_IN', tableId: card.table.id, guests: card.table.seats ?? null });
      go({ name: 'runningOrder', id });
    } catch (e) {
      setError(e instanceof Error ? e.message : translate('Could not do that. Try again.'));
    } finally {
      setMaking(false);
    }
  }

  return (
    <div className="floor-desk">
      <div className="between floor-head">
        <div>
          <h1 className="floor-title">{translate('Tables')}</h1>
          <div className="muted">
            {role.captain ? translate('Captain — take orders and send them to the kitchen') : translate('Click a table to take its order')}
          </div>
        </div>
        <div className="row floor-actions">
          <button type="button" className={`btn${panel === 'bookings' ? ' primary' : ''}`} aria-expanded={panel === 'bookings'}
            onClick={() => toggle('bookings')}>{translate('Bookings and waiting list')}</button>
          {!role.captain && (
            <button type="button" className={`btn${panel === 'settlements' ? ' primary' : ''}`} aria-expanded={panel === 'settlements'}
              onClick={() => toggle('settlements')}>{translate('Card and UPI settlements')}</button>
          )}
          {!role.captain && (
            <button type="button" className={`btn${panel === 'kitchenStock' ? ' primary' : ''}`} aria-expanded={panel === 'kitchenStock'}
              onClick={() => toggle('kitchenStock')}>{translate('Kitchen stock')}</button>
          )}
          <button type="button" className="btn" onClick={() => go({ name: 'kitchen' })}>{translate('Kitchen screen')}</button>
          {!role.captain && (
            <button type="button" className="btn" onClick={() => go({ name: 'restaurantReports' })}>{translate('Restaurant reports')}</button>
          )}
          {!role.captain && (
            <button type="button" className="btn" onClick={() => go({ name: 'restaurantSetup' })}>{translate('Set up tables')}</button>
          )}
        </div>
      </div>

      <RestaurantChangeBanner online={online} orders={orders} />
      <KitchenPrintNotices />
      {panel === 'bookings' && <BookingsPanel go={go} onClose={() => setPanel(null)} />}
      {panel === 'settlements' && !role.captain && <SettlementsPanel onClose={() => setPanel(null)} />}
      {panel === 'kitchenStock' && !role.captain && <KitchenStockPanel onClose={() => setPanel(null)} />}

      {pending > 0 && (
        <div className="notice floor-alert" role="status">
          {plural('{0} dish ordered from a table QR is waiting for you. Open the table to accept it.',
            '{0} dishes ordered from a table QR are waiting for you. Open the table to accept them.', pending)}
        </div>
      )}
      {asking > 0 && (
        <div className="notice floor-alert" role="status">{plural('{0} table asked for the bill.', '{0} tables asked for the bill.', asking)}</div>
      )}
      {error && <div className="error" role="alert">{error}</div>}

      {shownAreas.length > 0 && (
        <div className="row floor-areas" role="group" aria-label={translate('Areas')}>
          <button type="button" className={`btn${area === null ? ' primary' : ''}`} aria-pressed={area === null} onClick={() => setArea(null)}>
            {translate('All')}
          </button>
          {shownAreas.map((a) => (
            <button key={a.id} type="button" className={`btn${area === a.id ? ' primary' : ''}`} aria-pressed={area === a.id}
              onClick={() => setArea(a.id)}>{a.name}</button>
          ))}
        </div>
      )}

      {tables.length === 0 ? (
        <div className="card floor-empty">
          <div style={{ fontWeight: 600 }}>{translate('No tables yet')}</div>
          <div className="muted">{translate('Add your areas and tables once. Takeaway and delivery work without them.')}</div>
        </div>
      ) : (
        <div className="floor-grid">
          {cards.map((c) => <TableCardButton key={c.table.id} card={c} disabled={making} onOpen={() => { void openTable(c); }} />)}
        </div>
      )}

      <QueueDesk go={go} orders={open} apps={appsOn ? apps.data : null}
        now={now} onError={setError} />
    </div>
  );
}
