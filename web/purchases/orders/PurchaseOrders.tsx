// The purchase-order desk: the list, one order's view and the order form. An order commits money and
// pays none; it posts nothing and moves no stock. Online only: nothing is kept or queued here.
import { useState } from 'react';
import { markText, plural, translate, translateWith } from '../../i18n/translate';
import { StatusPill } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { isoDateText } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { OnlineDocsNotice } from '../../sales/kit/desk';
import { isShareable, orderShareText, type PurchaseOrder } from './orders';
import { listOrders } from './ordersApi';
import { OrderFormScreen } from './OrderForm';
import { OrderView } from './OrderView';
import './orders.css';

export interface PurchaseOrdersProps {
  go: (r: Route) => void;
  onSignedOut?: () => void;
  business?: DeskBusiness | null;
}

type Screen = { kind: 'list' } | { kind: 'new' } | { kind: 'edit'; order: PurchaseOrder } | { kind: 'view'; id: string };

export const ORDER_EXAMPLE = markText('e.g. 50 bags of sugar from Gupta Traders at ₹1,900 a bag · expected Monday');

export function PurchaseOrders({ go, onSignedOut }: PurchaseOrdersProps) {
  const [screen, setScreen] = useState<Screen>({ kind: 'list' });
  const [page, setPage] = useState(1);
  const [tick, setTick] = useState(0);
  const back = () => { setScreen({ kind: 'list' }); setTick((t) => t + 1); };
  if (screen.kind === 'view') {
    return <OrderView id={screen.id} go={go} onSignedOut={onSignedOut} onBack={back} onEdit={(order) => setScreen({ kind: 'edit', order })} />;
  }
  if (screen.kind === 'new' || screen.kind === 'edit') {
    return <OrderFormScreen order={screen.kind === 'edit' ? screen.order : null} go={go} onDone={back} onCancel={() => setScreen({ kind: 'list' })} />;
  }
  return <OrderList page={page} setPage={setPage} tick={tick} onSignedOut={onSignedOut}
    onNew={() => setScreen({ kind: 'new' })} onOpen={(id) => setScreen({ kind: 'view', id })} />;
}

function OrderList({ page, setPage, tick, onSignedOut, onNew, onOpen }: {
  page: number; setPage: (p: number) => void; tick: number; onSignedOut?: () => void; onNew: () => void; onOpen: (id: string) => void;
}) {
  const online = useOnline();
  const list = useLoad(() => listOrders(page), [page, tick, online], onSignedOut);
  const data = list.data;
  const newButton = <button type="button" className="btn primary" onClick={onNew}>{translate('+ New Purchase Order')}</button>;
  return (
    <div className="page po-desk">
      <div className="row" style={{ alignItems: 'flex-start', gap: 16, marginBottom: 14, flexWrap: 'wrap' }}>
        <div style={{ flex: 1, minWidth: 240 }}>
          <h1 style={{ fontSize: 26, margin: 0 }}>{translate('Purchase Orders')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{translate('What you have told a supplier to send, and how much of it has arrived.')}</div>
        </div>
        {newButton}
      </div>
      <OnlineDocsNotice noun={translate('Purchase Orders')} />
      {list.slow && <SlowBanner />}
      {!data && list.loading && <div className="card"><SkeletonRows count={5} /></div>}
      {!data && !list.loading && list.error !== null && <ErrorCard error={list.cause} onRetry={list.reload} />}
      {data && list.error !== null && <div className="error" role="alert">{list.error}</div>}
      {data && data.items.length === 0 && page === 1 && (
        <EmptyState glyph="☑" example={translate(ORDER_EXAMPLE)} title={translate('No purchase orders yet')}
          body={translate('An order is what you told a supplier to send before they sent it. Plenty of shops never raise one — the bill arrives with the goods. Raise one when you want the agreed quantities and prices on record.')}
          cta={translate('Raise an order')} onCta={onNew}
          tips={[translate('Commits money, pays none'), translate('Moves no stock'), translate('Becomes a bill in one click')]} />
      )}
      {data && (data.items.length > 0 || page > 1) && (
        <div className="card" style={{ overflow: 'hidden' }}>
          <div className="doc-paper-scroll">
            <table className="table po-table" style={{ width: '100%' }}>
              <thead><tr>{['Order', 'Supplier', 'Expected', 'Status', ''].map((h) => <th key={h}>{h ? translate(h) : ''}</th>)}</tr></thead>
              <tbody>
                {data.items.map((o) => (
                  <tr key={o.id} className="clickable" tabIndex={0} data-testid="po-row" onClick={() => onOpen(o.id)}
                    onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) onOpen(o.id); }}>
                    <td>
                      <div style={{ fontWeight: 600 }}>{o.orderNumber ?? '—'}</div>
                      <div className="muted" style={{ fontSize: 12 }}>{plural('{1} · {0} item', '{1} · {0} items', (o.lines ?? []).length, o.orderDate ? isoDateText(o.orderDate) : '—')}</div>
                    </td>
                    <td>
                      <div>{o.vendorName || '—'}</div>
                      <div className="muted" style={{ fontSize: 12 }}>{o.vendorGstin || translate('Unregistered')}</div>
                    </td>
                    <td>{o.expectedDate ? isoDateText(o.expectedDate) : '—'}</td>
                    <td><StatusPill status={o.status} /></td>
                    <td onClick={(e) => e.stopPropagation()} onKeyDown={(e) => e.stopPropagation()}>
                      <DocActionBar compact id={o.id} number={o.orderNumber} totalPaise={o.committedPaise} party={o.vendorName}
                        output={isShareable(o) ? 'PURCHASE_ORDER' : null} text={orderShareText(o)} />
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <div className="row po-foot" style={{ gap: 8, padding: 10, alignItems: 'center' }}>
            <span className="muted" style={{ flex: 1 }}>{translateWith('Showing {0} of {1} orders', data.items.length, data.total)}</span>
            <button type="button" className="btn" disabled={page <= 1} onClick={() => setPage(page - 1)}>{translate('Previous')}</button>
            <button type="button" className="btn" disabled={page >= data.totalPages} onClick={() => setPage(page + 1)}>{translate('Next')}</button>
          </div>
        </div>
      )}
    </div>
  );
}
