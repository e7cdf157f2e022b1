// The suppliers screen: the shop's suppliers with what it owes each, from the parties kept on this
// computer first and the cloud's page when it comes, and each supplier's statement. Supplier records
// are parties; this screen adds their payables.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { hasBox } from '../../auth/boxes';
import { listContacts } from '../../cloud/endpoints/contacts';
import { documentCalls } from '../../cloud/endpoints/catalogueDocuments';
import { itemsOf } from '../../cloud/endpoints/request';
import { filterParties, partyTags } from '../../cloud/filters/parties';
import type { LocalRow } from '../../cloud/localdb';
import { Kpi } from '../../items/list/listCards';
import { initialsOf, pagerPages, partyPlaceText, type ListedParty } from '../../parties/list/partyList';
import { AddPartyForm } from '../../parties/PartyForms';
import { formatMoney } from '../../shell/format';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { SlowBanner } from '../../shell/state/Skeleton';
import { useLocalFirstList } from '../../shell/state/useLocalFirstList';
import { tradeWord } from '../../trades/vocabulary';
import { creditDaysLabel, payableFor, type PayableRow } from './payables';
import { SupplierStatementView } from './SupplierStatement';

export interface SuppliersProps { go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }

type Supplier = ListedParty & { isActive?: boolean | null; tags?: string[] | null; type?: string | null };
type CloudPage = { items?: Supplier[]; total: number; totalPages: number };
interface BillSummary { payablePaise?: number; overduePayablePaise?: number; dueSoonPayablePaise?: number; readyToPayCount?: number; billCount?: number; vendorCount?: number }

const s = (n: number) => (n === 1 ? '' : 's');

function usePayables(online: boolean, tick: number) {
  const [payables, setPayables] = useState<PayableRow[] | null>(null);
  const [summary, setSummary] = useState<BillSummary | null>(null);
  useEffect(() => {
    if (!online) return undefined;
    let live = true;
    documentCalls.listPurchasesSuppliersPayables().then((r) => { if (live) setPayables(itemsOf<PayableRow>(r)); }, () => undefined);
    documentCalls.listPurchasesBills<{ summary?: BillSummary }>({ page: 1, limit: 20 }).then((r) => { if (live) setSummary(r?.summary ?? null); }, () => undefined);
    return () => { live = false; };
  }, [online, tick]);
  return { payables, summary };
}

