// The update state of the desktop build: checks against the release record, the download through
// the shell's updater with its progress, the install when no bill is on screen, and the install
// at start when this computer is two or more releases behind or a downloaded update waits.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { isPackagedBuild } from '../../cloud/bridge';
import { downloadUpdate, type DownloadedUpdate, type UpdateStage } from '../../cloud/desktop';
import { latestRelease } from '../../cloud/endpoints/releases';
import { translate } from '../../i18n/translate';
import { isBillOnScreen } from '../frame/guards';
import { isStaleStamp, readServedStamp } from '../look/build-id';
import { StartupUpdateScreen } from './StartupUpdateScreen';
import {
  APP_VERSION, AT_START_KEY, BUILD_CHECK_MS, CHECK_EVERY_MS, DONE_KEY, FOCUS_GAP_MS, HELD_MS, PLATFORM, behindOf, importantOf, isAtStart,
  readKey, readReleaseCheck, removeKey, takeJustUpdated, writeKey, type AtStart, type ReleaseCheck, type UpdateProgress,
} from './updateState';

export interface UpdateServices {
  packaged: () => boolean;
  latest: () => Promise<unknown>;
  download: (onStage: (s: UpdateStage) => void) => Promise<DownloadedUpdate | null>;
  billOnScreen: () => boolean;
  /** The build stamp the server serves now (plain browser only). */
  servedStamp: () => Promise<string>;
}

const SHELL_SERVICES: UpdateServices = {
  packaged: isPackagedBuild,
  latest: () => latestRelease(PLATFORM, APP_VERSION),
  download: downloadUpdate,
  billOnScreen: isBillOnScreen,
  servedStamp: readServedStamp,
};

export interface UpdateContextValue {
  check: ReleaseCheck | null;
  progress: UpdateProgress | null;
  ready: boolean;
  busy: boolean;
  downloaded: boolean;
  behind: number;
  important: boolean;
  dialogOpen: boolean;
  setDialogOpen: (open: boolean) => void;
  historyOpen: boolean;
  setHistoryOpen: (open: boolean) => void;
  download: () => Promise<void>;
  install: () => Promise<void>;
  held: string | null;
  justUpdated: { to: string; behind: number } | null;
  dismissJustUpdated: () => void;
  packaged: boolean;
  /** A plain-browser page whose build is older than the one served now. */
  stale: boolean;
}

const UpdateContext = createContext<UpdateContextValue | null>(null);

export function useUpdate(): UpdateContextValue {
  const v = useContext(UpdateContext);
  if (!v) throw new Error('useUpdate outside UpdateProvider');
  return v;
}

const errorText = (e: unknown, fallback: string): string => (e instanceof Error && e.message ? e.message : fallback);

