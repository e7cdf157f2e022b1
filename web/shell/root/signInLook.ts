// A copy of the sign-in screen as it first shows, kept in browser storage so that the next start
// can paint it before the interface's code has run (public/signin-look.js reads it). A look only:
// losing it costs one start its early paint. Kept in the desktop shell only, and only while the
// screen is untouched, so nothing typed, no notice and no error ever goes into storage.
import { isPackagedBuild } from '../../cloud/bridge';
import { getLang } from '../../i18n/translate';

export const SIGNIN_LOOK_KEY = 'vq.signin.look';

/** What the early script saw at this start: the page's files, theme and language, as one key. */
export type StartLook = { key: string; theme: string; palette: string; lang: string };

function startLook(): StartLook | null {
  const v = (globalThis as { __palventoLook?: unknown }).__palventoLook;
  if (!v || typeof v !== 'object') return null;
  const l = v as Record<string, unknown>;
  return typeof l.key === 'string' && typeof l.theme === 'string' && typeof l.palette === 'string' && typeof l.lang === 'string'
    ? { key: l.key, theme: l.theme, palette: l.palette, lang: l.lang } : null;
}

/** The screen under #root as markup that takes no input, or nothing when it is not as it first shows. */
export function signInCopy(doc: Document): string | null {
  const screen = doc.querySelector('#root > .auth');
  // The sign-in screen's own field: the lock screen and the held-work screen share its frame.
  if (!screen || !screen.querySelector('.auth-card input[autocomplete="username"]')) return null;
  if (screen.querySelector('[role="status"], [role="alert"]') || doc.querySelector('[role="dialog"], dialog[open]')) return null;
  const fields = [...screen.querySelectorAll('input, textarea')] as Array<HTMLInputElement | HTMLTextAreaElement>;
  if (fields.some((f) => f.value !== '')) return null;
  const copy = screen.cloneNode(true) as HTMLElement;
  for (const f of copy.querySelectorAll('input, textarea')) {
    f.removeAttribute('value');
    f.setAttribute('readonly', '');
  }
  // A list's choice is the element's state, not markup: written out so the copy shows it.
  const lists = [...screen.querySelectorAll('select')];
  copy.querySelectorAll('select').forEach((s, i) => {
    for (const o of s.options) o.removeAttribute('selected');
    s.options[lists[i]?.selectedIndex ?? -1]?.setAttribute('selected', '');
  });
  copy.setAttribute('inert', '');
  return copy.outerHTML;
}

/**
 * Keeps the copy when it differs from the one kept; true when one is kept now. Only under this
 * start's key, and only while the screen still has the theme and language the start had.
 */
export function keepSignInLook(doc: Document = document, storage: Storage | null = safeLocalStorage(),
  packaged: boolean = isPackagedBuild(), look: StartLook | null = startLook()): boolean {
  if (!packaged || !storage || !look) return false;
  const el = doc.documentElement;
  if (el.getAttribute('data-theme') !== look.theme || el.getAttribute('data-palette') !== look.palette || getLang() !== look.lang) return false;
  const html = signInCopy(doc);
  if (html === null) return false;
  const text = JSON.stringify({ key: look.key, html });
  try {
    if (storage.getItem(SIGNIN_LOOK_KEY) !== text) storage.setItem(SIGNIN_LOOK_KEY, text);
  } catch {
    return false;
  }
  return true;
}

function safeLocalStorage(): Storage | null {
  try { return typeof localStorage === 'undefined' ? null : localStorage; } catch { return null; }
}

/** Keeps the copy in a task after the next frame: a start may end soon after its first screen. */
export function keepAfterFirstFrame(keep: () => void = () => { keepSignInLook(); }): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => { setTimeout(keep, 0); });
  else setTimeout(keep, 0);
}
