// All Invoices: the bills still waiting on this computer first, then the cloud's page of the chosen
// tab and filters (the kept bills at once and offline), with counts per tab, a CSV of the shown
// rows and one PDF of picked bills.
import { lazy, Suspense, useCallback, useMemo, useRef, useState } from 'react';
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { listInvoices, invoiceStatusCounts } from '../../cloud/endpoints/invoices';
import { listTeamMembers } from '../../cloud/endpoints/businesses';
import { filterInvoices } from '../../cloud/filters/listFilters';
import { retryLocal, type LocalRow } from '../../cloud/localdb';
import { run as runSync } from '../../cloud/sync/run';
import { useContactMap, useLocalRows, useStoreVersion } from '../../shell/state/hooks';
import { useLoad } from '../../shell/state/useLoad';
import { useLocalFirstList } from '../../shell/state/useLocalFirstList';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { dateText, formatMoney } from '../../shell/format';
import { saveTextFile } from '../../shell/kit/csv';
import { partyNameShown } from '../../parties/walkIn';
import { translate, translateWith } from '../../i18n/translate';
import { billsSettledOffline, invoicePill, offlineNumberText, offlinePill, type DocPill } from '../offlineBill';
import { downloadBulkPdf, getBulkPdf, startBulkPdf } from '../../print/delivery';
import { AiButton } from '../../assistant/consent';
import { docFeatureOn } from '../../shell/trade/docFeature';
import { InvoiceMenu } from './InvoiceMenu';
import { InvoiceHeadlines } from './headlines';
import { PageButton } from './PageButton';
import {
  INVOICE_TABS, PICK_MAX, cursorKey, exportInvoicesCsv, invoicesCsvName, gstinOf, pageButtons, partyNameOf, pickAll, togglePick, waitForBulkPdf,
  MANDI, IMPORTED, type Filters, type ListedBill,
} from './invoiceListRules';

// The receipt of a waiting bill is opened on demand, so its code loads only then.
const OfflineReceipt = lazy(() => import('../../print/OfflineReceipt').then((m) => ({ default: m.OfflineReceipt })));

type TeamMember = { userId: string; name?: string | null; phone?: string | null; email?: string | null; role?: string | null };
type Reply = { items?: ListedBill[]; pagination?: { total?: number; totalPages?: number; nextCursor?: string | null } };
const PAGE_ROWS = 20;
const GRID = '1.5fr 1.9fr 1fr 1.1fr 1fr 210px';
const waitingSync = (r: LocalRow) => r._sync === 'pending' || r._sync === 'error';

export { PageButton };


function Pill({ pill }: { pill: DocPill | null }) {
  if (!pill) return <span className="pill neutral" aria-hidden="true" style={{ minWidth: 50, opacity: 0.4 }}>&nbsp;</span>;
  return <span className={`pill ${pill.tone}`}>{pill.label}</span>;
}

const contactField = (c: unknown, k: 'phone' | 'email') => {
  const v = (c as Record<string, unknown> | undefined)?.[k];
  return typeof v === 'string' && v ? v : null;
};

const initials = (name: string) => name.trim().split(/\s+/).slice(0, 2).map((w) => w[0]?.toUpperCase() ?? '').join('') || '·';

