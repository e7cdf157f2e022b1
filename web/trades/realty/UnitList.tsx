// The units: the summary card, the tabs by status, the search (sent 300 ms after the last key) and
// one row per unit.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { formatMoney } from '../../shell/format';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { ListTabs } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';
import { useSettledText } from '../tickets/TicketList';
import { getSummary, listUnits, type ListTab } from './api';
import { Figure, StatusPill } from './parts';
import { kindWord, unitName } from './realtyRules';

const TABS: readonly { value: ListTab; word: string }[] = [
  { value: 'all', word: markText('All') }, { value: 'AVAILABLE', word: markText('Available') },
  { value: 'BOOKED', word: markText('Booked') }, { value: 'POSSESSED', word: markText('Handed over') },
];

function SummaryCard() {
  const load = useLoad(() => getSummary(), []);
  const s = load.data;
  if (!s) return null;
  return (
    <div className="card tk-card" data-realty-summary>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(auto-fit, minmax(130px, 1fr))', gap: 12 }}>
        <Figure label={translate('Available')}>{s.available}</Figure>
        <Figure label={translate('Booked')}>{s.booked}</Figure>
        <Figure label={translate('Handed over')}>{s.possessed}</Figure>
        <Figure label={translate('Agreed value')}>{formatMoney(s.agreedPaise)}</Figure>
        <Figure label={translate('Billed so far')}>{formatMoney(s.billedPaise)}</Figure>
        <Figure label={translate('Still to bill')}>{formatMoney(s.toBillPaise)}</Figure>
        <Figure label={translateWith('Overdue ({0} stages)', s.overdueStages)}>
          <span className={s.overduePaise > 0 ? 'error' : undefined}>{formatMoney(s.overduePaise)}</span>
        </Figure>
      </div>
    </div>
  );
}

export function UnitList({ open }: { open: (r: Partial<Route>) => void }) {
  const [tab, setTab] = useState<ListTab>('all');
  const [search, setSearch] = useState('');
  const asked = useSettledText(search);
  const load = useLoad(() => listUnits(tab, asked), [tab, asked]);
  const rows = load.data;
  const heads = [translate('Unit'), translate('Kind'), translate('Buyer'), translate('Status'), translate('Agreed value'), translate('Billed so far')];
  return (
    <div className="tk-desk" data-realty>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{translate('Units')}</h2>
          <div className="muted" style={{ maxWidth: 720 }}>{translate('Your flats, houses, shops, offices and plots: who booked each, and how much is billed.')}</div>
        </div>
        <button type="button" className="btn primary" onClick={() => open({ mode: 'new' })}>{translate('+ New unit')}</button>
      </div>
      <OfflineNotice what={translate('Units')} />
      <SummaryCard />
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs options={TABS.map((t) => ({ value: t.value, label: translate(t.word) }))} value={tab} onChange={setTab} />
          <input type="search" aria-label={translate('Project, unit no. or buyer')} placeholder={translate('Project, unit no. or buyer')}
            value={search} style={{ flex: '0 1 320px', minWidth: 0 }} onChange={(e) => setSearch(e.target.value)} />
        </div>
        {load.slow && !rows && <SlowBanner />}
        {rows ? (rows.length === 0 ? (
          tab === 'all' && !asked.trim()
            ? <EmptyState glyph="🏢" title={translate('No units yet')}
              body={translate('Add each flat, shop or plot once: its project, unit number, carpet area and the amount in the agreement. Then book it for a buyer with a payment schedule by stage.')}
              example={translate('e.g. Sunrise Heights, A-101, 2 BHK, Rs 48 lakh')}
              cta={translate('+ New unit')} onCta={() => open({ mode: 'new' })} />
            : <div className="muted">{translate('No units here.')}</div>
        ) : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 12.5 }}>
              <thead>
                <tr>{heads.map((h, i) => <th key={h} style={{ textAlign: i >= 4 ? 'right' : 'left' }}>{h}</th>)}</tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.id} className="tk-row" tabIndex={0} data-unit={r.unitNo} onClick={() => open({ id: r.id })}
                    onKeyDown={(e) => { if (e.key === 'Enter') open({ id: r.id }); }}>
                    <td style={{ fontWeight: 600 }}>{unitName(r)}</td>
                    <td>{kindWord(r.kind)}</td>
                    <td>{r.buyerName ?? ''}</td>
                    <td><StatusPill status={r.status} /></td>
                    <td style={{ textAlign: 'right' }}>{formatMoney(r.agreementPaise)}</td>
                    <td style={{ textAlign: 'right' }}>{r.status === 'AVAILABLE' ? '' : formatMoney(r.billedPaise ?? 0)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )) : load.error ? <ErrorCard error={load.cause} onRetry={load.reload} /> : <SkeletonRows count={5} />}
      </div>
    </div>
  );
}
