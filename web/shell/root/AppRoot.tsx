// The application root: what fills the window (start-up, sign-in, no shop yet, another
// account's unsent work, the counter), the shop list, and the two ways of signing out.
import { lazy, Suspense, type ComponentProps, type ComponentType, type ReactNode, useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from 'react';
import { ApiError } from '../../cloud/errors';
import { ConfirmPrompt } from '../kit/ConfirmPrompt';
import { translate } from '../../i18n/translate';
import { onLangChange } from '../../i18n/translate';
import { SignInScreen } from '../../auth/SignInScreen';
import { setSigninNotice } from '../../auth/errorText';
import { useAppLock } from '../../auth/lock';
import { useThemeState } from '../look/theme';
import { askNavigationGuard } from '../frame/guards';
import { navigate } from '../routes/rule';
import { BARE_COUNTER, type Route } from '../frame/route';
import type { DeskSources } from '../routes/DeskView';
import { ScreenLoading } from '../routes/ScreenLoading';
import { appLockHooks } from '../../auth/lock/appLock';
import { afterPaint, beforePaint, currentBusiness } from './businessEffects';
import { DialogHost, modalDialogs, type Dialogs } from '../kit/dialogs';
import { loadBusinesses, runLoading, type HeldWork, type RootState } from './loading';
import { liveServices, type Business, type RootServices } from './services';
import { signOutChecked, signOutLocally } from './signout';
import { isPackagedBuild } from '../../cloud/bridge';

// The counter is the frame; its code loads when the root first shows a shop.
const LiveCounter = lazy(() => import('./LiveCounter'));
// Another account's unsent work is rare: its screen loads when it is shown.
const HeldWorkScreen = lazy(() => import('./HeldWorkScreen').then((m) => ({ default: m.HeldWorkScreen })));
// The lock screen loads when the lock first rises.
const LockScreen = lazy(() => import('../../auth/lock/LockScreen').then((m) => ({ default: m.LockScreen })));
// The desk table (with every trade's words and menus) loads with the first desk, not before the sign-in screen.
let deskFrame: typeof import('../routes/DeskView') | null = null;
const loadDeskFrame = () => import('../routes/DeskView').then((m) => (deskFrame = m));
const LazyDeskView = lazy(() => loadDeskFrame().then((m) => ({ default: m.DeskView })));
// Once chosen, the frame's component stays the same, so a shown desk never remounts.
let DeskView: ComponentType<ComponentProps<typeof LazyDeskView>> | null = null;

export type FrameProps = { business: Business | null; go: (r: Route) => void; desk: ReactNode | null; deskRoute?: Route | null; onSignOut: () => void; frameNote: string | null };

export const LIST_RETRY_MS = 30_000;

export function AppRoot({ services = liveServices, dialogs = modalDialogs, counter: Counter = LiveCounter as ComponentType<FrameProps>, screens }:
  { services?: RootServices; dialogs?: Dialogs; counter?: ComponentType<FrameProps>; screens?: DeskSources }) {
  const [state, setState] = useState<RootState>(() => (services.session() ? 'loading' : 'signin'));
  const [businesses, setBusinesses] = useState<Business[]>([]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [held, setHeld] = useState<HeldWork | null>(null);
  const [route, setRoute] = useState<Route>(BARE_COUNTER);
  const [note, setNote] = useState<string | null>(null);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  useEffect(() => onLangChange(rerender), []);
  const userId = services.session()?.userId ?? null;
  const locked = useAppLock(userId, state === 'app');

  const alive = useRef(true);
  useEffect(() => () => { alive.current = false; }, []);

  const toSignIn = useCallback(() => {
    signOutLocally(services, () => {
      setBusinesses([]);
      setChosenId(null);
      setHeld(null);
      setState('signin');
    });
  }, [services]);

  // Loading: applied only while the root is still loading.
  useEffect(() => {
    if (state !== 'loading') return;
    let current = true;
    runLoading(services).then((r) => {
      if (!current || !alive.current) return;
      if (r.state === 'held') { setHeld(r.held); setState('held'); return; }
      if (r.state === 'signin') { if (r.notice) setSigninNotice(r.notice); toSignIn(); return; }
      if (r.businesses) setBusinesses(r.businesses);
      r.background?.then((list) => { if (alive.current) setBusinesses(list); },
        (e: unknown) => { if (e instanceof ApiError && e.status === 401 && alive.current) toSignIn(); });
      setState(r.state);
    });
    return () => { current = false; };
  }, [state, services, toSignIn]);

  // In the shell, the sign-in screen as it first shows is kept for the next start's early paint;
  // its code loads once the screen's first frame is out.
  const signingIn = state === 'signin';
  useEffect(() => { if (signingIn && isPackagedBuild()) void import('./signInLook').then((m) => m.keepAfterFirstFrame(), () => undefined); }, [signingIn]);

  const sessionShop = services.session()?.businessId ?? null;
  const business = state === 'app' ? currentBusiness(businesses, chosenId) : null;

  // A shop is chosen as soon as one is known.
  useEffect(() => {
    if (state !== 'app' || chosenId) return;
    const id = sessionShop ?? (businesses[0] ? String(businesses[0].id) : null);
    if (id) setChosenId(id);
  }, [state, chosenId, sessionShop, businesses]);

  // An empty list is asked for again every 30 s and when the network returns.
  const listEmpty = businesses.length === 0;
  useEffect(() => {
    if (state !== 'app' || !listEmpty) return;
    const again = () => { loadBusinesses(services).then((l) => { if (alive.current) setBusinesses(l); }, () => {}); };
    const t = setInterval(again, LIST_RETRY_MS);
    window.addEventListener('online', again);
    return () => { clearInterval(t); window.removeEventListener('online', again); };
  }, [state, listEmpty, services]);

  useEffect(() => {
    if (state !== 'app') return;
    const again = () => { loadBusinesses(services).then((l) => { if (alive.current) setBusinesses(l); }, () => {}); };
    window.addEventListener('vq:business-saved', again);
    return () => window.removeEventListener('vq:business-saved', again);
  }, [state, services]);

  // A device signed out from another place is signed out here too.
  useEffect(() => {
    if (state !== 'app' || !chosenId) return;
    const ask = () => { services.deviceStatus().then((s) => { if (s === 'signedOut' && alive.current) toSignIn(); }, () => {}); };
    ask();
    window.addEventListener('online', ask);
    return () => window.removeEventListener('online', ask);
  }, [state, chosenId, services, toSignIn]);

  const businessKey = business ? JSON.stringify(business) : null;
  useLayoutEffect(() => { if (state === 'app') beforePaint(business, sessionShop); }, [businessKey]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => { if (state === 'app') afterPaint(business); }, [businessKey]); // eslint-disable-line react-hooks/exhaustive-deps

  // Its blocked notice is not shown here: the counter has its own lights.
  services.useShopSync(state === 'app' && chosenId !== null, chosenId);

  const theme = useThemeState(business ? String(business.id) : sessionShop);

  const routeRef = useRef(route);
  routeRef.current = route;
  // A desk whose code is still loading is shown once it is in (the screen before stays meanwhile);
  // a later go replaces it.
  const pending = useRef<Route | null>(null);
  const go = useCallback((r: Route) => {
    const nav = navigate(r, routeRef.current);
    setNote(nav.note);
    if (!nav.pass) return;
    if (askNavigationGuard(nav.pass)) return;
    const to = nav.pass;
    const show = () => { if (pending.current === to) { pending.current = null; routeRef.current = to; setRoute(to); } };
    pending.current = to;
    const desk = to.desk;
    // A failed load is the desk's own to show.
    const wait = desk && (deskFrame ? deskFrame.deskOpening(desk, screens) : loadDeskFrame().then((m) => m.deskOpening(desk, screens)));
    if (wait) void wait.then(show, show);
    else show();
  }, [screens]);

  const signedIn = (needsBusiness: boolean) => {
    appLockHooks.setLocked(false);
    appLockHooks.markSignedIn();
    setRoute(BARE_COUNTER);
    setState(needsBusiness ? 'firstrun' : 'loading');
  };

  let body;
  if (state === 'loading') {
    body = <div className="empty" role="status">{translate('Starting Quorvel…')}</div>;
  } else if (state === 'signin') {
    body = <SignInScreen onSignedIn={signedIn} theme={theme.theme} onSetTheme={theme.setPref} />;
  } else if (state === 'firstrun') {
    body = (
      <div className="empty" role="status">
        <p>{translate('Create your shop in Quorvel first.')}</p>
        <button type="button" className="btn" onClick={toSignIn}>{translate('Sign out')}</button>
      </div>
    );
  } else if (state === 'held' && held) {
    body = <Suspense fallback={<ScreenLoading />}><HeldWorkScreen held={held} services={services} dialogs={dialogs}
      onSignInAs={() => { setHeld(null); toSignIn(); }}
      onDiscarded={() => { setHeld(null); setState('loading'); }} /></Suspense>;
  } else if (locked && userId) {
    body = (
      <Suspense fallback={<ScreenLoading />}>
        <LockScreen userId={userId} theme={theme.theme} onSetTheme={theme.setPref}
          onReauthed={(needsBusiness) => { setChosenId(null); setRoute(BARE_COUNTER); setState(needsBusiness ? 'firstrun' : 'loading'); }} />
      </Suspense>
    );
  } else {
    const role = (business?.role as string | undefined) ?? services.session()?.role ?? null;
    const DeskFrameView = route.desk ? (DeskView ??= deskFrame?.DeskView ?? LazyDeskView) : LazyDeskView;
    const desk = route.name === 'counter' && route.desk
      ? <><Suspense fallback={<ScreenLoading />}><DeskFrameView route={route.desk} role={role} ctx={{ go, onSignedOut: toSignIn, business }} sources={screens} /></Suspense><ConfirmPrompt screenKey={JSON.stringify(route.desk)} /></>
      : null;
    body = (
      <Suspense fallback={<ScreenLoading />}>
        <Counter key={JSON.stringify([userId, business ? String(business.id) : sessionShop])} business={business} go={go} desk={desk}
          deskRoute={desk ? route.desk ?? null : null} frameNote={note}
          onSignOut={() => { void signOutChecked(services, dialogs, () => { setBusinesses([]); setChosenId(null); setState('signin'); }); }} />
      </Suspense>
    );
  }
  return <>{body}<DialogHost /></>;
}