export function Suppliers({ go, onSignedOut, business }: SuppliersProps) {
  const online = useOnline();
  const trade = typeof business?.industryType === 'string' ? business.industryType : null;
  const local = useLocalRows('contacts') as unknown as Supplier[] | undefined;
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [tag, setTag] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [open, setOpen] = useState<Supplier | null>(null);
  const [tick, setTick] = useState(0);
  const { payables, summary } = usePayables(online, tick);
  const canAdd = hasBox(business as { myBoxes?: unknown } | null, 'contacts.write');
  const tags = partyTags(local, 'VENDOR') ?? [];
  // Only vendors proper: a party of both sides is on the customers' list too, but it is a supplier here.
  const localFilter = useCallback((rows: LocalRow[]) => filterParties(rows as unknown as Supplier[], search, 'VENDOR', tag)?.slice(0, 20), [search, tag]);
  const list = useLocalFirstList<Supplier, CloudPage>('contacts', async () => {
    if (!online) return { total: 0, totalPages: 1 };
    const r = await listContacts({ search: search.trim() || undefined, page, side: 'VENDOR', tag: tag ?? undefined });
    const items = itemsOf<Supplier>(r);
    return { items, total: r.pagination?.total ?? items.length, totalPages: r.pagination?.totalPages ?? 1 };
  }, [search.trim(), page, tag ?? '', tick, online], onSignedOut, localFilter, page === 1);
  const cloud = online && list.server.data?.items ? list.server.data as Required<CloudPage> : null;
  const rows = list.items;
  const readError = list.server.error;

  if (open) {
    return <SupplierStatementView supplier={open} business={business ?? null} go={go} onSignedOut={onSignedOut}
      onBack={() => { setOpen(null); setTick((t) => t + 1); }} />;
  }
  const total = cloud?.total ?? rows?.length ?? 0;
  return (
    <div className="page suppliers" style={{ display: 'grid', gap: 12 }}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{translate(tradeWord(trade, 'suppliers'))}</h1>
          <p className="muted" style={{ margin: 0 }}>{translate('Vendors you buy from. GSTIN and state drive the input-credit claim on every bill.')}</p>
        </div>
        {canAdd && <button type="button" className="btn primary" onClick={() => setAdding((a) => !a)}>{adding ? translate('Close') : translate('+ Add Supplier')}</button>}
      </div>
      {adding && (
        <AddPartyForm business={business ?? null} initialType="VENDOR" onCancel={() => setAdding(false)}
          onAdded={() => { setAdding(false); setPage(1); setTick((t) => t + 1); }} />
      )}
      <div className="row" style={{ gap: 10, flexWrap: 'wrap' }}>
        <Kpi label={translate('Total Suppliers')} value={String(total)} note={translate('on the books')} />
        <Kpi label={translate('Total Payable')} value={summary ? formatMoney(summary.payablePaise ?? 0) : '—'}
          note={summary ? translateWith('{0} bill{1} · {2} vendor{3}', summary.billCount ?? 0, s(summary.billCount ?? 0), summary.vendorCount ?? 0, s(summary.vendorCount ?? 0)) : translate('from the purchase ledger')} />
        <Kpi label={translate('Overdue Payable')} value={summary ? formatMoney(summary.overduePayablePaise ?? 0) : '—'} tone={(summary?.overduePayablePaise ?? 0) > 0 ? 'danger' : undefined}
          note={summary ? translateWith('{0} due soon', formatMoney(summary.dueSoonPayablePaise ?? 0)) : translate('past their due date')} />
        <Kpi label={translate('Ready to Pay')} value={summary ? String(summary.readyToPayCount ?? 0) : '—'} note={translate('bills cleared for payment')} />
      </div>
      <input type="search" aria-label={translate('Search suppliers')} placeholder={translate('Search suppliers or GSTIN…')} value={search}
        onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      {tags.length > 0 && (
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          {[null, ...tags].map((t) => (
            <button key={t ?? ''} type="button" className={`btn chip${tag === t ? ' on' : ''}`} aria-pressed={tag === t} onClick={() => { setTag(t); setPage(1); }}>
              {t ?? translate('All tags')}</button>
          ))}
        </div>
      )}
      {list.server.slow && <SlowBanner />}
      {readError !== null && rows && rows.length > 0 && <div className="error" role="alert">{readError}</div>}
      {readError !== null && (!rows || rows.length === 0) && <ErrorCard error={list.server.cause ?? new Error(readError)} onRetry={list.server.reload} />}
      {readError === null && rows && rows.length === 0 && (
        <EmptyState glyph="⌂" example={translate('e.g. Gupta Traders · 24AAACG1234A1Z5')} title={translate('No suppliers yet')} body={translate('No suppliers yet. Add one from the contact book.')} />
      )}
      {rows && rows.length > 0 && (
        <div className="card" style={{ overflow: 'hidden' }}>
          <table className="table" style={{ width: '100%' }}>
            <thead><tr><th>{translate('Supplier')}</th><th>{translate('Contact')}</th><th className="num">{translate('You Owe')}</th><th>{translate('Status')}</th></tr></thead>
            <tbody>
              {rows.map((r) => <SupplierRow key={String(r.serverId ?? r.id)} row={r} payables={payables} onOpen={() => setOpen(r)} />)}
            </tbody>
          </table>
        </div>
      )}
      {rows && rows.length > 0 && (
        <div className="row" style={{ gap: 8, alignItems: 'center', flexWrap: 'wrap' }}>
          <span className="muted" style={{ flex: 1 }}>{cloud
            ? translateWith('Showing {0} of {1} supplier{2}', rows.length, cloud.total, s(cloud.total))
            : translateWith('{0} supplier{1} synced to this computer', rows.length, s(rows.length))}</span>
          {cloud && pagerPages(cloud.totalPages).map((p) => (
            <button key={p} type="button" className={`btn${p === page ? ' on' : ''}`} aria-current={p === page ? 'page' : undefined} onClick={() => setPage(p)}>{p}</button>
          ))}
        </div>
      )}
    </div>
  );
}

function SupplierRow({ row, payables, onOpen }: { row: Supplier; payables: PayableRow[] | null; onOpen: () => void }) {
  const name = row.displayName ?? row.name ?? '';
  const owed = payables ? payableFor({ id: row.id, serverId: row.serverId, displayName: name }, payables) : null;
  const late = (owed?.row?.overduePaise ?? 0) > 0;
  return (
    <tr className="clickable" tabIndex={0} title={translate("Open this supplier's statement")} data-testid="supplier-row" onClick={onOpen}
      onKeyDown={(e) => { if (e.key === 'Enter') onOpen(); }}>
      <td>
        <div className="row" style={{ gap: 8, alignItems: 'center' }}>
          <span className="avatar" aria-hidden="true">{initialsOf(name)}</span>
          <div><div style={{ fontWeight: 600 }}>{name}</div><div className="muted" style={{ fontSize: 12 }}>{row.gstin || translate('Unregistered')}</div></div>
        </div>
      </td>
      <td><div>{row.phone || '—'}</div><div className="muted" style={{ fontSize: 12 }}>{partyPlaceText(row)}</div></td>
      <td className="num">
        {owed === null ? '—' : (
          <>
            <div style={{ fontWeight: 600, color: late ? 'var(--danger)' : undefined }}>{formatMoney(owed.row?.payablePaise ?? 0)}</div>
            <div className="muted" style={{ fontSize: 12 }}>{creditDaysLabel(owed.row?.paymentTermsDays)}{owed.byName ? ` · ${translate('matched by name')}` : ''}</div>
          </>
        )}
      </td>
      <td><span className={`pill ${row.isActive === false ? 'neutral' : 'success'}`}>{row.isActive === false ? translate('Archived') : translate('Active')}</span></td>
    </tr>
  );
}
