// Theme preference and palette: where they are kept and how a preference becomes the theme on
// screen. The pre-paint script (public/theme-boot.js) reads the same device key before any frame.
import { useCallback, useEffect, useLayoutEffect, useState, useSyncExternalStore } from 'react';

export type ThemePref = 'light' | 'dark' | 'system';
export type Theme = 'light' | 'dark';

export const THEME_KEY = 'morvanta.theme';
export const PALETTE_KEY = 'vq.palette.current';
export const PALETTE = 'teal';
export const DARK_QUERY = '(prefers-color-scheme: dark)';

export function modeKey(shop: string | null | undefined): string {
  return `vq.mode:${shop || 'none'}`;
}

export function paletteKey(shop: string): string {
  return `vq.palette:${shop}`;
}

function read(key: string): string | null {
  try { return localStorage.getItem(key); } catch { return null; }
}

function write(key: string, value: string): void {
  try { localStorage.setItem(key, value); } catch { /* storage full or blocked: nothing to keep */ }
}

function asPref(v: string | null): ThemePref | null {
  if (v === null) return null;
  return v === 'light' || v === 'dark' ? v : 'system';
}

/** The shop's own preference, else the device's; "system" when neither says light or dark. */
export function themePrefOf(shop: string | null | undefined): ThemePref {
  return asPref(read(modeKey(shop))) ?? asPref(read(THEME_KEY)) ?? 'system';
}

export function storeThemePref(shop: string | null | undefined, pref: ThemePref): void {
  if (shop) write(modeKey(shop), pref);
  write(THEME_KEY, pref);
}

/** The one palette of this edition; an older per-shop palette choice is dropped. */
export function resetPalette(shop: string | null | undefined): void {
  try { document.documentElement.setAttribute('data-palette', PALETTE); } catch { /* no document */ }
  write(PALETTE_KEY, PALETTE);
  if (shop) {
    try { localStorage.removeItem(paletteKey(shop)); } catch { /* blocked */ }
  }
}

export function resolveTheme(pref: ThemePref, systemDark: boolean): Theme {
  return pref === 'system' ? (systemDark ? 'dark' : 'light') : pref;
}

function darkQuery(): MediaQueryList | null {
  try { return typeof window !== 'undefined' && window.matchMedia ? window.matchMedia(DARK_QUERY) : null; }
  catch { return null; }
}

export function systemPrefersDark(): boolean {
  return darkQuery()?.matches ?? false;
}

/** Puts the resolved theme on the page and remembers the preference for the next start. */
export function applyTheme(pref: ThemePref, theme: Theme): void {
  try { document.documentElement.setAttribute('data-theme', theme); } catch { /* no document */ }
  write(THEME_KEY, pref);
}

function subscribeDark(onChange: () => void): () => void {
  const q = darkQuery();
  if (!q) return () => {};
  if (q.addEventListener) {
    q.addEventListener('change', onChange);
    return () => q.removeEventListener('change', onChange);
  }
  q.addListener?.(onChange);
  return () => q.removeListener?.(onChange);
}

/** Follows the system's dark-mode setting live. */
export function useSystemDark(): boolean {
  return useSyncExternalStore(subscribeDark, systemPrefersDark, () => false);
}

export interface ThemeState {
  pref: ThemePref;
  theme: Theme;
  /** Stores the preference for the open shop (and the device) and applies it. */
  setPref: (pref: ThemePref) => void;
}

/**
 * The application root's theme: the preference of the open shop (null when none is open), the
 * system scheme watched for the root's whole life, applied before the browser paints.
 */
export function useThemeState(shop: string | null): ThemeState {
  const [pref, setPrefState] = useState<ThemePref>(() => themePrefOf(shop));
  const systemDark = useSystemDark();
  const theme = resolveTheme(pref, systemDark);

  const [seenShop, setSeenShop] = useState(shop);
  if (seenShop !== shop) {
    // A change of shop (or a sign-out) reads that shop's preference again during this render.
    setSeenShop(shop);
    setPrefState(themePrefOf(shop));
  }
  useEffect(() => { resetPalette(shop); }, [shop]);

  useLayoutEffect(() => { applyTheme(pref, theme); }, [pref, theme]);

  const setPref = useCallback((next: ThemePref) => {
    storeThemePref(shop, next);
    setPrefState(next);
  }, [shop]);

  return { pref, theme, setPref };
}
