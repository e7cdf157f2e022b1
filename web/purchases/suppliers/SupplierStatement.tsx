// One supplier's statement: what is owed, what falls due when, the history of bills, payments and
// returns, the open bills, and a printable page. Read again whenever a payment is kept here.
import { useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { hasBox } from '../../auth/boxes';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { Kpi } from '../../items/list/listCards';
import { PartyCard } from '../../parties/PartyForms';
import { SupplierDetails } from '../../parties/page/SupplierDetails';
import { printHtml } from '../../print/printWindow';
import { formatMoney, isoDateText } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { useOnline, useStoreVersion } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { DUE_BUCKETS, billsText, dueWhenText, entryName, openBills, supplierStatementHtml, type SupplierStatement } from './payables';

type Row = Record<string, unknown>;
type Supplier = { id: string; serverId?: string | null; displayName?: string; gstin?: string | null };

export function SupplierStatementView({ supplier, business, go, onSignedOut, onBack }: {
  supplier: Supplier; business: DeskBusiness | null; go: (r: Route) => void; onSignedOut?: () => void; onBack: () => void;
}) {
  const online = useOnline();
  const payments = useStoreVersion('payments');
  const cloudId = supplier.serverId ?? supplier.id;
  const st = useLoad(() => documentCalls.getPurchasesSupplierStatement<SupplierStatement>(cloudId), [cloudId, online, payments], onSignedOut);
  const [card, setCard] = useState(false);
  const boxes = business as { myBoxes?: unknown } | null;
  const canEdit = hasBox(boxes, 'contacts.edit');
  const canDelete = !canEdit && hasBox(boxes, 'contacts.delete');
  const name = supplier.displayName ?? '';
  const s = st.data;
  const t = s?.totals ?? null;
  const shop = String((business?.tradeName as string | undefined) || (business?.legalName as string | undefined) || '');
  const gstin = supplier.gstin ? `${translate('GSTIN')} ${supplier.gstin} · ` : '';
  const days = s?.dueCalendar?.days ?? [];
  const buckets = s?.dueCalendar?.buckets ?? {};
  const bills = s ? openBills(s) : [];
  return (
    <div className="page supplier-statement" style={{ display: 'grid', gap: 12 }}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{name}</h1>
          <p className="muted" style={{ margin: 0 }}>{translateWith('{0}What you owe them, and everything it is made of.', gstin)}</p>
        </div>
        <div className="row" style={{ gap: 8, flexWrap: 'wrap' }}>
          <button type="button" className="btn" onClick={onBack}>{translate('Back to Suppliers')}</button>
          {s && <button type="button" className="btn" onClick={() => void printHtml(supplierStatementHtml(shop, name, s))}>{translate('Print statement')}</button>}
          {(canEdit || canDelete) && <button type="button" className="btn" onClick={() => setCard((c) => !c)}>{canEdit ? translate('Edit or delete') : translate('Delete')}</button>}
          <button type="button" className="btn primary" onClick={() => go({ name: 'newPurchaseBill' })}>{translate('+ New Purchase Bill')}</button>
        </div>
      </div>
      {card && <PartyCard id={supplier.id} business={business as Row | null} onClose={() => setCard(false)} onChanged={st.reload} />}
      <SupplierDetails row={supplier as unknown as Row} business={business as Row | null} onEdit={canEdit ? () => setCard(true) : undefined} />
      {st.error !== null && <div className="error" role="alert">{st.error}</div>}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap' }}>
        <Kpi label={translate('You owe them')} value={t ? formatMoney(t.payablePaise ?? 0) : '—'} />
        <Kpi label={translate('Past due')} value={t ? formatMoney(t.overduePayablePaise ?? 0) : '—'} tone={(t?.overduePayablePaise ?? 0) > 0 ? 'danger' : undefined}
          note={(t?.dueSoonPayablePaise ?? 0) > 0 ? translateWith('{0} due soon', formatMoney(t!.dueSoonPayablePaise!)) : undefined} />
        <Kpi label={translate('Billed by them')} value={t ? formatMoney(t.billedPaise ?? 0) : '—'} note={translate('all time')} />
        <Kpi label={translate('Paid to them')} value={t ? formatMoney(t.paidPaise ?? 0) : '—'} note={translate('all time')} />
      </div>
      {days.length > 0 && (
        <section className="card" style={{ padding: 12 }} aria-label={translate('What falls due, and when')}>
          <div style={{ fontWeight: 600 }}>{translate('What falls due, and when')}</div>
          <div className="muted" style={{ fontSize: 12 }}>{typeof s?.creditDays === 'number' && s.creditDays > 0
            ? translateWith('Credit days: {0}', s.creditDays) : translate('No credit days set - bills are due on the bill date.')}</div>
          <div className="row" style={{ gap: 10, flexWrap: 'wrap', margin: '8px 0' }}>
            {DUE_BUCKETS.map(([key, label]) => {
              const v = buckets[key] ?? 0;
              return <div key={key} data-testid={`bucket-${key}`}><div className="muted" style={{ fontSize: 12 }}>{translate(label)}</div>
                <b style={{ color: key === 'overdue' && v > 0 ? 'var(--danger)' : undefined }}>{formatMoney(v)}</b></div>;
            })}
          </div>
          {days.map((d) => (
            <div key={d.day} className="between" data-testid="due-day" style={{ gap: 8, padding: '4px 0', borderTop: '1px solid var(--border)' }}>
              <span>{isoDateText(d.day)} · <span style={{ color: d.daysFromToday < 0 ? 'var(--danger)' : undefined }}>{dueWhenText(d.daysFromToday)}</span> <span className="muted">{billsText(d.bills)}</span></span>
              <b>{formatMoney(d.totalPaise ?? 0)}</b>
            </div>
          ))}
        </section>
      )}
      <section className="card" style={{ padding: 12 }} aria-label={translate('Purchase history & payments')}>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Purchase history & payments')}</div>
        {s && (s.lines ?? []).length === 0 && <div className="muted">{translate('No bills are linked to this supplier yet. A bill written with them picked from the supplier book shows up here; one typed with only a name does not.')}</div>}
        {(s?.lines ?? []).map((l) => (
          <div key={l.id} className="between" style={{ gap: 8, padding: '4px 0', borderTop: '1px solid var(--border)' }}>
            <span>{entryName(l.kind)}{l.reference ? ` · ${l.reference}` : ''} <span className="muted">{l.date ? isoDateText(l.date) : ''}</span></span>
            <span className="num">{l.billedPaise ? formatMoney(l.billedPaise) : `− ${formatMoney(l.settledPaise ?? 0)}`} <span className="muted">{formatMoney(l.balancePaise ?? 0)}</span></span>
          </div>
        ))}
      </section>
      <section className="card" style={{ padding: 12 }} aria-label={translate('Open bills')}>
        <div style={{ fontWeight: 600, marginBottom: 6 }}>{translate('Open bills')}</div>
        {s && bills.length === 0 && <div className="muted">{translate('Nothing outstanding.')}</div>}
        {bills.map((b) => (
          <button key={b.id} type="button" className="between btn link" style={{ width: '100%' }} onClick={() => go({ name: 'purchaseBill', id: b.id })}>
            <span>{b.label} <span className="muted">{b.when}</span></span><b>{formatMoney(b.payablePaise)}</b>
          </button>
        ))}
      </section>
    </div>
  );
}
