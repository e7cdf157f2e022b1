// The storage lots: the summary card, the tabs, the search (sent 300 ms after the last key) and one
// row per lot.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { EmptyState } from '../../shell/kit/EmptyState';
import { ErrorCard } from '../../shell/state/ErrorCard';
import { SkeletonRows, SlowBanner } from '../../shell/state/Skeleton';
import { useLoad } from '../../shell/state/useLoad';
import { formatMoney } from '../../shell/format';
import { ListTabs } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';
import { useSettledText } from '../tickets/TicketList';
import { getSummary, listLots, type ListTab } from './api';
import { moneyOrBlank } from './parts';

const TABS: readonly { value: ListTab; word: string }[] = [
  { value: 'OPEN', word: markText('Open') }, { value: 'CLOSED', word: markText('Closed') }, { value: 'all', word: markText('All') },
];

function SummaryCard() {
  const s = useLoad(() => getSummary(), []).data;
  const figures: [string, string][] = s ? [
    [translate('Open lots'), String(s.openLots ?? 0)], [translate('Bags inside'), String(s.bagsInside ?? 0)],
    [translate('Loans out'), formatMoney(s.loanPaise ?? 0)], [translate('Interest due'), formatMoney(s.interestDuePaise ?? 0)],
    [translate('Rent not billed yet'), formatMoney(s.rentUnbilledPaise ?? 0)],
  ] : [];
  return (
    <div className="card tk-card" data-summary>
      {/* Five short figures: one row down to a narrow desk. */}
      <div className="tk-grid" style={{ gridTemplateColumns: 'repeat(auto-fit, minmax(140px, 1fr))' }}>
        {figures.map(([k, v]) => (
          <div key={k}><div className="muted" style={{ fontSize: 12.5 }}>{k}</div><div style={{ fontSize: 18, fontWeight: 600 }}>{v}</div></div>
        ))}
        {!s && <div className="muted">…</div>}
      </div>
    </div>
  );
}

export function LotList({ open }: { open: (r: Partial<Route>) => void }) {
  const [tab, setTab] = useState<ListTab>('OPEN');
  const [search, setSearch] = useState('');
  const asked = useSettledText(search);
  const load = useLoad(() => listLots(tab, asked), [tab, asked]);
  const rows = load.data;
  const newLot = () => open({ mode: 'new' });
  const heads = [translate('Lot'), translate('Depositor'), translate('Goods'), translate('Bags inside'), translate('Loan'), translate('Interest due'), translate('Rent to bill')];
  return (
    <div className="tk-desk" data-warehouse>
      <div className="between" style={{ gap: 12, flexWrap: 'wrap', alignItems: 'flex-start' }}>
        <div>
          <h2 style={{ margin: '0 0 4px' }}>{translate('Storage lots')}</h2>
          <div className="muted" style={{ maxWidth: 720 }}>{translate('Goods kept for depositors: bags in and out, rent per bag, and loans against the stock.')}</div>
        </div>
        <button type="button" className="btn primary" onClick={newLot}>{translate('+ New lot')}</button>
      </div>
      <OfflineNotice what={translate('Storage lots')} />
      <SummaryCard />
      <div className="card tk-card">
        <div className="between" style={{ gap: 10, flexWrap: 'wrap', marginBottom: 10 }}>
          <ListTabs options={TABS.map((t) => ({ value: t.value, label: translate(t.word) }))} value={tab} onChange={setTab} />
          <input type="search" aria-label={translate('Lot no., depositor, goods or chamber')} placeholder={translate('Lot no., depositor, goods or chamber')}
            value={search} style={{ flex: '0 1 320px', minWidth: 0 }} onChange={(e) => setSearch(e.target.value)} />
        </div>
        {load.slow && !rows && <SlowBanner />}
        {rows ? (rows.length === 0 ? (
          tab === 'OPEN' && !asked.trim()
            ? <EmptyState glyph="🏬" title={translate('No open lots')}
              body={translate('Open a lot when a depositor brings goods: write the bags, the rent per bag and, if you lend against the stock, the loan terms.')}
              example={translate('e.g. 400 bags of potatoes, rent Rs 90 a bag for the season')} cta={translate('+ New lot')} onCta={newLot} />
            : <div className="muted">{translate('No lots here.')}</div>
        ) : (
          <div className="tk-scroll">
            <table className="table" style={{ width: '100%', fontSize: 12.5 }} data-lots>
              <thead><tr>{heads.map((h, i) => <th key={h} style={{ textAlign: i > 2 ? 'right' : 'left' }}>{h}</th>)}</tr></thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={r.id} className="tk-row" tabIndex={0} onClick={() => open({ id: r.id })} onKeyDown={(e) => { if (e.key === 'Enter') open({ id: r.id }); }}>
                    <td style={{ fontWeight: 600 }}>{r.number}</td>
                    <td>{r.depositorName}</td>
                    <td>{[r.commodity, r.chamber].filter(Boolean).join(' · ')}</td>
                    <td style={{ textAlign: 'right' }}>{r.bagsBalance}</td>
                    <td style={{ textAlign: 'right' }}>{moneyOrBlank(r.principalPaise)}</td>
                    <td style={{ textAlign: 'right' }}>{moneyOrBlank(r.interestDuePaise)}</td>
                    <td style={{ textAlign: 'right' }}>{moneyOrBlank(r.rentSeasonEnd?.paise)}</td>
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
