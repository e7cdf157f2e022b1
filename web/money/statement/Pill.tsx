// A status pill of the panel in one of the kit's tones.
import { translate } from '../../i18n/translate';
import type { Pill } from './reconcile';

export function StatePill({ pill }: { pill: Pill }) {
  return <span className={`pill ${pill.tone}`}>{translate(pill.label)}</span>;
}
