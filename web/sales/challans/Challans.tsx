// The challan desk: the list, one challan's view, or the editor, by the route.
import type { Route, DeskBusiness } from '../../shell/frame/route';
import { deskModeOf } from '../kit';
import { ChallanEditor, type ChallanFrom } from './ChallanEditor';
import { ChallanList } from './ChallanList';
import { ChallanView } from './ChallanView';

const hasVehicles = (b: DeskBusiness | null | undefined) =>
  Array.isArray(b?.tradeSections) && (b!.tradeSections as unknown[]).includes('vehicles');

export function Challans({ route, go, onSignedOut, business }: {
  route?: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null;
}) {
  const r = route ?? { name: 'challans' };
  const mode = deskModeOf(r);
  if (mode === 'new' || mode === 'edit') {
    return <ChallanEditor id={mode === 'edit' ? r.id! : null} from={(r.from as ChallanFrom | undefined) ?? null} go={go}
      onSignedOut={onSignedOut} hasVehicles={hasVehicles(business)} business={business} />;
  }
  if (mode === 'view') return <ChallanView id={r.id!} go={go} onSignedOut={onSignedOut} />;
  return <ChallanList go={go} onSignedOut={onSignedOut} />;
}
