// The customers screen: the shop's customers with what each owes and how they stand, the money
// figures, a search, standing and tag filters and the cloud's pages. The parties kept on this
// computer show while the cloud's page is on its way, and alone when offline.
import { useCallback, useEffect, useRef, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { listContacts } from '../../cloud/endpoints/contacts';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { subscribe, type LocalRow } from '../../cloud/localdb';
import { useLocalRows, useOnline } from '../../shell/state/hooks';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows } from '../../shell/state/Skeleton';
import { useLocalFirstList } from '../../shell/state/useLocalFirstList';
import { hasBox } from '../../auth/boxes';
import { tradeWord } from '../../trades/vocabulary';
import { Kpi, RefusedCard } from '../../items/list/listCards';
import { AddPartyForm } from '../PartyForms';
import { useAddPartyAsk } from '../addAsk';
import { PartyStatementCard } from '../PartyCards';
import { PartyPage } from '../page/PartyPage';
import { ContactConsent } from '../reminders/Reminders';
import { PartyGroups } from '../cards/PartyGroups';
import type { ContactType } from '../rules';
import {
  PARTY_PAGE_SIZE, STANDINGS, STANDING_LABELS, collectionNote, countNoun, initialsOf, pagerPages, partyPlaceText, partyServerId, totalNote,
  type CustomerSummary, type ListedParty, type Standing,
} from './partyList';
import { useCustomerMatches, useCustomerOrder } from './partyOrder';
import './partyList.css';

type Row = Record<string, unknown>;
type Go = (route: Record<string, unknown>) => void;
type CloudPage = { items?: ListedParty[]; total: number; totalPages: number };
const plural = (n: number) => (n === 1 ? '' : 's');

function useFigures(online: boolean) {
  const [summary, setSummary] = useState<CustomerSummary | null>(null);
  const [dashReceivable, setDashReceivable] = useState<number | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => subscribe((c) => { if (c.store === 'invoices' || c.store === 'payments') setTick((t) => t + 1); }), []);
  useEffect(() => {
    if (!online) { setSummary(null); setDashReceivable(null); return undefined; }
    let live = true;
    Promise.resolve().then(() => documentCalls.getBillingReportsCustomerSummary()).then((s) => { if (live) setSummary(s as CustomerSummary); }, () => undefined);
    Promise.resolve().then(() => documentCalls.getBillingReportsDashboard()).then((d) => {
      const r = (d as { receivablePaise?: unknown })?.receivablePaise;
      if (live && typeof r === 'number') setDashReceivable(r);
    }, () => undefined);
    return () => { live = false; };
  }, [online, tick]);
  return { summary, receivable: typeof summary?.receivablePaise === 'number' ? summary.receivablePaise : dashReceivable };
}


