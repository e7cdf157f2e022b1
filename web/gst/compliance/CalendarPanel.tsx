// The returns that fall due from today to 90 days ahead, with what is filed and what is late.
import { translate, translateWith } from '../../i18n/translate';
import { Loaded } from '../../shell/kit/Card';
import { useLoad } from '../../shell/state/useLoad';
import { getComplianceCalendar, type CalendarEntry } from './api';
import { dayText, formLabel } from './labels';
import { calendarRange } from './rules';
import type { TabProps } from './rules';

function When({ e }: { e: CalendarEntry }) {
  if (e.filed) return <span className="gc-entry-when filed">{translate('Filed')}</span>;
  if (e.overdue) return <span className="gc-entry-when gc-late">{translateWith('Overdue — was due {0}', dayText(e.dueDate))}</span>;
  return <span className="gc-entry-when">{translateWith('Due {0}', dayText(e.dueDate))}</span>;
}

export function CalendarPanel({ onSignedOut, now = Date.now }: Pick<TabProps, 'onSignedOut' | 'now'>) {
  const { from, to } = calendarRange(now());
  const load = useLoad(() => getComplianceCalendar(from, to), [from, to], onSignedOut);
  return (
    <section className="card gc-card" aria-label={translate('Due dates')}>
      <Loaded load={load}>
        {(entries) => entries.length === 0
          ? <p className="muted gc-note">{translate('No returns fall due in the next three months.')}</p>
          : (
            <ul className="gc-list">
              {entries.map((e) => (
                <li key={e.key} className="gc-entry" data-testid="gc-due">
                  <span className="gc-entry-what">{formLabel(e.form)} · {e.periodLabel}{e.optional ? ` ${translate('(optional)')}` : ''}</span>
                  <When e={e} />
                </li>
              ))}
            </ul>
          )}
      </Loaded>
      <p className="muted gc-foot">{translate('You get a reminder in Notifications 3 days before and on the day.')}</p>
    </section>
  );
}
