// The garage desk: vehicles due for service, one vehicle's bills and jobs, the saved service
// packages and the mechanics' commission. The tab follows the route.
import { StaffCommission } from '../staff';
import { translate } from '../../i18n/translate';
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { GARAGE_TABS, garageShopName, garageTabOf, type GarageRoute } from './garageRules';
import { ServiceDueView } from './ServiceDueView';
import { VehicleHistoryView } from './VehicleHistoryView';
import { ServicePackagesList } from './ServicePackages';
import './garage.css';

export function Garage({ route, go, onSignedOut, business }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }) {
  const regNo = (route as GarageRoute).regNo;
  const tab = garageTabOf(route.tab, regNo);
  return (
    <div className="gr-desk">
      <div>
        <h1 className="gr-title">{translate('Garage')}</h1>
        <div className="muted gr-intro">{translate('Vehicles due for service, and every bill and job of one vehicle.')}</div>
      </div>
      <div className="row gr-wrap" role="tablist">
        {GARAGE_TABS.map((t) => (
          <button key={t.key} type="button" role="tab" aria-selected={tab === t.key} className={`btn${tab === t.key ? ' primary' : ''}`}
            onClick={() => go({ name: 'garage', tab: t.key })}>{translate(t.label)}</button>
        ))}
      </div>
      <div className="card gr-card">
        {tab === 'service' && <ServiceDueView go={go} shopName={garageShopName(business)} onSignedOut={onSignedOut} />}
        {tab === 'history' && <VehicleHistoryView regNo={regNo} go={go} onSignedOut={onSignedOut} />}
        {tab === 'packages' && <ServicePackagesList />}
        {tab === 'staff' && <StaffCommission onSignedOut={onSignedOut} />}
      </div>
    </div>
  );
}
