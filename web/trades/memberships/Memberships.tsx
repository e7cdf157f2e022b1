// The membership desk: who is enrolled on which plan, what ends soon and what is still to pay. Its
// frame chooses by the route: the enrolment form, one enrolment, or a tab of the desk.
import { useEffect, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { markText, translate, translateWith } from '../../i18n/translate';
import { useLoad } from '../../shell/state/useLoad';
import { Loaded } from '../../shell/kit/Card';
import { EmptyState } from '../../shell/kit/EmptyState';
import { useTrade } from '../useTrade';
import { effectiveSections } from '../../shell/trade/menus';
import { membershipVocabulary } from '../vocabulary';
import { OfflineNotice } from '../desk/OfflineNotice';
import type { DeskCtx } from './deskContext';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { cleanScanText, matchScanned } from '../../assistant/scan/codeLookup';
import { deskTabs, enrolmentLine, memberSections, shopNameOf, validityText, cycleLabel, type Enrolment } from './rules';
import { StatusPill } from './parts';
import { EnrolmentForm } from './EnrolmentForm';
import { EnrolmentPage } from './EnrolmentPage';
import { PlansTab } from './Plans';
import { CollectionTab, FeesDueTab, RenewalsDueTab } from './DueTabs';


export function Memberships({ route, go, onSignedOut, business }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }) {
  const trade = useTrade();
  if (!trade.ready) return <div>{[0, 1, 2, 3].map((i) => <div key={i} className="skeleton" style={{ height: 36, marginBottom: 8 }} />)}</div>;
  const sections = memberSections(effectiveSections('services', trade.sections));
  if (sections.length === 0) {
    return <div className="notice">{translate('Memberships are for a gym, a coaching class or a cable TV / internet operator. Turn on that section in Business profile.')}</div>;
  }
  const ctx: DeskCtx = { go, onSignedOut, words: membershipVocabulary(sections), sections, shopName: shopNameOf(business) };
  if (route.mode === 'new') return <EnrolmentForm ctx={ctx} />;
  if (route.id) return <EnrolmentPage id={String(route.id)} ctx={ctx} />;
  const tabs = deskTabs(sections, ctx.words);
  const tab = tabs.some((t) => t.key === route.tab) ? String(route.tab) : 'list';
  const title = tab === 'plans' ? ctx.words.plans : tab === 'due' ? markText('Renewals due') : tab === 'fees' ? markText('Fees due') : tab === 'collection' ? markText('Collection by area')
    : tabs.find((t) => t.key === tab)?.label ?? ctx.words.list;
  return (
    <div className="memberships-desk">
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', marginBottom: 12 }}>
        <div style={{ minWidth: 0 }}>
          <h1 style={{ fontSize: 22, margin: 0 }}>{translate(title)}</h1>
          <div className="muted" style={{ fontSize: 12.5, marginTop: 4, maxWidth: 680 }}>
            {translate('Who is enrolled on which plan, what ends soon and what is still to pay. Every bill is made for you to check and issue.')}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => go({ name: 'memberships', mode: 'new' })}>{translate(ctx.words.enrol)}</button>
      </div>
      <OfflineNotice what={translate('Memberships')} />
      <div className="card" style={{ padding: '12px 14px', borderRadius: 14 }}>
        <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 12 }} role="tablist">
          {tabs.map((t) => (
            <button key={t.key} type="button" role="tab" aria-selected={tab === t.key} className={`btn${tab === t.key ? ' primary' : ''}`}
              onClick={() => go(t.key === 'list' ? { name: 'memberships' } : { name: 'memberships', tab: t.key })}>{translate(t.label)}</button>
          ))}
        </div>
        {tab === 'list' && <EnrolmentList ctx={ctx} />}
        {tab === 'plans' && <PlansTab ctx={ctx} />}
        {tab === 'due' && <RenewalsDueTab ctx={ctx} />}
        {tab === 'fees' && <FeesDueTab ctx={ctx} />}
        {tab === 'collection' && <CollectionTab ctx={ctx} />}
      </div>
    </div>
  );
}

const FILTERS = [
  { key: 'all', word: markText('All') }, { key: 'ACTIVE', word: markText('Active') }, { key: 'EXPIRED', word: markText('Expired') },
  { key: 'PAUSED', word: markText('Paused') }, { key: 'CANCELLED', word: markText('Cancelled') },
] as const;
interface ListReply { items: Enrolment[]; counts?: Record<string, number> }
interface ClassRow { id: string; name: string; isActive: boolean; students: number }

