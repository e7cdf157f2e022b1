// The lab desk: the route picks the list of samples (on the reports to hand over with tab "ready"),
// the intake form or one sample's page.
import type { Route } from '../../shell/frame/route';
import { filterOf } from './labRules';
import { LabList } from './LabList';
import { LabIntake } from './LabIntake';
import { LabSamplePage } from './LabSamplePage';
import '../tickets/tickets.css';
import './lab.css';

export function Lab({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const open = (r: Partial<Route>) => go({ name: 'lab', ...r });
  if (route.mode === 'new') return <LabIntake open={open} />;
  if (route.id) return <LabSamplePage id={String(route.id)} open={open} go={go} />;
  return <LabList start={filterOf(route.tab)} open={open} />;
}
