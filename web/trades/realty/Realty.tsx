// The realty desk: the route picks the units list, the unit form (new or a unit's) or one unit.
import type { Route } from '../../shell/frame/route';
import { UnitList } from './UnitList';
import { UnitForm } from './UnitForm';
import { UnitDetail } from './UnitDetail';
import '../tickets/tickets.css';

export function Realty({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const open = (r: Partial<Route>) => go({ name: 'realty', ...r });
  const id = route.id ? String(route.id) : null;
  if (route.mode === 'new') return <UnitForm id={null} open={open} />;
  if (id && route.mode === 'edit') return <UnitForm id={id} open={open} />;
  if (id) return <UnitDetail key={id} id={id} open={open} go={go} />;
  return <UnitList open={open} />;
}
