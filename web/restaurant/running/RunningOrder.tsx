// The running order of a table, takeaway or delivery: dishes picked from the menu with kitchen
// notes, courses held and fired, KOTs per station, a guest's QR order accepted, dishes cancelled,
// reduced or moved, the table moved or merged, discount and service charge, and the pre-bill.
import { useCallback, useMemo, useState, useSyncExternalStore } from 'react';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { randomUuid } from '../../cloud/ids';
import { currentRole } from '../../cloud/session';
import { stepUpWithPin } from '../../cloud/endpoints/businesses';
import { formatMoney, toQtyMillis } from '../../shell/format';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { qtyTimesPrice } from '../../billing/arithmetic';
import { isOwnerOrAdmin } from '../../billing/warnings';
import { queueKitchenTickets } from '../../print';
import { whatsAppLink } from '../../messaging/shareTexts';
import { useTrade } from '../../trades/useTrade';
import {
  OPEN_ORDER_STATUSES, qtyToMillis, readFloor, restaurantOrders, restaurantRole, indiaDay,
  type OrderDish, type RestaurantChange, type RestaurantOrder,
} from '../orders';
import { applyRestaurantChange, applyRestaurantChangeSoon, RestaurantChangeBanner } from '../sync';
import { guestBillLabels, guestBillShopName, guestBillText, KitchenPrintNotices, orderSlipWhere, orderWhere, preBillBytes } from '../tickets';
import { DeliveryAppChip } from '../floor/DeliveryApps';
import { deliveryAppName } from '../floor/floorRules';
import { useDeliveryApps } from '../floor/useFloor';
import { tableGoodsAtDishRate } from '../bill';
import { cancelDishChange, mergeChange, moveDishChange, moveTableChange, reduceDishChange } from './changes';
import { clearCourseMarks, courseMarksVersion, holdLaterCourses, onCourseMarks, readCourseMark } from './courseMarks';
import { CancelDishPanel, MoveDishPanel, ReduceDishPanel } from './DishPanels';
import { DishList, Totals, type DishAction } from './DishList';
import { DiscountServicePanel } from './DiscountServicePanel';
import { ChargeToRoomPanel } from './ChargeToRoomPanel';
import { SettleOrderPanel, type SettleProduct } from '../settle';
import { buildKotSend, cancelSlipJob, dishStation } from './kot';
import { MenuPicker, type AddRequest } from './MenuPicker';
import { OrderDetails, TellTheKitchen } from './OrderPanels';
import { usePreBill } from './preBill';
import { MergePanel, MoveTablePanel } from './TablePanels';
import { useRun } from './useRun';
import { useDiscountLimit, usePinRule, useRunningData } from './useRunningData';
import './running.css';

type Panel =
  | { kind: DishAction; dishId: string }
  | { kind: 'discount' | 'moveTable' | 'merge' | 'settle' | 'room' };

export const GUEST_ORDER_DECLINED = markText('Guest order declined');
export const NO_PHONE_TITLE = markText('No phone on this order: WhatsApp opens and you pick the guest.');
/** What a PIN typed in the cancel panel proves: cancelling the one dish it names. */
export const CANCEL_DISH_PURPOSE = 'restaurant.cancelDish';

const isApp = (o: RestaurantOrder) => o.source !== 'STAFF' && o.source !== 'QR' && Boolean(o.source);

/** Items finished today by the floor record of today (another day's list counts as empty). */
function finishedToday(now: number): Set<string> {
  const floor = readFloor();
  const list = Array.isArray(floor?.settings.soldOutProductIds) ? floor!.settings.soldOutProductIds : [];
  const day = floor?.serverNow ? indiaDay(Date.parse(floor.serverNow)) : Number.NaN;
  return new Set(day === indiaDay(now) ? list : []);
}

function menuValue(order: RestaurantOrder): number {
  let sum = 0;
  for (const d of order.items) {
    if (d.status !== 'NEW' && d.status !== 'SENT' && d.status !== 'READY') continue;
    sum += qtyTimesPrice(toQtyMillis(d.quantity) ?? 0, d.unitPricePaise);
  }
  return sum;
}

