// The rentals desk: the route picks the list (the "due" tab opens it on what is out), the booking
// form, one booking or its return.
import type { Route } from '../../shell/frame/route';
import { RentalList } from './RentalList';
import { RentalForm } from './RentalForm';
import { RentalDetail, type RentalsBusiness } from './RentalDetail';
import { RentalReturn } from './RentalReturn';
import '../tickets/tickets.css';

export function Rentals({ route, go, business }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: RentalsBusiness | null }) {
  const open = (r: Partial<Route>) => go({ name: 'rentals', ...r });
  const id = route.id ? String(route.id) : null;
  if (route.mode === 'new') return <RentalForm id={null} start={route.start} open={open} go={go} />;
  if (id && route.mode === 'edit') return <RentalForm id={id} open={open} go={go} />;
  if (id && route.mode === 'return') return <RentalReturn id={id} open={open} />;
  if (id) return <RentalDetail key={id} id={id} open={open} go={go} business={business} />;
  return <RentalList dueBack={route.tab === 'due'} open={open} />;
}