function EnrolmentList({ ctx }: { ctx: DeskCtx }) {
  const { go, onSignedOut, words } = ctx;
  const [status, setStatus] = useState('all');
  const [klass, setKlass] = useState('');
  const [typed, setTyped] = useState('');
  const [search, setSearch] = useState('');
  const [lookup, setLookup] = useState<string | null>(null);
  useEffect(() => { const t = setTimeout(() => setSearch(typed.trim()), 300); return () => clearTimeout(t); }, [typed]);
  const coaching = ctx.sections.includes('coaching');
  const classes = useLoad(async () => (coaching ? tradeCalls.listEnrolmentClasses<{ items: ClassRow[] }>({}) : { items: [] }), [coaching], onSignedOut);
  const load = useLoad(() => tradeCalls.listEnrolments<ListReply>({ page: 1, limit: 20, status: status === 'all' ? 'open' : status,
    search: search || undefined, classBatch: klass || undefined }), [status, search, klass], onSignedOut);
  const counts = load.data?.counts;
  const cardLookup = async () => {
    const t = cleanScanText(typed);
    if (!t) return;
    setLookup(null);
    try {
      const r = await tradeCalls.listEnrolments<ListReply>({ page: 1, limit: 20, status: 'open', search: t });
      const m = matchScanned(r.items ?? [], t, (e) => ['memberNo', 'accountNo', 'deviceSerial', 'accessCardNo'].map((k) => e.tradeFields?.[k] ?? ''));
      if (m.kind === 'found') go({ name: 'memberships', id: m.row.id });
      else setLookup(translateWith(m.kind === 'many' ? 'More than one card has the number {0}.' : 'No card has the number {0}.', t));
    } catch { setLookup(translateWith('No card has the number {0}.', t)); }
  };
  const named = (classes.data?.items ?? []).slice().sort((a, b) => a.name.localeCompare(b.name));
  return (
    <div>
      <div className="row" style={{ gap: 6, flexWrap: 'wrap', marginBottom: 10 }} role="tablist">
        {FILTERS.map((f) => (
          <button key={f.key} type="button" role="tab" aria-selected={status === f.key} className={`btn${status === f.key ? ' primary' : ''}`}
            onClick={() => setStatus(f.key)}>{translate(f.word)}{f.key !== 'all' && counts ? ` (${counts[f.key] ?? 0})` : ''}</button>
        ))}
      </div>
      <div className="row" style={{ gap: 10, flexWrap: 'wrap', alignItems: 'flex-end', marginBottom: 12 }}>
        {coaching && named.length > 0 && <label className="field">{translate('Class / batch')}
          <select value={klass} onChange={(e) => setKlass(e.target.value)}>
            <option value="">{translate('All classes')}</option>
            {named.map((c) => <option key={c.id} value={c.name}>{c.name}</option>)}
          </select></label>}
        <label className="field" style={{ flex: '1 1 260px' }}>{translate(words.search)}
          <input type="search" value={typed} placeholder={translate('Name, phone, member / account no. or student')}
            onChange={(e) => setTyped(e.target.value)} onKeyDown={(e) => { if (e.key === 'Enter') { e.preventDefault(); void cardLookup(); } }} /></label>
      </div>
      {lookup && <div className="notice" role="status" style={{ marginBottom: 10 }}>{lookup}</div>}
      <Loaded load={load}>{(reply) => {
        const rows = reply.items ?? [];
        if (!rows.length) {
          if (search || status !== 'all' || klass) return <div className="muted">{search ? translateWith('Nobody matches "{0}".', search) : translate('Nobody here.')}</div>;
          return <EmptyState glyph="🏋️" title={translate(words.empty)} body={translate(words.emptyBody)}
            example={translate('e.g. Monthly pack · ₹1,500 · valid 30 days')} cta={translate(words.enrol)} onCta={() => go({ name: 'memberships', mode: 'new' })} />;
        }
        return (
          <div style={{ overflowX: 'auto' }}>
            <table className="table">
              <thead><tr>{[words.one, markText('Plan'), markText('Valid till / next bill'), markText('Status')].map((h) => <th key={h}>{translate(h)}</th>)}</tr></thead>
              <tbody>{rows.map((e) => (
                <tr key={e.id} className="clickable" tabIndex={0} data-enrolment={e.id} onClick={() => go({ name: 'memberships', id: e.id })}
                  onKeyDown={(k) => { if (k.key === 'Enter') go({ name: 'memberships', id: e.id }); }}>
                  <td>{e.customerName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{enrolmentLine(e.tradeFields) || e.customerPhone || ''}</div></td>
                  <td>{e.planName ?? '—'}<div className="muted" style={{ fontSize: 11.5 }}>{cycleLabel(e.cycle)}</div></td>
                  <td>{validityText(e)}</td>
                  <td><StatusPill status={e.status} /></td>
                </tr>
              ))}</tbody>
            </table>
          </div>
        );
      }}</Loaded>
    </div>
  );
}