export function RunningOrder({ id, go, business }: { id: string; go: (r: Route) => void; business?: DeskBusiness | null }) {
  const data = useRunningData();
  const online = useOnline();
  const trade = useTrade();
  const appsOn = trade.prefOn('order.aggregators');
  const apps = useDeliveryApps(appsOn).data ?? [];
  const role = restaurantRole();
  const pinRule = usePinRule();
  const limitBps = useDiscountLimit();
  const act = useRun();
  const [panel, setPanel] = useState<Panel | null>(null);
  useSyncExternalStore(onCourseMarks, courseMarksVersion, courseMarksVersion);

  const orders = data.orders;
  const order = orders?.find((o) => o.id === id) ?? null;
  const atDishRate = tableGoodsAtDishRate(business);
  const preBill = usePreBill(order, data.itemOf, atDishRate);
  const finished = useMemo(() => finishedToday(Date.now()), [orders]); // eslint-disable-line react-hooks/exhaustive-deps

  const tableName = useCallback((tableId: string | null) => data.tables.find((t) => t.id === tableId)?.name ?? null, [data.tables]);
  const whereOf = useCallback((o: RestaurantOrder) => orderWhere(o, tableName(o.tableId)), [tableName]);
  const menu = useMemo(() => ({ item: data.itemOf, parentOf: data.parentOf }), [data.itemOf, data.parentOf]);

  if (orders === undefined || !data.ready) return <div className="ro-desk"><SkeletonRows count={6} /></div>;
  if (!order) {
    return (
      <div className="ro-desk">
        <div className="empty">
          <p>{translate('This order is not on this computer.')}</p>
          <button type="button" className="btn" onClick={() => go({ name: 'tables' })}>{translate('Back to tables')}</button>
        </div>
      </div>
    );
  }
  const o: RestaurantOrder = order;
  const open = OPEN_ORDER_STATUSES.includes(o.status);
  const appOrder = isApp(o);
  const busy = act.busy;
  const pending = o.items.filter((d) => d.status === 'PENDING');
  const fresh = o.items.filter((d) => d.status === 'NEW');
  const unheld = fresh.filter((d) => !readCourseMark(d.id)?.held);
  const heldCourses = [...new Set(fresh.map((d) => readCourseMark(d.id)).filter((m) => m?.held).map((m) => m!.course))].sort((a, b) => a - b);
  const closeOnSuccess = async (fn: () => Promise<string | void>) => { if (await act.run(fn)) setPanel(null); };

  async function send(dishes: readonly OrderDish[]) {
    if (dishes.length === 0) return;
    await act.run(async () => {
      const plan = buildKotSend({
        order: o, dishes, orders: await restaurantOrders(), stations: data.stations, menu,
        where: orderSlipWhere(o, tableName(o.tableId)), now: Date.now(), mark: readCourseMark, newId: randomUuid,
      });
      let failure: unknown = null;
      try {
        await applyRestaurantChange(plan.change, online);
      } catch (e) {
        // Refused here, nothing was saved; refused by the cloud after saving, the KOT still prints.
        const saved = (await restaurantOrders()).find((r) => r.id === o.id)?.kots.some((k) => k.id === plan.change.kots?.[0]?.id);
        if (!saved) throw e;
        failure = e;
      }
      clearCourseMarks(plan.dishIds);
      void queueKitchenTickets(plan.jobs);
      if (failure) throw failure;
      return translateWith('KOT {0} sent to the kitchen.', plan.numbers.join(', '));
    });
  }

  async function addDish(r: AddRequest): Promise<boolean> {
    const qty = r.quantity.trim();
    try { if (qtyToMillis(qty) <= 0) throw new Error('zero'); } catch { act.setError(translate('Bad quantity')); return false; }
    return act.run(async () => {
      const productId = r.item.serverId || r.item.id;
      const stationId = dishStation({ stationId: null, productId }, data.stations, menu);
      await applyRestaurantChangeSoon({ items: [{ id: randomUuid(), orderId: o.id, productId, quantity: qty, note: r.note, status: 'NEW', stationId }] }, online);
    });
  }

  const save = (change: RestaurantChange) => void act.run(() => applyRestaurantChange(change, online).then(() => undefined));

  function setSeat(d: OrderDish, seat: number | null) {
    save({ items: [{ id: d.id, orderId: d.orderId, productId: d.productId, quantity: d.quantity, status: d.status, seat }] });
  }

  function decline() {
    const reason = translate(GUEST_ORDER_DECLINED);
    save({ items: pending.map((d) => ({ id: d.id, orderId: d.orderId, productId: d.productId, quantity: d.quantity, status: 'VOID' as const, voidReason: reason })) });
  }

  async function cancelDish(d: OrderDish, reason: string, pin: string | null) {
    await closeOnSuccess(async () => {
      // The PIN's proof names this dish and goes with its cancel: the cloud checks it again.
      const pinProof = pin !== null ? await stepUpWithPin(pin, { purpose: CANCEL_DISH_PURPOSE, subject: d.id }) : null;
      const wasSent = d.status === 'SENT' || d.status === 'READY';
      const change = cancelDishChange(d, reason);
      if (pinProof !== null) change.items = change.items!.map((e) => ({ ...e, pinProof }));
      await applyRestaurantChange(change, online);
      if (wasSent) {
        void queueKitchenTickets([cancelSlipJob(o, d, reason, data.stations, orderSlipWhere(o, tableName(o.tableId)), Date.now(), randomUuid())]);
      }
    });
  }

  async function printBill() {
    if (!preBill) return;
    await act.run(async () => {
      const bytes = preBillBytes({ ...preBill, shopName: guestBillShopName(business as { tradeName?: unknown; legalName?: unknown } | null | undefined), where: orderSlipWhere(o, tableName(o.tableId)), at: Date.now() });
      await applyRestaurantChange({ orders: [{ id: o.id, status: 'BILL_PRINTED' }] }, online);
      void queueKitchenTickets([{ id: randomUuid(), stationId: null, stationName: null, label: markText('Bill'), bytes }]);
      return translate('Printing the bill…');
    });
  }

  function whatsAppBill() {
    if (!preBill) return;
    const text = guestBillText({ ...preBill, shopName: guestBillShopName(business as { tradeName?: unknown; legalName?: unknown } | null | undefined), where: whereOf(o) }, formatMoney, guestBillLabels());
    window.open(whatsAppLink(o.customerPhone, text), '_blank', 'noopener');
  }

  const details = [
    o.guests ? plural('{0} guest', '{0} guests', o.guests) : null,
    o.customerName, o.customerPhone, o.deliveryAddress,
    o.status === 'BILL_PRINTED' ? translate('Bill printed') : null,
    open ? null : translate('Closed'),
  ].filter(Boolean).join(' · ');
  const dishOf = (dishId: string) => o.items.find((d) => d.id === dishId) ?? null;
  const panelDish = panel && 'dishId' in panel ? dishOf(panel.dishId) : null;
  const billOff = busy || !preBill || fresh.length > 0;
  const unsentDishes = fresh.length > 0 || pending.length > 0;
  const roomStays = !appOrder && trade.profile.docs.includes('roomStay');
  const openPanel = (kind: 'settle' | 'room') => { act.setError(null); setPanel({ kind }); };
  function settled(ids: string[], offline: boolean) {
    setPanel(null);
    if (offline) go({ name: 'invoices' });
    else go(ids[0] ? { name: 'invoice', id: ids[0] } : { name: 'tables' });
  }

  return (
    <div className="ro-desk">
      <header className="between ro-head">
        <div>
          <h2 className="ro-title">{whereOf(o)} <DeliveryAppChip order={o} apps={apps} /></h2>
          {details && <div className="muted">{details}</div>}
        </div>
        <button type="button" className="btn" onClick={() => go({ name: 'tables' })}>{translate('Back to tables')}</button>
      </header>
      <RestaurantChangeBanner online={online} orders={orders} />
      <KitchenPrintNotices />
      {act.error && !panel && <div className="error" role="alert">{act.error}</div>}
      {act.message && <div className="notice" role="status">{act.message}</div>}
      {appOrder && (
        <div className="notice">
          {translateWith('An order from {0}: the app pays its GST (section 9(5)). It is billed to the app; the bill shows the GST but leaves it out of the total.', deliveryAppName(o.source, apps))}
        </div>
      )}
      {!open && o.chargedToStayId && (
        <div className="notice row">
          <span>{translate('Charged to the guest\'s room — the dishes are on the stay\'s checkout bill.')}</span>
          <button type="button" className="btn link" onClick={() => go({ name: 'rooms', id: o.chargedToStayId! })}>{translate('Open the stay')}</button>
        </div>
      )}
      {open && pending.length > 0 && (
        <div className="ro-qr" role="alert">
          <strong>{translateWith('Guest ordered from the table QR ({0} items)', pending.length)}</strong>
          <ul>
            {pending.map((d) => <li key={d.id}>{`${d.quantity} × ${d.name}${d.note ? ` — ${d.note}` : ''}`}</li>)}
          </ul>
          <div className="row">
            <button type="button" className="btn primary" disabled={busy} onClick={() => void send(pending)}>{translate('Accept & send KOT')}</button>
            <button type="button" className="btn" disabled={busy} onClick={decline}>{translate('Decline')}</button>
          </div>
        </div>
      )}
      <div className={`ro-body${open ? '' : ' closed'}`}>
        {open && (
          <MenuPicker products={data.products} categories={data.categories} finished={finished} busy={busy} onAdd={addDish} go={go} />
        )}
        <section className="ro-order" aria-label={translate('Dishes')}>
          {open && (
            <div className="ro-order-details">
              <OrderDetails order={o} busy={busy} onSave={save} />
              <TellTheKitchen order={o} busy={busy} onSave={save} />
            </div>
          )}
          <DishList order={o} open={open} canBill={role.canBill} busy={busy} onSeat={setSeat}
            onAct={(d, kind) => { act.setError(null); setPanel({ kind, dishId: d.id }); }} />
          {preBill && <Totals bill={preBill} appOrder={appOrder} />}
          {open && (
            <div className="ro-actions">
              <button type="button" className="btn primary" disabled={busy || unheld.length === 0} onClick={() => void send(unheld)}>
                {unheld.length ? translateWith('Send KOT ({0})', unheld.length) : translate('Send KOT')}
              </button>
              {heldCourses.map((c) => (
                <button key={c} type="button" className="btn" disabled={busy}
                  onClick={() => void send(fresh.filter((d) => { const m = readCourseMark(d.id); return m?.held && m.course === c; }))}>
                  {translateWith('Send course {0} now', c)}
                </button>
              ))}
              {fresh.length > 1 && (
                <button type="button" className="btn" disabled={busy} onClick={() => holdLaterCourses(fresh.map((d) => d.id))}>{translate('Hold courses 2 and later')}</button>
              )}
              {role.canBill && (
                <>
                  {!appOrder && (
                    <>
                      <button type="button" className="btn act-print" disabled={billOff} onClick={() => void printBill()}>{translate('Print bill')}</button>
                      <button type="button" className="btn act-whatsapp" disabled={billOff} onClick={whatsAppBill}
                        title={o.customerPhone ? undefined : translate(NO_PHONE_TITLE)}>{translate('Send bill on WhatsApp')}</button>
                    </>
                  )}
                  <button type="button" className="btn primary act-settle" disabled={busy || unsentDishes} onClick={() => openPanel('settle')}>{translate('Settle')}</button>
                  {roomStays && (
                    <button type="button" className="btn" disabled={busy || unsentDishes || !online} onClick={() => openPanel('room')}
                      title={online ? undefined : translate('Charging to a room needs the internet.')}>{translate('Charge to room')}</button>
                  )}
                  <button type="button" className="btn" disabled={busy} onClick={() => { act.setError(null); setPanel({ kind: 'discount' }); }}>{translate('Discount & service charge')}</button>
                  {o.orderType === 'DINE_IN' && (
                    <button type="button" className="btn" disabled={busy} onClick={() => { act.setError(null); setPanel({ kind: 'moveTable' }); }}>{translate('Move table')}</button>
                  )}
                  <button type="button" className="btn" disabled={busy} onClick={() => { act.setError(null); setPanel({ kind: 'merge' }); }}>{translate('Merge with…')}</button>
                </>
              )}
            </div>
          )}
          {!open && o.invoiceIds.length > 0 && (
            <div className="ro-actions">
              {o.invoiceIds.map((inv, i) => (
                <button key={inv} type="button" className="btn" onClick={() => go({ name: 'invoice', id: inv })}>{translateWith('Open bill {0}', i + 1)}</button>
              ))}
            </div>
          )}
        </section>
      </div>
      {open && panel?.kind === 'cancel' && panelDish && (
        <CancelDishPanel dish={panelDish} pinRule={pinRule} busy={busy} error={act.error}
          onCancel={(reason, pin) => void cancelDish(panelDish, reason, pin)} onClose={() => setPanel(null)} />
      )}
      {open && panel?.kind === 'reduce' && panelDish && (
        <ReduceDishPanel dish={panelDish} busy={busy} error={act.error} onClose={() => setPanel(null)}
          onReduce={(q, why) => void closeOnSuccess(() => applyRestaurantChange(reduceDishChange(panelDish, q, why), online).then(() => undefined))} />
      )}
      {open && panel?.kind === 'move' && panelDish && (
        <MoveDishPanel dish={panelDish} tables={data.tables} areas={data.areas} ownTableId={o.tableId} busy={busy} error={act.error}
          onClose={() => setPanel(null)}
          onMove={(t) => void closeOnSuccess(() => applyRestaurantChange(moveDishChange(panelDish, t, orders, randomUuid, new Date().toISOString()), online).then(() => undefined))} />
      )}
      {open && panel?.kind === 'moveTable' && (
        <MoveTablePanel tables={data.tables} areas={data.areas} orders={orders} busy={busy} error={act.error} onClose={() => setPanel(null)}
          onMove={(t) => void closeOnSuccess(() => applyRestaurantChange(moveTableChange(o, t), online).then(() => undefined))} />
      )}
      {open && panel?.kind === 'merge' && (
        <MergePanel order={o} orders={orders} whereOf={whereOf} busy={busy} error={act.error} onClose={() => setPanel(null)}
          onMerge={(target) => void act.run(async () => {
            await applyRestaurantChange(mergeChange(o, target.id), online);
            setPanel(null);
            go({ name: 'runningOrder', id: target.id });
          })} />
      )}
      {open && panel?.kind === 'settle' && (
        <SettleOrderPanel app={appOrder ? deliveryAppName(o.source, apps) : null} order={o} business={business} online={online}
          products={data.products as unknown as SettleProduct[]} totalPaise={preBill?.totalPaise ?? null}
          onClose={() => setPanel(null)} onSettled={settled} />
      )}
      {open && panel?.kind === 'room' && (
        <ChargeToRoomPanel order={o} onClose={() => setPanel(null)}
          onCharged={(message) => { setPanel(null); void act.run(() => message); }} />
      )}
      {open && panel?.kind === 'discount' && (
        <DiscountServicePanel order={o} menuPaise={menuValue(o)} limitBps={limitBps} mayExceed={isOwnerOrAdmin(currentRole())}
          busy={busy} error={act.error} onClose={() => setPanel(null)}
          onSave={(change) => { setPanel(null); save(change); }} />
      )}
    </div>
  );
}