export function PartyList({ business, addParty, go, onSignedOut }: { business?: Row | null; addParty?: unknown; go?: Go; onSignedOut?: () => void; partyStart?: unknown }) {
  const trade = typeof business?.industryType === 'string' ? business.industryType : null;
  const word = (k: string) => translate(tradeWord(trade, k));
  const online = useOnline();
  const local = useLocalRows('contacts') as unknown as ListedParty[] | undefined;
  const [tab, setTab] = useState<'parties' | 'groups'>('parties');
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [standing, setStanding] = useState<Standing>('ALL');
  const [tag, setTag] = useState<string | null>(null);
  const [adding, setAdding] = useState<ContactType | null>(addParty === 'CUSTOMER' || addParty === 'VENDOR' || addParty === 'BOTH' ? addParty : null);
  const [openId, setOpenId] = useState<string | null>(null);
  // Asks made while the list is open open the form; those made before it opened came with the route.
  const addAsk = useAddPartyAsk();
  const asksSeen = useRef(addAsk.n);
  useEffect(() => {
    if (addAsk.n === asksSeen.current) return;
    asksSeen.current = addAsk.n;
    if (!addAsk.type) return;
    setOpenId(null);
    setTab('parties');
    setAdding(addAsk.type);
  }, [addAsk]);
  const [statement, setStatement] = useState<{ id: string; name: string } | null>(null);
  const [consent, setConsent] = useState<{ id: string; name: string } | null>(null);
  const [tick, setTick] = useState(0);
  const figures = useFigures(online);
  const canAdd = hasBox(business as { myBoxes?: unknown } | null, 'contacts.write');

  // Offline the kept customers stand alone, so more of them show than one cloud page.
  const order = useCustomerOrder();
  const matches = useCustomerMatches(order, local as unknown as LocalRow[] | undefined, search, tag, online ? PARTY_PAGE_SIZE : 100);
  const tags = order?.tags ?? [];
  const localAllowed = !online || (standing === 'ALL' && page === 1);
  const localFilter = useCallback((_rows: LocalRow[]) => matches.rows, [matches.rows]);
  const asking = online && tab === 'parties' && !openId;
  const list = useLocalFirstList<ListedParty, CloudPage>('contacts', async () => {
    if (!asking) return { total: 0, totalPages: 1 };
    const r = await listContacts({ search: search.trim() || undefined, page, standing: standing === 'ALL' ? undefined : standing, side: 'CUSTOMER', tag: tag ?? undefined });
    const items = itemsOf<ListedParty>(r);
    return { items, total: r.pagination?.total ?? items.length, totalPages: r.pagination?.totalPages ?? 1 };
  }, [search.trim(), page, standing, tag ?? '', tick, asking], onSignedOut, localFilter, localAllowed);
  const shownCloud = online && list.server.data?.items ? list.server.data as Required<CloudPage> : null;
  const readError = list.server.error != null ? list.server.cause ?? new Error(list.server.error) : null;
  // The kept customers' first page may be known before the whole store is read.
  const rows: ListedParty[] | undefined = list.items ?? (localAllowed ? matches.rows : undefined);
  const pages = shownCloud ? pagerPages(shownCloud.totalPages) : [];
  const setAnd = (fn: () => void) => { fn(); setPage(1); };
  const reloadAll = () => setTick((t) => t + 1);

  if (openId) {
    return <PartyPage id={openId} business={business} go={go} onSignedOut={onSignedOut} onBack={() => { setOpenId(null); reloadAll(); }} onChanged={reloadAll} />;
  }

  const s = figures.summary;
  return (
    <div className="page party-list" style={{ display: 'grid', gap: 12 }}>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div>
          <h1 style={{ margin: 0, fontSize: 22 }}>{word('customers')}</h1>
          <p className="muted" style={{ margin: 0 }}>{word('partyAbout')}</p>
        </div>
      </div>
      <div className="between" style={{ gap: 10, flexWrap: 'wrap' }}>
        <div role="tablist" aria-label={translate('Parties or groups')} className="row" style={{ gap: 6 }}>
          <button type="button" role="tab" aria-selected={tab === 'parties'} className={`btn${tab === 'parties' ? ' primary' : ''}`} onClick={() => setTab('parties')}>
            {tradeWord(trade, 'partyOne') === 'Customer' ? translate('Customers') : word('customers')}
          </button>
          <button type="button" role="tab" aria-selected={tab === 'groups'} className={`btn${tab === 'groups' ? ' primary' : ''}`} onClick={() => setTab('groups')}>{translate('Groups')}</button>
        </div>
        {canAdd && <button type="button" className="btn primary" onClick={() => setAdding((a) => (a ? null : 'CUSTOMER'))}>{adding ? translate('Close') : `+ ${word('partyAdd')}`}</button>}
      </div>
      {tab === 'groups' ? <PartyGroups onSignedOut={onSignedOut} /> : (
        <>
          {readError != null && !rows && <ErrorCard error={readError} onRetry={reloadAll} />}
          {readError != null && rows && <p className="error" role="alert">{readError instanceof Error ? readError.message : translate('That did not work')}</p>}
          {adding && (
            <AddPartyForm key={adding} business={business} initialType={adding}
              onAdded={(party) => { setAdding(null); setPage(1); reloadAll(); if (typeof party.id === 'string') setOpenId(party.id); }} />
          )}
          <RefusedCard rows={local as never} store="contacts" noun={translate('customer')} nameOf={(r: ListedParty) => r.displayName || translate('Unnamed customer')} />
          <div className="row" style={{ gap: 10, flexWrap: 'wrap' }}>
            <Kpi label={word('partyTotal')} value={shownCloud ? String(shownCloud.total) : '—'} note={totalNote(s)} />
            <Kpi label={translate('Total Receivables')} value={figures.receivable == null ? '—' : formatMoney(figures.receivable)}
              note={typeof s?.receivableCustomerCount === 'number' ? translateWith('across {0} customer{1}', s.receivableCustomerCount, plural(s.receivableCustomerCount)) : translate('owed to you')} />
            <Kpi label={translate('Overdue Balance')} value={typeof s?.overduePaise === 'number' ? formatMoney(s.overduePaise) : '—'} tone={(s?.overduePaise ?? 0) > 0 ? 'danger' : undefined}
              note={typeof s?.overdueCustomerCount === 'number' ? translateWith('{0} customer{1} past due', s.overdueCustomerCount, plural(s.overdueCustomerCount)) : translate('customers past due')} />
            <Kpi label={translate('Avg. Collection')} value={s?.avgCollectionDays != null ? `${s.avgCollectionDays}${translate(' days')}` : '—'} note={collectionNote(s)} />
          </div>
          <div className="card" style={{ padding: '14px 18px', borderRadius: 14 }}>
            <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }}>
              <input type="search" value={search} style={{ flex: 1, minWidth: 200 }} placeholder={word('partySearch')} aria-label={translate('Search customers')}
                onChange={(e) => setAnd(() => setSearch(e.target.value))} />
              {STANDINGS.map(([k, label]) => (
                <button key={k} type="button" aria-pressed={standing === k} className={`btn${standing === k ? ' primary' : ''}`} onClick={() => setAnd(() => setStanding(k))}>{translate(label)}</button>
              ))}
            </div>
            {tags.length > 0 && (
              <div className="row" role="group" aria-label={translate('Tags')} style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }}>
                {tags.map((t) => (
                  <button key={t} type="button" aria-pressed={tag === t} className={`btn${tag === t ? ' primary' : ''}`} onClick={() => setAnd(() => setTag(tag === t ? null : t))}>{t}</button>
                ))}
              </div>
            )}
            {rows === undefined ? <SkeletonRows count={6} /> : rows.length === 0 ? (search.trim() ? (
              <div className="empty" style={{ textAlign: 'center', padding: 24 }}>
                <div style={{ fontSize: 28 }}>⌕</div>
                <div style={{ fontWeight: 600 }}>{translate('No matches for that search')}</div>
                <p>{translateWith('No customer matches “{0}”. Check the spelling, or search by phone number or GSTIN.', search.trim())}</p>
                <button type="button" className="btn" onClick={() => setAnd(() => setSearch(''))}>{translate('Clear the search')}</button>
                <p className="hint">{[translate('Try a phone number'), translate('Try a GSTIN'), translate('Try part of a name')].join(' · ')}</p>
              </div>
            ) : (
              <div className="empty" style={{ textAlign: 'center', padding: 24 }}>
                <div style={{ fontSize: 28 }}>○</div>
                <div style={{ fontWeight: 600 }}>{word('partyNone')}</div>
                <p>{word('partyNoneBody')}</p>
                <p className="hint">{translate('e.g. Shree Ganesh Stores · 98250 11122 · Surat')}</p>
                <p className="hint">{[translate('Set a credit limit'), translate('Ageing builds itself'), translate('A GSTIN sets the tax side')].join(' · ')}</p>
              </div>
            )) : (
              <table className="table party-table" style={{ width: '100%' }}>
                <thead><tr><th>{word('partyOne')}</th><th>{translate('Contact')}</th><th className="num">{translate('Outstanding')}</th><th>{translate('Status')}</th><th aria-label="" /></tr></thead>
                <tbody>
                  {rows.map((r) => {
                    const cid = partyServerId(r);
                    const name = r.displayName || r.name || '';
                    const st = r.standing ? STANDING_LABELS[r.standing] : undefined;
                    return (
                      <tr key={r.id} tabIndex={0} title={translate('Open this customer: history, points, what they bought, edit')}
                        onClick={() => setOpenId(r.id)} onKeyDown={(e) => { if (e.key === 'Enter' && e.target === e.currentTarget) setOpenId(r.id); }}>
                        <td>
                          <span className="avatar party-avatar" aria-hidden="true">{initialsOf(name)}</span>
                          <span><strong>{name}</strong><br /><small className="muted">{r.gstin || translate('Unregistered')}</small></span>
                        </td>
                        <td>{r.phone || '—'}<br /><small className="muted">{partyPlaceText(r)}</small></td>
                        <td className={(r.outstandingPaise ?? 0) > 0 ? 'num party-owed' : 'num'}>{(r.outstandingPaise ?? 0) > 0 ? formatMoney(r.outstandingPaise!) : '—'}</td>
                        <td>{st ? <span className={`pill ${st.pill}`}>{translate(st.label)}</span> : '—'}</td>
                        <td className="party-actions">
                          <button type="button" className="btn link" disabled={!cid} title={translate('Whether this customer agreed to payment reminders, per channel')}
                            onClick={(e) => { e.stopPropagation(); if (cid) setConsent({ id: cid, name }); }}>{translate('Reminders')}</button>
                          <button type="button" aria-label={translateWith('Statement for {0}', name)} title={translate("Open this party's statement")}
                            aria-disabled={!cid || undefined} className={cid ? 'btn link' : 'btn link party-no-id'}
                            onClick={(e) => { e.stopPropagation(); if (cid) setStatement({ id: cid, name }); }}>›</button>
                        </td>
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            )}
            <div className="between" style={{ marginTop: 10, gap: 8, flexWrap: 'wrap' }}>
              <small className="muted">{shownCloud
                ? translateWith('Showing {0} of {1} customer{2}', shownCloud.items.length, shownCloud.total, plural(shownCloud.total))
                : matches.count === null ? '' : translateWith('{0} synced to this computer', countNoun(matches.count))}</small>
              {pages.length > 0 && (
                <nav className="row" aria-label={translate('Pages')} style={{ gap: 4 }}>
                  <button type="button" className="btn" disabled={page <= 1} onClick={() => setPage((n) => Math.max(1, n - 1))}>‹</button>
                  {pages.map((n) => <button key={n} type="button" aria-current={n === page ? 'page' : undefined} className={`btn${n === page ? ' primary' : ''}`} onClick={() => setPage(n)}>{n}</button>)}
                  <button type="button" className="btn" disabled={page >= (shownCloud?.totalPages ?? 1)} onClick={() => setPage((n) => n + 1)}>›</button>
                </nav>
              )}
            </div>
          </div>
          {statement && (
            <section className="card" aria-label={`${word('partyStatement')} · ${statement.name}`} style={{ padding: '14px 18px', borderRadius: 14 }}>
              <div className="between"><h3 style={{ margin: 0 }}>{`${word('partyStatement')} · ${statement.name}`}</h3>
                <button type="button" className="btn" onClick={() => setStatement(null)}>{translate('Close')}</button></div>
              <PartyStatementCard key={statement.id} cloudId={statement.id} online={online} supplier={false} storedOutstandingPaise={null} />
            </section>
          )}
          {consent && <ContactConsent contactId={consent.id} name={consent.name} onClose={() => setConsent(null)} />}
        </>
      )}
    </div>
  );
}
