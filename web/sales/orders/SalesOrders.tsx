// The sale-order desk: the list (with its board and day sheet), the view and the editor, each on
// its route. Online only: nothing is kept or queued here.
import { useMemo, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { ListTabs } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { formatMoney, isoDateText, istDay } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice, deskModeOf } from '../kit';
import {
  WORK_STEPS, boardColumns, bucketCounts, daySchedule, dueBucket, isOpenOrder, listRows, stepOf, stepPill,
  type ListSort, type ListTab, type SalesOrder,
} from './orders';
import { cancelOrder, listAllOrders } from './ordersApi';
import { OrderEditor } from './OrderEditor';
import { OrderView } from './OrderView';
import { OrderPill, useOrderWords, type OrderWords } from './orderWords';
import './orders.css';

export interface SalesOrdersProps {
  route: Route;
  go: (r: Route) => void;
  onSignedOut: () => void;
  business: DeskBusiness | null;
}

export function SalesOrders({ route, go, onSignedOut, business }: SalesOrdersProps) {
  const mode = deskModeOf(route);
  if (mode === 'view') return <OrderView id={route.id!} go={go} onSignedOut={onSignedOut} business={business} />;
  if (mode === 'new' || mode === 'edit') return <OrderEditor id={mode === 'edit' ? route.id! : null} go={go} onSignedOut={onSignedOut} business={business} />;
  return <OrderList go={go} onSignedOut={onSignedOut} />;
}

type View = 'list' | 'board' | 'days';

const open = (go: (r: Route) => void, o: SalesOrder) => go({ name: 'salesOrders', id: o.id });

function OrderList({ go, onSignedOut }: { go: (r: Route) => void; onSignedOut: () => void }) {
  const online = useOnline();
  const words = useOrderWords();
  const list = useLoad(listAllOrders, [online], onSignedOut);
  const [view, setView] = useState<View>('list');
  const [tab, setTab] = useState<ListTab>('all');
  const [sort, setSort] = useState<ListSort>('newest');
  const today = istDay();
  const orders = list.data;
  const onNew = () => go({ name: 'salesOrders', mode: 'new' });
  const newButton = <button type="button" className="btn primary" onClick={onNew}>{words.newOrder}</button>;
  const views: Array<{ value: View; label: string }> = [
    { value: 'list', label: translate('List') }, { value: 'board', label: translate('Order board') },
    ...(words.hasFitting ? [{ value: 'days' as View, label: translate('Day-wise schedule') }] : []),
  ];
  return (
    <div className="page sales-desk sale-orders">
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14 }}>
        <div style={{ flex: 1 }}>
          <h1 style={{ fontSize: 30, margin: 0 }}>{words.plural}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('Orders waiting to be billed.')}</div>
        </div>
        {newButton}
      </div>
      <OnlineDocsNotice noun={translate('Sale orders')} />
      {list.slow && <SlowBanner />}
      {!orders && list.loading && <div className="card"><SkeletonRows count={5} /></div>}
      {!orders && !list.loading && list.error !== null && <ErrorCard error={list.cause} onRetry={list.reload} />}
      {orders && orders.length === 0 && (
        <div className="card empty" style={{ padding: '32px 20px', textAlign: 'center' }}>
          <div aria-hidden="true" style={{ fontSize: 30 }}>☑</div>
          <div style={{ fontWeight: 600, fontSize: 15 }}>{words.none}</div>
          <div className="muted" style={{ fontSize: 13 }}>{translate('Record what a customer has ordered. When it is ready to go, turn the order into an invoice without retyping it.')}</div>
          {words.example && <div className="muted" style={{ fontSize: 12 }}>{words.example}</div>}
          <div style={{ marginTop: 12 }}>{newButton}</div>
        </div>
      )}
      {orders && orders.length > 0 && (
        <>
          <div className="row so-views" style={{ gap: 12, marginBottom: 10, flexWrap: 'wrap' }}>
            <ListTabs options={views} value={view} onChange={setView} label={translate('Order views')} />
            {view === 'list' && (
              <label className="row" style={{ gap: 6, fontSize: 13 }}>{translate('Sort by')}
                <select value={sort} onChange={(e) => setSort(e.target.value as ListSort)}>
                  <option value="newest">{translate('Newest first')}</option>
                  <option value="due">{translate('Deliver by')}</option>
                </select>
              </label>
            )}
          </div>
          {view === 'list' && <OrderTable orders={orders} tab={tab} setTab={setTab} sort={sort} today={today} words={words} go={go} reload={list.reload} />}
          {view === 'board' && <OrderBoard orders={orders} today={today} words={words} go={go} />}
          {view === 'days' && <DaySheet orders={orders} today={today} go={go} />}
        </>
      )}
    </div>
  );
}

