// The contractor desk: one route, its screen chosen by the route's fields in a fixed order.
import type { Route } from '../../shell/frame/route';
import type { DeskProps } from './parts';
import { ProjectsList } from './ProjectsList';
import { ProjectForm } from './ProjectForm';
import { ProjectPage } from './ProjectPage';
import { BoqEditor } from './BoqEditor';
import { RaBillEditor } from './RaBillEditor';
import { RaBillPage } from './RaBillPage';
import { RaBillsList } from './RaBillsList';

export function Projects({ route, go, onSignedOut }: DeskProps & { route: Route }) {
  const p = { go, onSignedOut };
  if (route.raId && route.id && route.mode === 'ra') return <RaBillEditor projectId={route.id} raId={route.raId} {...p} />;
  if (route.raId) return <RaBillPage id={route.raId} {...p} />;
  if (route.id && route.mode === 'ra') return <RaBillEditor projectId={route.id} {...p} />;
  if (route.id && route.mode === 'boq') return <BoqEditor id={route.id} {...p} />;
  if (route.id && route.mode === 'edit') return <ProjectForm editId={route.id} {...p} />;
  if (route.mode === 'new') return <ProjectForm {...p} />;
  if (route.id) return <ProjectPage id={route.id} {...p} />;
  if (route.tab === 'bills') return <RaBillsList {...p} />;
  return <ProjectsList {...p} />;
}
