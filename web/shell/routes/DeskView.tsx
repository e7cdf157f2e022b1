// A desk: the route's screen from the desk table, its code loaded on first use and kept.
import { Component, lazy, Suspense, useEffect, type ReactNode } from 'react';
import { translate } from '../../i18n/translate';
import { ScreenLoading } from './ScreenLoading';
import { DESK_TABLE, deskKey, deskProps, type DeskRow } from './deskTable';
import { type DeskContext } from '../frame/route';
import type { Route } from '../frame/route';
import { MAIN_SCREENS, SCREEN_MODULES, type AnyScreen, type ScreenModule } from './screenSources';
import { prefetchFollowing } from './deskPrefetch';

export { ScreenLoading };


export type DeskSources = { main: Readonly<Record<string, AnyScreen>>; modules: Readonly<Record<string, () => Promise<ScreenModule>>> };
type Sources = DeskSources;
export const LIVE_SOURCES: Sources = { main: MAIN_SCREENS, modules: SCREEN_MODULES };
const LIVE = LIVE_SOURCES;

// One fetch per module for the whole run; one component per screen export (lazy, unless its module
// was in before the screen was first shown), kept so that a screen never changes type and remounts.
type Cache = { loads: Map<string, Promise<ScreenModule>>; loaded: Map<string, ScreenModule>; screens: Map<string, AnyScreen> };
const caches = new WeakMap<Sources, Cache>();

function cacheOf(sources: Sources): Cache {
  let c = caches.get(sources);
  if (!c) { c = { loads: new Map(), loaded: new Map(), screens: new Map() }; caches.set(sources, c); }
  return c;
}

function loadModule(name: string, sources: Sources): Promise<ScreenModule> {
  const cache = cacheOf(sources);
  let p = cache.loads.get(name);
  if (!p) {
    const load = sources.modules[name];
    p = load();
    // A failed load may be tried again on the next visit.
    p.then((m) => { cache.loaded.set(name, m); }, () => cache.loads.delete(name));
    cache.loads.set(name, p);
  }
  return p;
}

/**
 * What the frame starts as a desk is asked for: the work its first render needs (in the live app)
 * and the load of its code, which it returns as deskCodeWait does.
 */
export function deskOpening(route: Route, sources: Sources = LIVE): Promise<unknown> | null {
  if (sources === LIVE) DESK_TABLE[route.name]?.warm?.();
  return deskCodeWait(route, sources);
}

/**
 * The load of a desk's code that must end before its route is shown, or null when the screen would
 * render at once. The frame waits for it before switching: a screen that suspends shows the loading
 * state, and React holds a shown loading state for 300 ms however soon the code is in.
 */
export function deskCodeWait(route: Route, sources: Sources = LIVE): Promise<unknown> | null {
  const row = DESK_TABLE[route.name];
  if (!row || sources.main[row.screen] || !sources.modules[row.module]) return null;
  const cache = cacheOf(sources);
  if (cache.loaded.has(row.module) || cache.screens.has(`${row.module}/${row.screen}`)) return null;
  return loadModule(row.module, sources);
}

/** Fetches a desk's code ahead of its first opening (kept like any other load). */
export function prefetchDesk(name: string, sources: Sources = LIVE): Promise<unknown> {
  const row = DESK_TABLE[name];
  if (!row || sources.main[row.screen] || !sources.modules[row.module]) return Promise.resolve();
  return loadModule(row.module, sources);
}

export function screenOf(row: DeskRow, sources: Sources = LIVE): AnyScreen | null {
  const given = sources.main[row.screen];
  if (given) return given;
  if (!sources.modules[row.module]) return null;
  const id = `${row.module}/${row.screen}`;
  const lazyScreens = cacheOf(sources).screens;
  let c = lazyScreens.get(id);
  if (!c) {
    const ready = cacheOf(sources).loaded.get(row.module)?.[row.screen] as AnyScreen | undefined;
    c = ready ?? lazy(async () => {
      const m = await loadModule(row.module, sources);
      // A module that does not export the screen yet shows the missing-screen notice, not a fault of the desk.
      const screen = m[row.screen] as AnyScreen | undefined;
      return { default: screen ?? MissingScreen };
    });
    lazyScreens.set(id, c);
  }
  return c;
}

export function EmptyDesk() {
  return <div className="empty" role="status">{translate('This screen is not in this build yet.')}</div>;
}

// A desk of the table whose screen is not registered is a missing screen: shown as a fault.
function MissingScreen() {
  return <div className="empty" role="alert">{translate('This screen is not in this build yet.')}</div>;
}

class DeskBoundary extends Component<{ children: ReactNode; resetKey: string }, { failed: boolean; key: string }> {
  override state = { failed: false, key: this.props.resetKey };
  static getDerivedStateFromError() { return { failed: true }; }
  static getDerivedStateFromProps(p: { resetKey: string }, s: { failed: boolean; key: string }) {
    return p.resetKey === s.key ? null : { failed: false, key: p.resetKey };
  }
  override render() {
    if (this.state.failed) return <div className="empty" role="alert">{translate('This screen could not be opened. Go back to the counter and try again.')}</div>;
    return this.props.children;
  }
}

const CAPTAIN_OWN = new Set(['tables', 'runningOrder', 'kitchen']);

export function DeskView({ route, ctx, role, sources = LIVE }: { route: Route; ctx: DeskContext; role: string | null; sources?: Sources }) {
  const row = DESK_TABLE[route.name];
  const Screen = row ? screenOf(row, sources) : null;
  const key = deskKey(route);
  useEffect(() => (sources === LIVE ? prefetchFollowing(route.name, (n) => prefetchDesk(n)) : undefined), [route.name, sources]);
  let body: ReactNode = !row ? <EmptyDesk /> : Screen ? <Screen key={key} {...deskProps(row, route, ctx)} /> : <MissingScreen />;
  if (role === 'captain' && !CAPTAIN_OWN.has(route.name)) {
    const tables = DESK_TABLE.tables;
    const Tables = screenOf(tables, sources);
    // A captain takes orders: the restaurant's figures are never drawn for one, only the tables.
    if (route.name === 'restaurantReports') body = null;
    if (Tables) body = <><Tables {...deskProps(tables, { name: 'tables' }, ctx)} />{body}</>;
  }
  return (
    <DeskBoundary resetKey={key}>
      <Suspense fallback={<ScreenLoading />}>{body}</Suspense>
    </DeskBoundary>
  );
}
