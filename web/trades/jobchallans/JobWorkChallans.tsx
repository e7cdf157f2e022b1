// The job-work challans desk: the challans (the list with the new-challan form, or one challan) and
// the ITC-04 data of a half-year.
import { translate } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';
import { ListTabs } from '../../billing/editor/layout';
import { ChallanList } from './ChallanList';
import { ChallanPage } from './ChallanPage';
import { Itc04View } from './Itc04View';
import '../tickets/tickets.css';

type Tab = 'challans' | 'itc04';

export function JobWorkChallans({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const open = (r: Partial<Route>) => go({ name: 'jobwork', ...r });
  const tab: Tab = route.tab === 'itc04' ? 'itc04' : 'challans';
  const id = route.id ? String(route.id) : null;
  const tabs = [{ value: 'challans' as const, label: translate('Challans') }, { value: 'itc04' as const, label: translate('ITC-04 data') }];
  return (
    <div className="tk-desk" data-jobchallans>
      <ListTabs options={tabs} value={tab} onChange={(t) => open(t === 'itc04' ? { tab: 'itc04' } : {})} />
      {tab === 'itc04' ? <Itc04View /> : id ? <ChallanPage key={id} id={id} open={open} /> : <ChallanList open={open} />}
    </div>
  );
}
