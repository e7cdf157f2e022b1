// The mandi desk: one route, its screen chosen by the route's fields in a fixed order.
import type { Route } from '../../shell/frame/route';
import type { DeskProps } from './parts';
import { ArrivalsList } from './ArrivalsList';
import { ArrivalForm } from './ArrivalForm';
import { LotPage } from './LotPage';
import { PattisList } from './PattisList';
import { NewPatti } from './NewPatti';
import { PattiPage } from './PattiPage';
import { FarmerPage } from './FarmerPage';

export function Mandi({ route, go, onSignedOut }: DeskProps & { route: Route }) {
  const p = { go, onSignedOut };
  if (route.pattiId) return <PattiPage id={route.pattiId} {...p} />;
  if (route.farmerId && route.mode === 'patti') return <NewPatti farmerId={route.farmerId} {...p} />;
  if (route.farmerId) return <FarmerPage id={route.farmerId} {...p} />;
  if (route.id && route.mode === 'edit') return <ArrivalForm editId={route.id} {...p} />;
  if (route.id) return <LotPage id={route.id} {...p} />;
  if (route.mode === 'new') return <ArrivalForm start={route.start as never} {...p} />;
  if (route.tab === 'pattis') return <PattisList {...p} />;
  return <ArrivalsList {...p} />;
}
