import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const SCRIPT = readFileSync(join(__dirname, '../../public/theme-boot.js'), 'utf8');
const run = () => new Function(SCRIPT)();
const root = document.documentElement;

function system(dark: boolean | 'none') {
  if (dark === 'none') vi.stubGlobal('matchMedia', undefined);
  else vi.stubGlobal('matchMedia', vi.fn((q: string) => ({ matches: dark && q === '(prefers-color-scheme: dark)', media: q })));
}

beforeEach(() => {
  root.setAttribute('data-theme', 'light');
  root.removeAttribute('data-palette');
});
afterEach(() => { vi.restoreAllMocks(); vi.unstubAllGlobals(); });

describe('the pre-paint theme script', () => {
  it.each([
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    [null, true, 'dark'],
    [null, false, 'light'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['Dark', true, 'dark'],
    [null, 'none', 'light'],
  ] as const)('stored %s, system dark %s → %s', (stored, dark, theme) => {
    if (stored !== null) localStorage.setItem('morvanta.theme', stored);
    system(dark);
    run();
    expect(root.getAttribute('data-theme')).toBe(theme);
    expect(root.getAttribute('data-palette')).toBe('teal');
  });

  it.each([['teal'], ['rose'], ['teal-2'], [null]])('palette %s → teal', (stored) => {
    if (stored) localStorage.setItem('vq.palette.current', stored);
    system(false);
    run();
    expect(root.getAttribute('data-palette')).toBe('teal');
  });

  it.each([[true, 'dark'], [false, 'light']] as const)('storage that throws: follows the system (dark %s)', (dark, theme) => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('SecurityError'); });
    system(dark);
    expect(run).not.toThrow();
    expect(root.getAttribute('data-theme')).toBe(theme);
    expect(root.getAttribute('data-palette')).toBe('teal');
  });

  it('ends silently when even the media query throws, leaving the markup\'s light theme', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('SecurityError'); });
    vi.stubGlobal('matchMedia', () => { throw new Error('no media queries'); });
    expect(run).not.toThrow();
    expect(root.getAttribute('data-theme')).toBe('light');
  });

  it('ends silently when the browser has no storage at all', () => {
    vi.stubGlobal('localStorage', undefined);
    system(true);
    expect(run).not.toThrow();
    expect(root.getAttribute('data-theme')).toBe('dark');
  });
});

describe('the page loads it', () => {
  const html = readFileSync(join(__dirname, '../../index.html'), 'utf8');
  const page = new DOMParser().parseFromString(html, 'text/html');
  const scripts = [...page.querySelectorAll('head script')];

  it('as a plain blocking script ahead of the interface module, so the theme is set before the first frame', () => {
    const boot = scripts.findIndex((s) => /theme-boot\.js$/.test(s.getAttribute('src') ?? ''));
    const main = scripts.findIndex((s) => s.getAttribute('type') === 'module');
    expect(boot).toBeGreaterThanOrEqual(0);
    expect(boot).toBeLessThan(main);
    const tag = scripts[boot];
    expect([tag.getAttribute('type'), tag.hasAttribute('async'), tag.hasAttribute('defer')]).toEqual([null, false, false]);
  });

  it('from the public folder by its root path, so the build copies it as it is instead of trying to bundle it', () => {
    expect(scripts.map((s) => s.getAttribute('src')).filter((s) => s && !/main\.tsx$/.test(s))).toEqual(['/theme-boot.js']);
  });
});