function OrderTable({ orders, tab, setTab, sort, today, words, go, reload }: {
  orders: SalesOrder[]; tab: ListTab; setTab: (t: ListTab) => void; sort: ListSort; today: string; words: OrderWords;
  go: (r: Route) => void; reload: () => void;
}) {
  const counts = useMemo(() => bucketCounts(orders, today), [orders, today]);
  const near = counts.overdue + counts.today + counts.week > 0;
  const shown = listRows(orders, near ? tab : 'all', sort, today);
  const tabs: Array<{ value: ListTab; label: string }> = [
    { value: 'all', label: translate('All') }, { value: 'overdue', label: translateWith('Overdue ({0})', counts.overdue) },
    { value: 'today', label: translateWith('Due today ({0})', counts.today) }, { value: 'week', label: translateWith('Next 7 days ({0})', counts.week) },
  ];
  return (
    <div className="card" style={{ overflow: 'hidden' }}>
      {near && <ListTabs options={tabs} value={tab} onChange={setTab} label={translate('Due')} />}
      {shown.length === 0 ? <div className="empty muted" style={{ padding: 24, textAlign: 'center' }}>{translate('No orders in this list.')}</div> : (
        <div className="doc-paper-scroll">
          <table className="table sales-desk-table" style={{ width: '100%' }}>
            <thead><tr>{['Order', 'Customer', 'Deliver by', 'Amount', 'Status', ''].map((h) => <th key={h}>{h ? translate(h) : ''}</th>)}</tr></thead>
            <tbody>
              {shown.map((o) => (
                <tr key={o.id} className="clickable" tabIndex={0} data-testid="order-row" onClick={() => open(go, o)}
                  onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) open(go, o); }}>
                  <td>
                    <div style={{ fontWeight: 600 }}>{o.orderNumber ?? '—'}</div>
                    <div className="muted" style={{ fontSize: 12 }}>{[o.orderDate ? isoDateText(o.orderDate) : null, o.itemName,
                      o.customerReference ? translateWith('Your ref: {0}', o.customerReference) : null].filter(Boolean).join(' · ')}</div>
                  </td>
                  <td>{o.customerName || translate('Customer')}</td>
                  <td>{o.deliveryDueDate ? isoDateText(o.deliveryDueDate) : '—'}</td>
                  <td className="num">{formatMoney(o.totalPaise ?? 0)}</td>
                  <td><OrderPill order={o} steps={words.steps} /></td>
                  <td><RowActions order={o} go={go} reload={reload} /></td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}

function RowActions({ order, go, reload }: { order: SalesOrder; go: (r: Route) => void; reload: () => void }) {
  const numbered = !!order.orderNumber && order.status !== 'cancelled';
  const menu = [
    ...(order.invoiceId ? [{ label: translate('Open the invoice'), run: () => go({ name: 'invoice', id: order.invoiceId! }) }] : []),
    ...(isOpenOrder(order) ? [{
      label: translate('Cancel order'), danger: true,
      run: async () => { if (window.confirm(translate('Cancel this sale order?'))) { await cancelOrder(order.id); reload(); } },
    }] : []),
  ];
  return (
    <div onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
      <DocActionBar compact id={order.id} number={order.orderNumber} totalPaise={order.totalPaise} party={order.customerName}
        output={numbered ? 'SALES_ORDER' : null} text={order.itemName}
        onEdit={isOpenOrder(order) ? () => go({ name: 'salesOrders', id: order.id, mode: 'edit' }) : undefined} menu={menu} />
    </div>
  );
}

function OrderBoard({ orders, today, words, go }: { orders: SalesOrder[]; today: string; words: OrderWords; go: (r: Route) => void }) {
  const cols = boardColumns(orders);
  return (
    <div className="so-board">
      {WORK_STEPS.map((step) => (
        <section key={step} className="card so-col" aria-label={stepPill(step, words.steps).label}>
          <div className="so-col-head">{stepPill(step, words.steps).label} ({cols[step].length})</div>
          {cols[step].length === 0 ? <div className="muted" style={{ padding: 8 }}>—</div> : cols[step].map((o) => (
            <button type="button" key={o.id} className="so-card" onClick={() => open(go, o)}>
              <div style={{ fontWeight: 600 }}>{o.orderNumber ?? '—'} · {o.customerName || translate('Customer')}</div>
              <div className="muted" style={{ fontSize: 12 }}>
                {o.deliveryDueDate ? `${translate('Deliver by')} ${isoDateText(o.deliveryDueDate)}` : translate('No day set')}
                {stepOf(o) !== 'DELIVERED' && dueBucket(o.deliveryDueDate, today) === 'overdue' && <> · <span className="so-late">{translate('Overdue')}</span></>}
              </div>
            </button>
          ))}
        </section>
      ))}
    </div>
  );
}

function DaySheet({ orders, today, go }: { orders: SalesOrder[]; today: string; go: (r: Route) => void }) {
  const s = daySchedule(orders, today);
  if (s.days.length === 0 && s.noDay.length === 0) return <div className="card muted" style={{ padding: 24 }}>{translate('No orders to deliver or fit.')}</div>;
  const entry = (kind: 'DELIVER' | 'FIT' | null, o: SalesOrder, key: string) => (
    <button type="button" key={key} className="so-entry" onClick={() => open(go, o)}>
      <div style={{ fontWeight: 600 }}>{[kind ? translate(kind === 'DELIVER' ? 'Deliver' : 'Fit') : null, o.orderNumber ?? '—', o.customerName || translate('Customer')].filter(Boolean).join(' · ')}</div>
      <div className="muted" style={{ fontSize: 12 }}>{[o.itemName, o.deliveryAddress].filter(Boolean).join(' · ')}</div>
    </button>
  );
  return (
    <div className="card so-days">
      {s.days.map((d) => (
        <section key={d.day} className="so-day">
          <div className="so-day-head">{isoDateText(d.day)}{d.late && <> · <span className="so-late">{translate('Late')}</span></>}{d.today && <> · {translate('Today')}</>}</div>
          {d.entries.map((e, i) => entry(e.kind, e.order, `${e.kind}${e.order.id}${i}`))}
        </section>
      ))}
      {s.noDay.length > 0 && (
        <section className="so-day">
          <div className="so-day-head">{translate('No day set')}</div>
          {s.noDay.map((o) => entry(null, o, o.id))}
        </section>
      )}
    </div>
  );
}
