// One purchase order: its paper, the bills booked against it, and the ways on — edit, cancel while
// nothing is billed, and "the goods came", which hands the bill editor only what is left to bill.
import { useState } from 'react';
import { translate } from '../../i18n/translate';
import { StatusPill } from '../../billing/editor/layout';
import { DocActionBar } from '../../print/share/DocActionBar';
import { PrintShareCard } from '../../print/share/PrintShareCard';
import { formatMoney, isoDateText } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useOnline } from '../../shell/state/hooks';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { DocPaper } from '../../sales/kit/DocPaper';
import type { PaperLine } from '../../sales/kit/types';
import {
  canCancel, canWriteBill, editBlockedTitle, fromOrderOf, isShareable, orderShareText, statusLabel, type PurchaseOrder,
} from './orders';
import { cancelOrder, getOrder } from './ordersApi';

const errText = (e: unknown, fallback: string) => (e instanceof Error && e.message ? e.message : translate(fallback));

function paperLines(o: PurchaseOrder): PaperLine[] {
  return (o.lines ?? []).map((l, i) => ({
    key: l.id ?? String(i),
    name: `${l.description ?? ''}${l.note ? ` — ${l.note}` : ''}`,
    hsn: l.hsnCode ?? null,
    qty: [l.quantity, l.unit].filter((v) => v !== null && v !== undefined && v !== '').join(' '),
    rate: typeof l.unitCostPaise === 'number' ? formatMoney(l.unitCostPaise) : null,
  }));
}

export function OrderView({ id, go, onSignedOut, onBack, onEdit }: {
  id: string; go: (r: Route) => void; onSignedOut?: () => void; onBack: () => void; onEdit: (o: PurchaseOrder) => void;
}) {
  const online = useOnline();
  const load = useLoad(() => getOrder(id), [id, online], onSignedOut);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const o = load.data;
  if (!o) {
    return (
      <div className="page po-desk">
        <h1 style={{ fontSize: 26, margin: 0 }}>{translate('Purchase order')}</h1>
        <div className="muted">{translate('Reading the order…')}</div>
        <button type="button" className="btn" onClick={onBack}>{translate('← All purchase orders')}</button>
        {load.error !== null && !load.loading ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <div className="card"><SkeletonRows count={4} /></div>}
      </div>
    );
  }
  const blocked = editBlockedTitle(o);
  const shareable = isShareable(o);
  const cancel = async () => {
    setBusy(true); setError(null);
    try { await cancelOrder(o.id, 'Cancelled by the shop'); load.reload(); } catch (e) { setError(errText(e, 'Could not cancel that order')); }
    setBusy(false);
  };
  const bills = o.bills ?? [];
  return (
    <div className="page po-desk po-view">
      <div style={{ marginBottom: 10 }}>
        <h1 style={{ fontSize: 26, margin: 0 }}>{o.orderNumber ?? translate('Purchase order')}</h1>
        <div className="row muted" style={{ gap: 6, fontSize: 13 }}>
          {o.vendorName || '—'} · {o.orderDate ? isoDateText(o.orderDate) : '—'} · <StatusPill status={o.status} />
        </div>
      </div>
      <div className="row" style={{ gap: 8, flexWrap: 'wrap', marginBottom: 10 }}>
        <button type="button" className="btn" onClick={onBack}>{translate('← All purchase orders')}</button>
        <DocActionBar id={o.id} number={o.orderNumber} totalPaise={o.committedPaise} party={o.vendorName}
          output={shareable ? 'PURCHASE_ORDER' : null} text={orderShareText(o)} />
        <button type="button" className="btn" disabled={blocked !== null || busy} title={blocked ?? undefined} onClick={() => onEdit(o)}>{translate('Edit')}</button>
        {canCancel(o) && (
          <button type="button" className="btn danger" disabled={busy} onClick={() => void cancel()}>{busy ? translate('Cancelling…') : translate('Cancel this order')}</button>
        )}
        {canWriteBill(o) && (
          <button type="button" className="btn primary" onClick={() => go({ name: 'newPurchaseBill', fromOrder: fromOrderOf(o) })}>
            {translate('The goods came — write the bill')}</button>
        )}
      </div>
      {error && <div className="error" role="alert">{error}</div>}
      <div className="po-view-body">
        <div>
          <DocPaper title={translate('PURCHASE ORDER')} number={[translate('No.'), o.orderNumber]}
            meta={[[translate('Date'), o.orderDate ? isoDateText(o.orderDate) : null], [translate('Expected by'), o.expectedDate ? isoDateText(o.expectedDate) : null]]}
            partyLabel={translate('Supplier')} party={o.vendorName || '—'} partyLines={o.vendorGstin ? [`${translate('GSTIN')} ${o.vendorGstin}`] : []}
            details={[[translate('Status'), statusLabel(o.status)], [translate('Billed in so far'), o.receivedQuantity == null ? null : String(o.receivedQuantity)]]}
            lines={paperLines(o)} totals={[[translate('Committed'), formatMoney(o.committedPaise ?? 0)]]} notes={o.notes} />
          {shareable && (
            <div style={{ marginTop: 12 }}>
              <PrintShareCard documentType="PURCHASE_ORDER" documentId={o.id} documentNumber={o.orderNumber} totalPaise={o.committedPaise}
                customerName={o.vendorName} onSignedOut={onSignedOut} />
            </div>
          )}
        </div>
        <section className="card" aria-label={translate('Bills against this order')} style={{ padding: 12 }}>
          <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Bills against this order')}</div>
          {bills.length === 0 ? (
            <div><div>{translate('No bill yet')}</div><div className="muted" style={{ fontSize: 12 }}>{translate('No bill has been booked against this order yet.')}</div></div>
          ) : (
            <table className="table" style={{ width: '100%' }}>
              <thead><tr><th>{translate('Bill')}</th><th>{translate('Quantity')}</th><th className="num">{translate('Amount')}</th></tr></thead>
              <tbody>
                {bills.map((b) => (
                  <tr key={b.id} className="clickable" tabIndex={0} onClick={() => go({ name: 'purchaseBill', id: b.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') go({ name: 'purchaseBill', id: b.id }); }}>
                    <td>{b.billNumber || translate('Unnumbered bill')}</td>
                    <td>{b.quantity == null ? '—' : String(b.quantity)}</td>
                    <td className="num">{formatMoney(b.totalPaise ?? 0)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
        </section>
      </div>
    </div>
  );
}
