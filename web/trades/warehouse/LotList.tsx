// The storage lots: the summary card, the tabs, the search (sent 300 ms after the last key) and one
// row per lot.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { formatMoney } from '../../shell/format';
import { TicketList, useSettledText } from '../tickets/TicketList';
import { getSummary, listLots, type ListTab } from './api';
import type { LotRow } from './lotRules';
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
  const newLot = () => open({ mode: 'new' });
  return (
    <TicketList<ListTab, LotRow>
      title={translate('Storage lots')} intro={translate('Goods kept for depositors: bags in and out, rent per bag, and loans against the stock.')}
      newLabel={translate('+ New lot')} onNew={newLot} offlineWhat={translate('Storage lots')} summary={<SummaryCard />}
      filters={TABS.map((t) => ({ value: t.value, label: translate(t.word) }))} filter={tab} onFilter={setTab}
      searchLabel={translate('Lot no., depositor, goods or chamber')} searchPlaceholder={translate('Lot no., depositor, goods or chamber')} search={search} onSearch={setSearch}
      load={load} rightFrom={3} tableAttrs={{ 'data-lots': '' }} rowKey={(r) => r.id} onOpen={(r) => open({ id: r.id })}
      head={[translate('Lot'), translate('Depositor'), translate('Goods'), translate('Bags inside'), translate('Loan'), translate('Interest due'), translate('Rent to bill')]}
      cells={(r) => [<span key="n" style={{ fontWeight: 600 }}>{r.number}</span>, r.depositorName, [r.commodity, r.chamber].filter(Boolean).join(' · '),
        r.bagsBalance, moneyOrBlank(r.principalPaise), moneyOrBlank(r.interestDuePaise), moneyOrBlank(r.rentSeasonEnd?.paise)]}
      empty={{ glyph: '🏬', title: translate('No open lots'),
        body: translate('Open a lot when a depositor brings goods: write the bags, the rent per bag and, if you lend against the stock, the loan terms.'),
        example: translate('e.g. 400 bags of potatoes, rent Rs 90 a bag for the season'), cta: translate('+ New lot'), onCta: newLot }}
      nothingHere={translate('No lots here.')} />
  );
}
