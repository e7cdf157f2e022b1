// The courier desk: the route picks the list of parcels, the booking form or one parcel's page.
import type { Route } from '../../shell/frame/route';
import { CourierList } from './CourierList';
import { CourierBooking } from './CourierBooking';
import { ParcelPage } from './ParcelPage';
import '../tickets/tickets.css';

export function Courier({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const open = (r: Partial<Route>) => go({ name: 'courier', ...r });
  if (route.mode === 'new') return <CourierBooking open={open} />;
  if (route.id) return <ParcelPage id={String(route.id)} open={open} go={go} />;
  return <CourierList open={open} go={go} />;
}
