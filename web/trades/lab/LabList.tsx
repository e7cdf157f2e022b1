// The lab samples: filters, search and one row per sample.
import { useState, type ReactNode } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import type { Route } from '../../shell/frame/route';
import { useLoad } from '../../shell/state/useLoad';
import { TicketList, useSettledText } from '../tickets/TicketList';
import { listSamples } from './api';
import { LAB_FILTERS, LAB_STATUS, type LabFilter, type LabSampleRow } from './labRules';

export function StatusPill({ status }: { status: string }) {
  const s = LAB_STATUS[status];
  return <span className={`pill ${s?.pill ?? 'neutral'}`}>{s ? translate(s.word) : status}</span>;
}

// Numbers and days stay on one line; names and tests wrap.
const Whole = ({ children }: { children: ReactNode }) => <span style={{ whiteSpace: 'nowrap' }}>{children}</span>;

export function LabList({ start, open }: { start: LabFilter; open: (r: Partial<Route>) => void }) {
  const [filter, setFilter] = useState<LabFilter>(start);
  const [search, setSearch] = useState('');
  const asked = useSettledText(search);
  const load = useLoad(() => listSamples(filter, asked), [filter, asked]);
  return (
    <TicketList<LabFilter, LabSampleRow>
      title={translate('Lab samples')} intro={translate('Take a sample, type the results, release the report and hand it over, then bill the patient.')}
      newLabel={translate('+ Take a sample')} onNew={() => open({ mode: 'new' })} offlineWhat={translate('Lab samples')}
      filters={LAB_FILTERS.map((f) => ({ value: f.value, label: translate(f.word) }))} filter={filter} onFilter={setFilter}
      searchLabel={translate('Search samples')} searchPlaceholder={translate('Sample no., patient, phone or doctor')} search={search} onSearch={setSearch}
      load={load} rowKey={(r) => r.id} onOpen={(r) => open({ id: r.id })}
      head={[translate('Sample no.'), translate('Date'), translate('Patient'), translate('Tests'), translate('Amount'), translate('Report'), translate('Status')]}
      cells={(r) => [
        <Whole key="n">{r.sampleNo}</Whole>, <Whole key="d">{r.collectedOn}</Whole>, r.patientName, r.tests.map((t) => t.name).join(', '),
        <Whole key="a">{formatMoney(r.subtotalPaise)}</Whole>,
        <Whole key="r">{r.reportNo ?? (r.reportDueOn && r.status === 'COLLECTED' ? translateWith('Due {0}', r.reportDueOn) : '')}</Whole>,
        <StatusPill key="s" status={r.status} />,
      ]}
      empty={{
        glyph: '🧪', title: translate('No samples to do'),
        body: translate('Take a sample and pick its tests from your test list: the price comes from the list.'),
        example: translate('e.g. haemoglobin and blood sugar for Asha Patel'),
      }}
      nothingHere={translate('No samples here.')} />
  );
}
