import { act, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ThemePill } from './brand';
import {
  resetPalette, resolveTheme, storeThemePref, themePrefOf, useThemeState, type ThemePref,
} from './theme';

// A controllable "(prefers-color-scheme: dark)".
function fakeSystem(dark: boolean) {
  const listeners = new Set<() => void>();
  const mql = {
    get matches() { return dark; },
    media: '(prefers-color-scheme: dark)',
    addEventListener: (_: string, l: () => void) => listeners.add(l),
    removeEventListener: (_: string, l: () => void) => listeners.delete(l),
  };
  vi.stubGlobal('matchMedia', vi.fn(() => mql));
  return { set(next: boolean) { dark = next; for (const l of [...listeners]) l(); } };
}

function refuseStorage() {
  for (const m of ['getItem', 'setItem', 'removeItem'] as const) {
    vi.spyOn(Storage.prototype, m).mockImplementation(() => { throw new Error('denied'); });
  }
}

beforeEach(() => {
  document.documentElement.removeAttribute('data-theme');
  document.documentElement.removeAttribute('data-palette');
});
afterEach(() => { vi.restoreAllMocks(); vi.unstubAllGlobals(); });

describe('theme keys', () => {
  it.each<[Record<string, string>, string | null, ThemePref]>([
    [{}, null, 'system'],
    [{ 'morvanta.theme': 'dark' }, null, 'dark'],
    [{ 'morvanta.theme': 'dark', 'vq.mode:none': 'light' }, null, 'light'],
    [{ 'morvanta.theme': 'light', 'vq.mode:b1': 'dark' }, 'b1', 'dark'],
    [{ 'morvanta.theme': 'light', 'vq.mode:b2': 'dark' }, 'b1', 'light'],
    [{ 'morvanta.theme': 'dark', 'vq.mode:b1': 'system' }, 'b1', 'system'],
    [{ 'morvanta.theme': 'purple' }, null, 'system'],
  ])('stored %j, shop %s → %s', (stored, shop, pref) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(themePrefOf(shop)).toBe(pref);
  });

  it('stores per shop and for the device', () => {
    storeThemePref('b1', 'dark');
    expect(localStorage.getItem('vq.mode:b1')).toBe('dark');
    expect(localStorage.getItem('morvanta.theme')).toBe('dark');
    storeThemePref(null, 'system');
    expect(localStorage.getItem('vq.mode:none')).toBeNull();
    expect(localStorage.getItem('morvanta.theme')).toBe('system');
  });

  it('resets the palette to teal and drops the shop\'s old choice', () => {
    localStorage.setItem('vq.palette.current', 'rose');
    localStorage.setItem('vq.palette:b1', 'rose');
    resetPalette('b1');
    expect(document.documentElement.getAttribute('data-palette')).toBe('teal');
    expect(localStorage.getItem('vq.palette.current')).toBe('teal');
    expect(localStorage.getItem('vq.palette:b1')).toBeNull();
  });

  it('treats a storage that throws as empty and never throws itself', () => {
    refuseStorage();
    expect(themePrefOf('b1')).toBe('system');
    expect(() => storeThemePref('b1', 'dark')).not.toThrow();
    expect(() => resetPalette('b1')).not.toThrow();
    expect(document.documentElement.getAttribute('data-palette')).toBe('teal');
  });

  it('resolves system by the system scheme', () => {
    expect(resolveTheme('system', true)).toBe('dark');
    expect(resolveTheme('system', false)).toBe('light');
    expect(resolveTheme('light', true)).toBe('light');
  });
});

describe('useThemeState', () => {
  it('follows the system scheme live while the preference is system', () => {
    const sys = fakeSystem(false);
    const { result } = renderHook(() => useThemeState(null));
    expect(result.current.theme).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    act(() => sys.set(true));
    expect(result.current.theme).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    // the preference, not the resolved theme, is kept for the next start
    expect(localStorage.getItem('morvanta.theme')).toBe('system');
  });

  it('sets a shop preference and re-reads it when the shop changes', () => {
    fakeSystem(false);
    localStorage.setItem('vq.mode:b2', 'dark');
    localStorage.setItem('vq.palette:b2', 'rose');
    const { result, rerender } = renderHook(({ shop }) => useThemeState(shop), { initialProps: { shop: 'b1' as string | null } });
    act(() => result.current.setPref('dark'));
    expect(localStorage.getItem('vq.mode:b1')).toBe('dark');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
    act(() => result.current.setPref('light'));
    rerender({ shop: 'b2' });
    expect(result.current.pref).toBe('dark');
    expect(localStorage.getItem('vq.palette:b2')).toBeNull();
    expect(localStorage.getItem('morvanta.theme')).toBe('dark');
    rerender({ shop: null });
    // signed out: the device key (last written "dark") decides
    expect(result.current.pref).toBe('dark');
    expect(document.documentElement.getAttribute('data-palette')).toBe('teal');
  });

  it('works without storage', () => {
    fakeSystem(true);
    refuseStorage();
    const { result } = renderHook(() => useThemeState('b1'));
    expect(result.current.theme).toBe('dark');
    act(() => result.current.setPref('light'));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
  });
});

describe('ThemePill', () => {
  it('offers the other theme and names it', () => {
    const onSet = vi.fn();
    const { rerender } = render(<ThemePill theme="light" onSetTheme={onSet} />);
    fireEvent.click(screen.getByRole('button', { name: 'Dark mode' }));
    expect(onSet).toHaveBeenCalledWith('dark');
    rerender(<ThemePill theme="dark" onSetTheme={onSet} inBar />);
    const b = screen.getByRole('button', { name: 'Light mode' });
    expect(b.className).toBe('theme-pill in-bar');
    fireEvent.click(b);
    expect(onSet).toHaveBeenLastCalledWith('light');
  });
});
