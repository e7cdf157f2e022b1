// The units: the summary card, the tabs by status, the search (sent 300 ms after the last key) and
// one row per unit.
import { useState } from 'react';
import { markText, translate, translateWith } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { formatMoney } from '../../shell/format';
import { useLoad } from '../../shell/state/useLoad';
import { TicketList, useSettledText } from '../tickets/TicketList';
import { getSummary, listUnits, type ListTab } from './api';
import { Figure, StatusPill } from './parts';
import { kindWord, unitName, type UnitRow } from './realtyRules';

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
  const newUnit = () => open({ mode: 'new' });
  return (
    <TicketList<ListTab, UnitRow>
      title={translate('Units')} intro={translate('Your flats, houses, shops, offices and plots: who booked each, and how much is billed.')}
      newLabel={translate('+ New unit')} onNew={newUnit} offlineWhat={translate('Units')} summary={<SummaryCard />}
      filters={TABS.map((t) => ({ value: t.value, label: translate(t.word) }))} filter={tab} onFilter={setTab}
      searchLabel={translate('Project, unit no. or buyer')} searchPlaceholder={translate('Project, unit no. or buyer')} search={search} onSearch={setSearch}
      load={load} rightFrom={4} rowKey={(r) => r.id} onOpen={(r) => open({ id: r.id })} rowAttrs={(r) => ({ 'data-unit': r.unitNo })}
      head={[translate('Unit'), translate('Kind'), translate('Buyer'), translate('Status'), translate('Agreed value'), translate('Billed so far')]}
      cells={(r) => [<span key="n" style={{ fontWeight: 600 }}>{unitName(r)}</span>, kindWord(r.kind), r.buyerName ?? '', <StatusPill key="s" status={r.status} />,
        formatMoney(r.agreementPaise), r.status === 'AVAILABLE' ? '' : formatMoney(r.billedPaise ?? 0)]}
      empty={{ glyph: '🏢', title: translate('No units yet'),
        body: translate('Add each flat, shop or plot once: its project, unit number, carpet area and the amount in the agreement. Then book it for a buyer with a payment schedule by stage.'),
        example: translate('e.g. Sunrise Heights, A-101, 2 BHK, Rs 48 lakh'), cta: translate('+ New unit'), onCta: newUnit }}
      nothingHere={translate('No units here.')} />
  );
}
