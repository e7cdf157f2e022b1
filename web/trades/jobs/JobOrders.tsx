// The job desk: the route opens the list, a job's page, or the form (new, or edit of a job).
import type { DeskBusiness, Route } from '../../shell/frame/route';
import { JobForm } from './JobForm';
import { JobList } from './JobList';
import { JobPage } from './JobPage';
import '../tickets/tickets.css';
import './jobs.css';

export interface JobDeskProps { route: Route; go: (r: Route) => void; onSignedOut?: () => void; business?: DeskBusiness | null }

export function JobOrders({ route, go, onSignedOut, business }: JobDeskProps) {
  const open = (r: Partial<Route>) => go({ name: 'jobOrders', ...r });
  if (route.mode === 'new') return <JobForm id={null} open={open} onSignedOut={onSignedOut} />;
  if (route.id && route.mode === 'edit') return <JobForm id={String(route.id)} open={open} onSignedOut={onSignedOut} />;
  if (route.id) return <JobPage id={String(route.id)} open={open} go={go} business={business ?? null} onSignedOut={onSignedOut} />;
  return <JobList open={open} tab={route.tab} />;
}
