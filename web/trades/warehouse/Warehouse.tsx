// The warehouse desk: the route picks the lots list, the lot form (new or changing one) or a lot.
import type { Route } from '../../shell/frame/route';
import { LotList } from './LotList';
import { LotForm } from './LotForm';
import { LotDetail } from './LotDetail';
import '../tickets/tickets.css';

export function Warehouse({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const open = (r: Partial<Route>) => go({ name: 'warehouse', ...r });
  const id = route.id ? String(route.id) : null;
  if (route.mode === 'new') return <LotForm id={null} open={open} />;
  if (id && route.mode === 'edit') return <LotForm id={id} open={open} />;
  if (id) return <LotDetail key={id} id={id} open={open} go={go} />;
  return <LotList open={open} />;
}
