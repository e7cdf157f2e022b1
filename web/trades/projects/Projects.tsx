// The contractor desk: one route, its screen chosen by the route's fields in a fixed order.
import type { Route } from '../../shell/frame/route';
import type { DeskProps } from './parts';
import { ProjectsList } from './ProjectsList';
import { ProjectForm } from './ProjectForm';
import { ProjectPage } from './ProjectPage';
import { BoqEditor } from './BoqEditor';

export function Projects({ route, go, onSignedOut }: DeskProps & { route: Route }) {
  const p = { go, onSignedOut };
  if (route.id && route.mode === 'boq') return <BoqEditor id={route.id} {...p} />;
  if (route.id && route.mode === 'edit') return <ProjectForm editId={route.id} {...p} />;
  if (route.mode === 'new') return <ProjectForm {...p} />;
  if (route.id) return <ProjectPage id={route.id} {...p} />;
  return <ProjectsList {...p} />;
}
