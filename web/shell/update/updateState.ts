// The update state's rules and records, apart from any screen: the release record's reading, how
// far behind this computer is, the records kept between starts and the label of the one action.
import { translate, translateWith } from '../../i18n/translate';

// Only the update test's second build names another version; every other build is this one.
export const APP_VERSION: string = String(import.meta.env.VITE_UPDATE_TEST_VERSION ?? '').trim() || '0.7.2';
export const PLATFORM = 'desktop';
export const CHECK_EVERY_MS = 30 * 60_000;
export const FOCUS_GAP_MS = 5 * 60_000;
export const BUILD_CHECK_MS = 5 * 60_000;
export const HELD_MS = 8_000;

export const AT_START_KEY = 'vq.update.atStart';
export const DONE_KEY = 'vq.update.done';
export const HISTORY_KEY = 'vq.update.history';

export interface Release { version: string; name: string; releasedAt: string; notes: string[]; important: boolean }
export interface Change { version: string; name: string; notes: string[]; important: boolean }
export interface ReleaseCheck {
  updateAvailable: boolean;
  latest: { version: string; name: string; releasedAt: string; notes: string[]; downloadUrl: string } | null;
  changesSinceYours: Change[];
}
export type UpdateProgress =
  | { stage: 'checking' }
  | { stage: 'none' }
  | { stage: 'downloading'; percent: number | null }
  | { stage: 'ready'; version: string }
  | { stage: 'installing' }
  | { stage: 'failed'; message: string };
export interface AtStart { to: string | null; behind: number }
export interface Done { from: string; to: string; behind: number }

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const notes = (v: unknown): string[] => (Array.isArray(v) ? v.filter((n): n is string => typeof n === 'string') : []);

/** The release record as the cloud sends it, with every field checked. */
export function readReleaseCheck(raw: unknown): ReleaseCheck | null {
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  if (typeof r.updateAvailable !== 'boolean') return null;
  const l = r.latest && typeof r.latest === 'object' ? (r.latest as Record<string, unknown>) : null;
  const latest = l && str(l.version)
    ? { version: str(l.version), name: str(l.name), releasedAt: str(l.releasedAt), notes: notes(l.notes), downloadUrl: str(l.downloadUrl) }
    : null;
  const changes = Array.isArray(r.changesSinceYours) ? r.changesSinceYours : [];
  const changesSinceYours = changes.filter((c): c is Record<string, unknown> => !!c && typeof c === 'object' && str((c as Record<string, unknown>).version) !== '')
    .map((c) => ({ version: str(c.version), name: str(c.name), notes: notes(c.notes), important: c.important === true }));
  return { updateAvailable: r.updateAvailable, latest, changesSinceYours };
}

export function readReleases(raw: unknown): Release[] | null {
  const list = raw && typeof raw === 'object' ? (raw as { releases?: unknown }).releases : null;
  if (!Array.isArray(list)) return null;
  return list.filter((c): c is Record<string, unknown> => !!c && typeof c === 'object' && str((c as Record<string, unknown>).version) !== '')
    .map((c) => ({ version: str(c.version), name: str(c.name), releasedAt: str(c.releasedAt), notes: notes(c.notes), important: c.important === true }));
}

export function behindOf(check: ReleaseCheck | null): number {
  return check?.updateAvailable ? check.changesSinceYours.length : 0;
}

export function importantOf(check: ReleaseCheck | null): boolean {
  return Boolean(check?.updateAvailable && check.changesSinceYours.some((c) => c.important));
}

// ---- kept records (read and write errors are ignored) ----------------------------------------

export function readKey<T>(key: string, valid: (v: unknown) => v is T): T | null {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return null;
    const v: unknown = JSON.parse(text);
    return valid(v) ? v : null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: unknown): void {
  try { localStorage.setItem(key, JSON.stringify(value)); } catch { /* a lost record only means one more check */ }
}

export function removeKey(key: string): void {
  try { localStorage.removeItem(key); } catch { /* nothing to do */ }
}

export const isAtStart = (v: unknown): v is AtStart => !!v && typeof v === 'object'
  && ((v as AtStart).to === null || typeof (v as AtStart).to === 'string') && typeof (v as AtStart).behind === 'number';
export const isDone = (v: unknown): v is Done => !!v && typeof v === 'object'
  && typeof (v as Done).from === 'string' && typeof (v as Done).to === 'string' && typeof (v as Done).behind === 'number';
export const isReleases = (v: unknown): v is Release[] => Array.isArray(v)
  && v.every((r) => !!r && typeof r === 'object' && typeof (r as Release).version === 'string');

/** At start: the just-updated notice when this is the version the last install put in; the
 *  record is dropped whenever it names another starting version. */
export function takeJustUpdated(): { to: string; behind: number } | null {
  const done = readKey(DONE_KEY, isDone);
  if (!done) return null;
  if (done.from === APP_VERSION) return null;
  removeKey(DONE_KEY);
  return done.to === APP_VERSION ? { to: done.to, behind: done.behind } : null;
}

// ---- what the bars and dialogs show ----------------------------------------------------------

export interface UpdateAction { label: string; enabled: boolean; run: 'download' | 'install' | null }

export function updateAction(progress: UpdateProgress | null, held: boolean): UpdateAction {
  switch (progress?.stage) {
    case 'checking': return { label: translate('Preparing…'), enabled: false, run: null };
    case 'downloading':
      return { label: progress.percent !== null ? translateWith('Downloading {0}%', progress.percent) : translate('Downloading…'), enabled: false, run: null };
    case 'installing': return { label: translate('Installing…'), enabled: false, run: null };
    case 'ready': return { label: translate('Restart to update'), enabled: true, run: 'install' };
    case 'none': return { label: translate('Not ready yet — try later'), enabled: false, run: null };
    case 'failed': return { label: translate('Try again'), enabled: true, run: held ? 'install' : 'download' };
    default: return { label: translate('Download update'), enabled: true, run: 'download' };
  }
}

export function updateAdvice(important: boolean, behind: number): string {
  if (important) return translate('This update fixes something wrong in your version. Please update today.');
  if (behind >= 2) return translateWith('You are {0} versions behind. Quorvel will update by itself the next time it opens.', behind);
  return translate('Download it now and restart when the counter is free. A downloaded update is put in the next time Quorvel opens.');
}

/** The release's own download page only when it is https on the maker's host; else the maker's
 *  fixed download page; nothing when the build names no maker host. */
export function downloadPage(candidate: string, makerOrigin: string): string | null {
  let maker: URL;
  try { maker = new URL(makerOrigin); } catch { return null; }
  if (maker.protocol !== 'https:') return null;
  const fixed = new URL('/download', maker.origin).href;
  try {
    const u = new URL(candidate);
    return u.protocol === 'https:' && u.host === maker.host && !u.username && !u.password ? u.href : fixed;
  } catch {
    return fixed;
  }
}

export function makerWebOrigin(): string {
  return String(import.meta.env?.VITE_MAKER_WEB_ORIGIN ?? '').trim();
}
