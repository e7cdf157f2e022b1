// The project page's site work card: the measurement book, variation orders and price escalation.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { MeasurementBook } from './MeasurementBook';
import { VariationOrders } from './VariationOrders';
import { EscalationTab } from './EscalationTab';
import { Section, Tabs, type ContractProject, type DeskProps } from './parts';

const TABS = [{ key: 'book', word: markText('Measurement book') }, { key: 'variations', word: markText('Variation orders') }, { key: 'escalation', word: markText('Price escalation') }];

export function SiteWorkCard({ project, go, onSignedOut, onChanged }: DeskProps & { project: ContractProject; onChanged: () => void }) {
  const [tab, setTab] = useState('book');
  return (
    <Section title={translate('Site work')}>
      <Tabs tabs={TABS} value={tab} onPick={setTab} />
      {tab === 'book' && <MeasurementBook project={project} go={go} onSignedOut={onSignedOut} />}
      {tab === 'variations' && <VariationOrders project={project} onChanged={onChanged} onSignedOut={onSignedOut} />}
      {tab === 'escalation' && <EscalationTab project={project} onChanged={onChanged} />}
    </Section>
  );
}
