// The desk walk's frame: a rail with one button per registered desk, read from the screen
// registrations, so a desk added there is walked too. Routes that open one record take their ids
// from the page's walk settings, which the test puts there after signing in.
import type { Route } from '../web/shell/routes/route';
import { DESK_TABLE } from '../web/shell/routes/deskTable';
import { MAIN_SCREENS, SCREEN_MODULES } from '../web/shell/routes/screenSources';
import { deskFrame } from './deskFrame.testkit';

declare global { interface Window { deskWalk?: Record<string, Partial<Route>> } }

const WALKED_DESKS = Object.entries(DESK_TABLE)
  .filter(([, row]) => (row.module ? row.module in SCREEN_MODULES : row.screen in MAIN_SCREENS))
  .map(([name]) => [name, name] as const);

export default deskFrame(WALKED_DESKS, (name) => ({ name, ...(window.deskWalk?.[name] ?? {}) }));