export function UpdateProvider({ children, services = SHELL_SERVICES }: { children: ReactNode; services?: UpdateServices }) {
  const packaged = useMemo(() => services.packaged(), [services]);
  const [check, setCheck] = useState<ReleaseCheck | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const [held, setHeld] = useState<string | null>(null);
  const [downloaded, setDownloaded] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [stale, setStale] = useState(false);
  const [startup, setStartup] = useState<AtStart | null>(() => (packaged ? readKey(AT_START_KEY, isAtStart) : null));
  const [justUpdated, setJustUpdated] = useState(() => (packaged ? takeJustUpdated() : null));
  const pkg = useRef<DownloadedUpdate | null>(null);
  const downloading = useRef(false);
  const lastCheck = useRef(0);
  const checkRef = useRef<ReleaseCheck | null>(null);
  const openedAnyway = useRef(false);
  const heldTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const hold = (p: DownloadedUpdate) => { pkg.current = p; setDownloaded(true); };

  const runCheck = useCallback(async () => {
    if (!packaged) return;
    lastCheck.current = Date.now();
    try {
      const c = readReleaseCheck(await services.latest());
      if (!c?.updateAvailable) return;
      checkRef.current = c;
      setCheck(c);
      const behind = behindOf(c);
      if (behind >= 2) writeKey(AT_START_KEY, { to: c.latest?.version ?? null, behind });
    } catch { /* a failed check changes nothing */ }
  }, [packaged, services]);

  // The install at start, before the interface.
  useEffect(() => {
    if (!startup) return;
    const record = startup;
    removeKey(AT_START_KEY);
    let stopped = false;
    void (async () => {
      try {
        const p = await services.download((s) => setProgress(s));
        if (!p) { setStartup(null); return; }
        if (openedAnyway.current) { hold(p); writeKey(AT_START_KEY, { to: p.version, behind: record.behind }); return; }
        writeKey(DONE_KEY, { from: APP_VERSION, to: p.version, behind: record.behind });
        try {
          await p.install();
        } catch (e) {
          removeKey(DONE_KEY);
          hold(p);
          throw e;
        }
      } catch (e) {
        if (stopped) return;
        // The next start tries again.
        writeKey(AT_START_KEY, record);
        setProgress({ stage: 'failed', message: errorText(e, translate('The update could not be installed')) });
        setStartup(null);
      }
    })();
    return () => { stopped = true; };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Checks: at start, every 30 minutes, on coming online, and on focus after 5 quiet minutes.
  useEffect(() => {
    if (!packaged) return;
    void runCheck();
    const every = setInterval(() => void runCheck(), CHECK_EVERY_MS);
    const online = () => void runCheck();
    const focus = () => { if (Date.now() - lastCheck.current >= FOCUS_GAP_MS) void runCheck(); };
    window.addEventListener('online', online);
    window.addEventListener('focus', focus);
    return () => { clearInterval(every); window.removeEventListener('online', online); window.removeEventListener('focus', focus); };
  }, [packaged, runCheck]);

  // In a plain browser the page itself can be older than the build served: at start, every
  // 5 minutes and on focus the served stamp is read again. A failed read says nothing.
  useEffect(() => {
    if (packaged) return;
    let live = true;
    const look = () => { services.servedStamp().then((t) => { if (live && isStaleStamp(t)) setStale(true); }, () => undefined); };
    look();
    const every = setInterval(look, BUILD_CHECK_MS);
    window.addEventListener('focus', look);
    return () => { live = false; clearInterval(every); window.removeEventListener('focus', look); };
  }, [packaged, services]);

  useEffect(() => () => { if (heldTimer.current) clearTimeout(heldTimer.current); }, []);

  const download = useCallback(async () => {
    if (!packaged || pkg.current || downloading.current) return;
    downloading.current = true;
    try {
      const p = await services.download((s) => setProgress(s));
      if (p) {
        hold(p);
        writeKey(AT_START_KEY, { to: p.version, behind: behindOf(checkRef.current) });
      }
    } catch (e) {
      setProgress({ stage: 'failed', message: errorText(e, translate('The update could not be downloaded')) });
    } finally {
      downloading.current = false;
    }
  }, [packaged, services]);

  const install = useCallback(async () => {
    const p = pkg.current;
    if (!p) return;
    if (services.billOnScreen()) {
      setHeld(translate('Save the bill on screen or keep it for later first — the update will wait.'));
      if (heldTimer.current) clearTimeout(heldTimer.current);
      heldTimer.current = setTimeout(() => setHeld(null), HELD_MS);
      return;
    }
    const behind = behindOf(checkRef.current);
    writeKey(DONE_KEY, { from: APP_VERSION, to: p.version, behind });
    removeKey(AT_START_KEY);
    try {
      await p.install();
    } catch (e) {
      removeKey(DONE_KEY);
      writeKey(AT_START_KEY, { to: p.version, behind });
      setProgress({ stage: 'failed', message: errorText(e, translate('The update could not be installed')) });
    }
  }, [services]);

  const stage = progress?.stage;
  const value: UpdateContextValue = {
    check, progress, held, downloaded, packaged, stale,
    ready: stage === 'ready',
    busy: stage === 'checking' || stage === 'downloading' || stage === 'installing',
    behind: behindOf(check), important: importantOf(check),
    dialogOpen, setDialogOpen: (o) => { setDialogOpen(o); if (o) setHistoryOpen(false); },
    historyOpen, setHistoryOpen: (o) => { setHistoryOpen(o); if (o) setDialogOpen(false); },
    download, install, justUpdated, dismissJustUpdated: () => setJustUpdated(null),
  };
  const openWithout = () => { openedAnyway.current = true; setStartup(null); };
  return (
    <UpdateContext.Provider value={value}>
      {startup ? <StartupUpdateScreen record={startup} progress={progress} onOpen={openWithout} /> : children}
    </UpdateContext.Provider>
  );
}
