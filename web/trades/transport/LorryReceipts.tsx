// The lorry receipt desk: the route picks the list, the booking form or one LR's page.
import type { Route } from '../../shell/frame/route';
import { LrList } from './LrList';
import { LrForm } from './LrForm';
import { LrPage } from './LrPage';
import './transport.css';

export function LorryReceipts({ route, go, forwardCharge = false }: { route: Route; go: (r: Route) => void; forwardCharge?: boolean }) {
  const open = (r: Partial<Route>) => go({ name: 'lorryReceipts', ...r });
  if (route.mode === 'new') return <LrForm id={null} start={route.start} forwardCharge={forwardCharge} open={open} />;
  if (route.id && route.mode === 'edit') return <LrForm id={route.id} forwardCharge={forwardCharge} open={open} />;
  if (route.id) return <LrPage id={route.id} open={open} go={go} />;
  return <LrList open={open} go={go} />;
}
