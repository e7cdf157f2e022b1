// The factory desk: production (no tab), recipes, work orders (one order with its id) and the report.
import type { Route } from '../../shell/frame/route';
import { translate } from '../../i18n/translate';
import { ListTabs } from '../../billing/editor/layout';
import { OfflineNotice } from '../desk/OfflineNotice';
import { Production } from './Production';
import { Recipes } from './Recipes';
import { WorkOrders } from './WorkOrders';
import { WorkOrderPage } from './WorkOrderPage';
import { Reports } from './Reports';
import '../tickets/tickets.css';

type Tab = '' | 'recipes' | 'orders' | 'report';

export function Factory({ route, go }: { route: Route; go: (r: Route) => void; onSignedOut?: () => void }) {
  const tab: Tab = route.tab === 'recipes' || route.tab === 'orders' || route.tab === 'report' ? route.tab : '';
  const open = (r: Partial<Route>) => go({ name: 'factory', ...r });
  const id = tab === 'orders' && route.id ? String(route.id) : null;
  const tabs = [
    { value: '' as Tab, label: translate('Production') }, { value: 'recipes' as Tab, label: translate('Recipes (BOM)') },
    { value: 'orders' as Tab, label: translate('Work orders') }, { value: 'report' as Tab, label: translate('Factory report') },
  ];
  return (
    <div className="tk-desk" data-factory>
      <ListTabs options={tabs} value={tab} onChange={(t) => open(t ? { tab: t } : {})} />
      <OfflineNotice what={translate('Factory records')} />
      {tab === '' && <Production />}
      {tab === 'recipes' && <Recipes />}
      {tab === 'orders' && (id ? <WorkOrderPage key={id} id={id} open={open} go={go} /> : <WorkOrders open={open} />)}
      {tab === 'report' && <Reports open={open} />}
    </div>
  );
}
