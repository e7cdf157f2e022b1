// The project page's site work card; the measurement book is its first tab.
import { useState } from 'react';
import { markText, translate } from '../../i18n/translate';
import { MeasurementBook } from './MeasurementBook';
import { Section, Tabs, type ContractProject, type DeskProps } from './parts';

const TABS = [{ key: 'book', word: markText('Measurement book') }];

export function SiteWorkCard({ project, go, onSignedOut }: DeskProps & { project: ContractProject }) {
  const [tab, setTab] = useState('book');
  return (
    <Section title={translate('Site work')}>
      <Tabs tabs={TABS} value={tab} onPick={setTab} />
      {tab === 'book' && <MeasurementBook project={project} go={go} onSignedOut={onSignedOut} />}
    </Section>
  );
}
