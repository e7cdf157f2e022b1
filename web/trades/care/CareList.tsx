// The care plans of a section: filters, search and one row per plan.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { TicketList, useSettledText } from '../tickets/TicketList';
import { listPlans, type PlanFilter } from './api';
import { CARE_WORDS, personOf, type CarePlanRow, type CareSection } from './careRules';

const FILTERS: readonly { value: PlanFilter; word: string }[] = [
  { value: 'open', word: markText('Open') }, { value: 'unbilled', word: markText('Not billed') },
  { value: 'closed', word: markText('Closed') }, { value: '', word: markText('All') },
];

export function CareList({ section, open }: { section: CareSection; open: (r: Partial<Route>) => void }) {
  const words = CARE_WORDS[section];
  const [filter, setFilter] = useState<PlanFilter>('open');
  const [search, setSearch] = useState('');
  const asked = useSettledText(search);
  const load = useLoad(() => listPlans(section, filter, asked), [section, filter, asked]);
  return (
    <TicketList<PlanFilter, CarePlanRow>
      title={translate(words.plans)} intro={translate(words.intro)} newLabel={translate('+ Start a plan')} onNew={() => open({ mode: 'new' })}
      offlineWhat={translate(words.plans)}
      filters={FILTERS.map((f) => ({ value: f.value, label: translate(f.word) }))} filter={filter} onFilter={setFilter}
      searchLabel={translate('Search plans')} searchPlaceholder={translate('Plan no., name, phone or problem')} search={search} onSearch={setSearch}
      load={load} rowKey={(r) => r.id} onOpen={(r) => open({ id: r.id })}
      head={[translate('Plan no.'), translate(words.patient), translate('Problem'), translate('Started'), translate('Done'), translate('Planned'), translate('Next'), translate('Not billed')]}
      cells={(r) => [r.number, personOf(r), r.diagnosis ?? '', r.startedOn, r.done, r.planned, r.nextVisitOn ?? '', r.unbilled > 0 ? r.unbilled : '']}
      empty={{
        glyph: '🩺', title: translate(words.empty),
        body: translate('Start a plan for a patient, pick the procedure and plan the visits: the price comes from your procedure list.'),
        example: translate('e.g. root canal, 3 visits a week apart'),
      }}
      nothingHere={translate('No plans here.')} />
  );
}