export function InvoiceList({ go, business, onSignedOut }: { go: (r: Route) => void; business?: DeskBusiness | null; onSignedOut: () => void }) {
  const [view, setView] = useState('all');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [filtersOpen, setFiltersOpen] = useState(false);
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [salesperson, setSalesperson] = useState('');
  const [picking, setPicking] = useState(false);
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const [bulkMessage, setBulkMessage] = useState<string | null>(null);
  const [bulkBusy, setBulkBusy] = useState(false);
  const [openReceipt, setOpenReceipt] = useState<string | null>(null);
  const cursors = useRef(new Map<string, string>());

  const filters: Filters = { view, search, from, to, salesperson };
  const back = (fn: () => void) => { fn(); setPage(1); };
  const contacts = useContactMap(onSignedOut).data;
  const invoicesKept = useLocalRows('invoices');
  const payments = useLocalRows('payments');
  const queued = useMemo(() => billsSettledOffline(payments, invoicesKept) ?? new Set<string>(), [payments, invoicesKept]);
  const waiting = useMemo(() => (invoicesKept ?? []).filter(waitingSync), [invoicesKept]);

  const keptMatches = useMemo(() => (invoicesKept ? (filterInvoices(invoicesKept.filter((r) => r._sync === 'synced'
    && (!salesperson || r.salespersonUserId === salesperson)) as ListedBill[], search.trim()) ?? []) as unknown as ListedBill[] : []), [invoicesKept, search, salesperson]);
  // Only one page of the kept bills is drawn, as the cloud's page would be: drawing all of a big
  // shop's kept bills is what kept the first rows waiting.
  const keptSynced = useCallback(() => keptMatches.slice((page - 1) * PAGE_ROWS, page * PAGE_ROWS), [keptMatches, page]);
  const keptPages = Math.max(1, Math.ceil(keptMatches.length / PAGE_ROWS));
  const showLocalFirst = page === 1 && view === 'all' && !from && !to;
  const fetchPage = async (): Promise<Reply> => {
    const cursor = page > 1 ? cursors.current.get(cursorKey(filters, page)) : undefined;
    const reply = await listInvoices({ view, search: search.trim() || undefined, from: from || undefined, to: to || undefined, page, cursor,
      salespersonUserId: salesperson || undefined }) as Reply;
    const next = reply.pagination?.nextCursor;
    if (next) cursors.current.set(cursorKey(filters, page + 1), next);
    return reply;
  };
  const list = useLocalFirstList<ListedBill, Reply>('invoices', fetchPage, [view, search.trim(), from, to, salesperson, page], onSignedOut,
    keptSynced, showLocalFirst);
  const challans = docFeatureOn(business?.industryType as string | null, business?.sections as string[] | null, 'challan');
  const debitNotes = docFeatureOn(business?.industryType as string | null, business?.sections as string[] | null, 'debitNote');
  const moneyVersion = useStoreVersion('invoices', 'payments');
  const counts = useLoad(() => (list.online ? invoiceStatusCounts({ search: search.trim() || undefined, from: from || undefined, to: to || undefined })
    : Promise.resolve(null)) as Promise<Record<string, number> | null>, [list.online, search.trim(), from, to, moneyVersion], onSignedOut);

  // A bill cancelled from the list is a write: the list and the figures over it are asked again.
  const [written, setWritten] = useState(0);
  const reloadList = list.server.reload;
  const afterWrite = useCallback(() => { reloadList(); setWritten((n) => n + 1); }, [reloadList]);

  const team = useLoad(() => (list.online ? listTeamMembers() : Promise.resolve(null)) as Promise<TeamMember[] | null>, [list.online], onSignedOut);
  const members = Array.isArray(team.data) ? team.data : [];
  const rows = list.items ?? [];
  const reply = list.online ? list.server.data : null;
  const total = reply?.pagination?.total ?? null;
  const totalPages = reply?.pagination?.totalPages ?? (list.online ? 1 : keptPages);
  const pillOf = (b: ListedBill) => invoicePill(b as unknown as LocalRow, { queued, amount: false });
  const tradeName = String(business?.tradeName ?? business?.legalName ?? '');
  const nothingShown = rows.length === 0 && waiting.length === 0;

  const exportCsv = async () => {
    const text = exportInvoicesCsv(rows, contacts, (b) => pillOf(b)?.label ?? null);
    if (!text) return;
    try { await saveTextFile(invoicesCsvName(), text, 'text/csv;charset=utf-8'); }
    catch (e) { setBulkMessage(e instanceof Error ? e.message : translate('That did not work')); }
  };
  const onePdf = async () => {
    setBulkBusy(true);
    setBulkMessage(translate('Making one PDF…'));
    try {
      const { jobId } = await startBulkPdf('INVOICE', [...picked], 'A4');
      const out = await waitForBulkPdf(jobId, getBulkPdf, (ms) => new Promise((r) => setTimeout(r, ms)),
        (done, all) => setBulkMessage(translateWith('Making one PDF… {0} of {1}', done, all)));
      if (out.kind === 'failed') setBulkMessage(out.message);
      else if (out.kind === 'still') setBulkMessage(translate('Still working — try again in a minute.'));
      else {
        const blob = await downloadBulkPdf(out.jobId);
        const { saveFile } = await import('../../cloud/desktop');
        await saveFile(blob, out.fileName);
        setPicking(false); setPicked(new Set()); setBulkMessage(null);
      }
    } catch (e) {
      setBulkMessage(e instanceof Error && e.message ? e.message : translate('That did not work'));
    } finally { setBulkBusy(false); }
  };
  const openRow = (b: ListedBill) => {
    if (picking) { setPicked((p) => togglePick(p, b)); return; }
    go({ name: 'invoice', id: String(b.serverId ?? b.id) });
  };

  return (
    <div className="page invoice-list">
      <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 12 }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{translate('All Invoices')}</h1>
          <div className="muted" style={{ fontSize: 13 }}>{tradeName
            ? translateWith('Manage every sales invoice, payment status & collection for {0}.', tradeName)
            : translate('Manage every sales invoice, payment status & collection.')}</div>
        </div>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap' }}>
          <AiButton onGo={() => go({ name: 'voice' })}>{translate('Voice Invoice')}</AiButton>
          <button type="button" className="btn" onClick={() => { setPicking((p) => !p); setPicked(new Set()); setBulkMessage(null); }}>
            {picking ? translate('Cancel') : translate('Pick bills')}</button>
          <button type="button" className="btn primary" onClick={() => go({ name: 'newInvoice' })}>{translate('+ New Invoice')}</button>
        </div>
      </div>

      {picking && (
        <div className="card between" role="status" style={{ padding: '10px 16px', borderRadius: 12, marginBottom: 12, gap: 8, flexWrap: 'wrap' }}>
          <span>{bulkMessage ?? translateWith('{0} picked · up to {1}', picked.size, PICK_MAX)}</span>
          <span className="row" style={{ gap: 6 }}>
            <button type="button" className="btn" onClick={() => setPicked(pickAll(rows))}>{translate('All')}</button>
            <button type="button" className="btn primary" disabled={picked.size === 0 || bulkBusy} onClick={() => void onePdf()}>{translate('Download one PDF')}</button>
          </span>
        </div>
      )}
      {!picking && bulkMessage && <div className="error" role="alert" style={{ marginBottom: 10 }}>{bulkMessage}</div>}
      {list.server.slow && <SlowBanner />}
      {list.server.error && (rows.length === 0 && waiting.length === 0
        ? <ErrorCard error={list.server.cause ?? list.server.error} onRetry={list.server.reload} />
        : <div className="error" role="alert" style={{ marginBottom: 10 }}>{list.server.error}</div>)}
      <InvoiceHeadlines online={list.online} onSignedOut={onSignedOut} written={written} />

      <div className="card" style={{ borderRadius: 14, overflow: 'hidden' }}>
        <div className="between" style={{ padding: '12px 16px', gap: 8, flexWrap: 'wrap', borderBottom: '1px solid var(--divider)' }}>
          <div role="tablist" aria-label={translate('Invoice status')} className="row" style={{ gap: 4, flexWrap: 'wrap' }}>
            {INVOICE_TABS.map((t) => {
              const n = counts.data?.[t.view];
              return (
                <button key={t.view} type="button" role="tab" aria-selected={view === t.view} className={`btn${view === t.view ? ' primary' : ''}`}
                  onClick={() => back(() => setView(t.view))}>
                  {translate(t.label)}{typeof n === 'number' ? <span className={view === t.view ? undefined : 'muted'} style={{ marginLeft: 6, fontSize: 12, opacity: view === t.view ? 0.85 : undefined }}>{n}</span> : null}
                </button>
              );
            })}
          </div>
          <div className="row" style={{ gap: 6 }}>
            <input className="input" type="search" value={search} aria-label={translate('Search invoices…')} placeholder={translate('Search invoices…')}
              onChange={(e) => back(() => setSearch(e.target.value))} style={{ minWidth: 200 }} />
            <button type="button" className="btn" aria-expanded={filtersOpen} onClick={() => setFiltersOpen((o) => !o)}>
              {translate('Filters')}{(from || to) ? ' •' : ''}</button>
            <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void exportCsv()}>{translate('Export')}</button>
          </div>
        </div>
        {filtersOpen && (
          <div className="row" style={{ gap: 10, padding: '10px 16px', flexWrap: 'wrap', borderBottom: '1px solid var(--divider)' }}>
            <label className="row" style={{ gap: 6 }}>{translate('From')}
              <input className="input" type="date" value={from} onChange={(e) => back(() => setFrom(e.target.value))} /></label>
            <label className="row" style={{ gap: 6 }}>{translate('To')}
              <input className="input" type="date" value={to} onChange={(e) => back(() => setTo(e.target.value))} /></label>
            {(from || to) && <button type="button" className="btn link" onClick={() => back(() => { setFrom(''); setTo(''); })}>{translate('Clear dates')}</button>}
            {members.length > 1 && (
              <label className="row" style={{ gap: 6 }}>{translate('Salesperson')}
                <select className="input" value={salesperson} onChange={(e) => back(() => setSalesperson(e.target.value))}>
                  <option value="">{translate('Everyone')}</option>
                  {members.map((m) => <option key={m.userId} value={m.userId}>{m.name || m.phone || m.email || m.role || m.userId}</option>)}
                </select></label>
            )}
          </div>
        )}

        <div role="table" aria-label={translate('All Invoices')}>
          <div role="row" className="muted" style={{ display: 'grid', gridTemplateColumns: GRID, gap: 10, padding: '8px 16px', fontSize: 12, fontWeight: 600 }}>
            <span role="columnheader">{translate('Invoice')}</span>
            <span role="columnheader">{translate('Customer')}</span>
            <span role="columnheader" style={{ textAlign: 'right' }}>{translate('Amount')}</span>
            <span role="columnheader">{translate('Due Date')}</span>
            <span role="columnheader" style={{ textAlign: 'center' }}>{translate('Status')}</span>
            <span role="columnheader" />
          </div>

          {waiting.map((b) => {
            const contact = contacts?.get(String(b.contactLocalId ?? ''));
            const name = contacts ? partyNameShown(String(contact?.displayName ?? translate('Customer'))) : '—';
            const refused = b._sync === 'error';
            const pill = offlinePill(b) ?? invoicePill(b, { queued }) ?? { label: translate('Draft'), tone: 'neutral' as const };
            const open = openReceipt === b.id;
            return (
              <div key={`local-${b.id}`} className="invoice-row local-bill" data-testid="local-bill">
                <div role="row" style={{ display: 'grid', gridTemplateColumns: GRID, gap: 10, padding: '11px 16px', borderTop: '1px solid var(--divider)', alignItems: 'center' }}>
                  <span role="cell"><b>{offlineNumberText(b)}</b><div className="muted" style={{ fontSize: 11.5 }}>{dateText(b.invoiceDate as string | null)}</div></span>
                  <span role="cell">{name}<div className="muted" style={{ fontSize: 11.5 }}>{refused ? translate(String(b._error ?? ''))
                    : (b.offline as { number?: string } | null)?.number ? translate('Numbered on this computer — sends when the connection returns')
                      : translate('Saved on this computer — not sent yet')}</div></span>
                  <span role="cell" style={{ textAlign: 'right' }}>{formatMoney(Number(b.totalPaise ?? 0))}{translate(' est.')}</span>
                  <span role="cell">—</span>
                  <span role="cell" style={{ textAlign: 'center' }}><Pill pill={pill} /></span>
                  <span role="cell" className="row" style={{ gap: 4, justifyContent: 'flex-end' }}>
                    {refused && <button type="button" className="btn" onClick={() => { void retryLocal('invoices', b.id).then(() => runSync()).catch(() => undefined); }}>{translate('Try again')}</button>}
                    <button type="button" className="btn" onClick={() => setOpenReceipt(open ? null : b.id)}>{open ? translate('Close') : translate('Open')}</button>
                  </span>
                </div>
                {open && <div style={{ padding: '0 16px 12px' }}><Suspense fallback={<SkeletonRows count={2} />}><OfflineReceipt business={business as never} bill={b as never} onClose={() => setOpenReceipt(null)} /></Suspense></div>}
              </div>
            );
          })}

          {rows.map((b) => {
            const name = partyNameShown(partyNameOf(b, contacts));
            const contact = b.contactId ? contacts?.get(b.contactId) : undefined;
            const gstin = gstinOf(b, contacts) || (contact ? translate('Unregistered') : '—');
            const isPicked = picked.has(b.id);
            return (
              <div key={b.id} role="row" className="invoice-row" data-testid="invoice-row" tabIndex={0}
                onClick={() => openRow(b)} onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) openRow(b); }}
                style={{ display: 'grid', gridTemplateColumns: GRID, gap: 10, padding: '11px 16px', borderTop: '1px solid var(--divider)', alignItems: 'center', cursor: 'pointer',
                  background: isPicked ? 'color-mix(in srgb, var(--vq-accent) 10%, transparent)' : undefined }}>
                <span role="cell"><b>{b.invoiceNumber || translate('— draft —')}</b>
                  {b.origin === IMPORTED && <span className="pill neutral" style={{ marginLeft: 6 }}>{translate('Old app')}</span>}
                  <div className="muted" style={{ fontSize: 11.5 }}>{dateText(b.invoiceDate as string | null)}</div></span>
                <span role="cell" className="row" style={{ gap: 8, minWidth: 0 }}>
                  <span aria-hidden="true" style={{ width: 28, height: 28, borderRadius: '50%', flex: 'none', display: 'grid', placeItems: 'center', fontSize: 11, fontWeight: 700,
                    background: 'color-mix(in srgb, var(--vq-accent) 14%, transparent)', color: 'var(--vq-accent)' }}>{name ? initials(name) : '·'}</span>
                  <span style={{ minWidth: 0 }}><span>{name || '—'}</span>
                    <div className="muted" style={{ fontSize: 11, fontFamily: 'ui-monospace, monospace' }}>{gstin}</div></span>
                </span>
                <span role="cell" style={{ textAlign: 'right', fontWeight: 600 }}>{formatMoney(b.totalPaise ?? 0)}</span>
                <span role="cell">{dateText(b.dueDate)}</span>
                <span role="cell" style={{ textAlign: 'center' }}><Pill pill={pillOf(b)} /></span>
                <span role="cell" className="row" style={{ gap: 4, justifyContent: 'flex-end' }} onClick={(e) => e.stopPropagation()}>
                  <InvoiceMenu invoice={b} go={go} reload={afterWrite} restaurant={business?.industryType === 'restaurant'} challans={challans} debitNotes={debitNotes} customerName={name}
                    share={{ phone: contactField(contact, 'phone'), email: contactField(contact, 'email'),
                      onEdit: b.status === 'DRAFT' && b.origin !== MANDI ? () => go({ name: 'newInvoice', editId: String(b.serverId ?? b.id) }) : undefined }} />
                </span>
              </div>
            );
          })}

          {list.busy && waiting.length === 0 && <SkeletonRows count={6} />}
          {!list.busy && nothingShown && (
            <div className="empty" style={{ padding: '28px 16px', textAlign: 'center' }}>
              {search.trim() ? (
                <>
                  <div style={{ fontWeight: 600 }}>{translate('No matches for that search')}</div>
                  <div className="muted">{translateWith('Nothing in your invoices matches “{0}”. Check the spelling, or search by amount or invoice number.', search.trim())}</div>
                  <button type="button" className="btn" style={{ marginTop: 8 }} onClick={() => back(() => setSearch(''))}>{translate('Clear the search')}</button>
                  <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{[translate('Try an amount'), translate('Try a phone number'), translate('Try INV-')].join(' · ')}</div>
                </>
              ) : (
                <>
                  <div style={{ fontWeight: 600 }}>{translate('No invoices yet')}</div>
                  <div className="muted">{translate('Every invoice you raise lands here with its status, so you always know what is paid, pending or overdue.')}</div>
                  <button type="button" className="btn primary" style={{ marginTop: 8 }} onClick={() => go({ name: 'newInvoice' })}>{translate('Create invoice')}</button>
                  <div className="muted" style={{ fontSize: 12, marginTop: 8 }}>{[translate('Voice invoicing is fastest'), translate('Numbering is per device')].join(' · ')}</div>
                </>
              )}
            </div>
          )}
        </div>

        <div className="between" style={{ padding: '10px 16px', gap: 8, flexWrap: 'wrap', borderTop: '1px solid var(--divider)' }}>
          <span className="muted" data-testid="invoice-footer">
            {total !== null ? translateWith('Showing {0} of {1} invoice{2}', rows.length, total, total === 1 ? '' : 's')
              : translateWith('{0} invoice{1} on this computer', keptMatches.length + waiting.length, keptMatches.length + waiting.length === 1 ? '' : 's')}
          </span>
          {(total !== null || !list.online) && totalPages > 1 && (
            <span className="row" style={{ gap: 4 }}>
              <PageButton label="‹" disabled={page <= 1} onClick={() => setPage((p) => p - 1)} />
              {pageButtons(totalPages).map((n) => <PageButton key={n} label={String(n)} active={n === page} onClick={() => setPage(n)} />)}
              <PageButton label="›" disabled={page >= totalPages} onClick={() => setPage((p) => p + 1)} />
            </span>
          )}
        </div>
      </div>
    </div>
  );
}
