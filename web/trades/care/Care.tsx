// The care desk: the route picks the list of plans, the intake form or one plan's page.
import type { Route } from '../../shell/frame/route';
import { sectionOf } from './careRules';
import { CareList } from './CareList';
import { CareIntake } from './CareIntake';
import { CarePlanPage } from './CarePlanPage';
import '../tickets/tickets.css';

export function Care({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const section = sectionOf(route.section);
  const open = (r: Partial<Route>) => go({ name: 'care', section, ...r });
  if (route.mode === 'new') return <CareIntake section={section} open={open} />;
  if (route.id) return <CarePlanPage id={String(route.id)} section={section} open={open} go={go} />;
  return <CareList section={section} open={open} />;
}
