import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SignInScreen } from '../../auth/SignInScreen';
import { setSigninNotice } from '../../auth/errorText';
import { resetSessionForTests } from '../../cloud/session';
import { keepAfterFirstFrame, keepSignInLook, SIGNIN_LOOK_KEY, signInCopy } from './signInLook';

const SCRIPT = readFileSync(join(__dirname, '../../public/signin-look.js'), 'utf8');
const runEarlyPaint = () => new Function(SCRIPT)();

// The page as the build serves it: its files in the head, the root in the body.
function page() {
  document.head.innerHTML = '<script src="./theme-boot.js"></script><script type="module" src="./assets/index-A1.js"></script>'
    + '<link rel="stylesheet" href="./assets/index-B2.css"><script src="/signin-look.js"></script>';
  document.documentElement.setAttribute('data-theme', 'light');
  document.documentElement.setAttribute('data-palette', 'teal');
  let root = document.getElementById('root');
  if (!root) {
    root = document.createElement('div');
    root.id = 'root';
    document.body.appendChild(root);
  }
  return root;
}

function inShell(on: boolean) {
  vi.unstubAllGlobals();
  if (!on) return;
  vi.stubGlobal('__palvento', { key: 'k'.repeat(20) });
  vi.stubGlobal('webkit', { messageHandlers: { palvento: { postMessage: vi.fn() } } });
}

/** A start: the root empty, the early script run over it (it notes the start's look, and paints a kept copy). */
function start(shell = true) {
  cleanup();
  const root = page();
  root.innerHTML = '';
  inShell(shell);
  runEarlyPaint();
  return root;
}

const draw = (root: HTMLElement) => render(<SignInScreen onSignedIn={() => {}} theme="light" onSetTheme={() => {}} />, { container: root });

/** A start that draws the sign-in screen and keeps its copy, as the shell does. */
function drawAndKeep() {
  const root = start();
  const view = draw(root);
  const kept = keepSignInLook(document, localStorage, true);
  return { root, view, kept };
}

const nextStart = start;

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetSessionForTests();
  delete (window as { __palventoLook?: unknown }).__palventoLook;
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.useRealTimers(); });

describe('the sign-in screen kept for the next start', () => {
  it('is the screen as drawn, taking no input: fields read-only without values, the whole inert, the language chosen marked', () => {
    localStorage.setItem('morvanta.lang', 'en');
    const { kept } = drawAndKeep();
    expect(kept).toBe(true);
    const copy = new DOMParser().parseFromString(JSON.parse(localStorage.getItem(SIGNIN_LOOK_KEY)!).html, 'text/html').body.firstElementChild!;
    expect(copy.classList.contains('auth')).toBe(true);
    expect(copy.hasAttribute('inert')).toBe(true);
    expect(copy.querySelector('.auth-card')).not.toBeNull();
    const fields = [...copy.querySelectorAll('input')];
    expect(fields.length).toBeGreaterThan(0);
    expect(fields.every((f) => f.hasAttribute('readonly') && !f.hasAttribute('value'))).toBe(true);
    expect(copy.querySelector('select option[selected]')?.getAttribute('value')).toBe('en');
  });

  it.each([
    ['something typed', () => fireEvent.change(screen.getByLabelText('Email or mobile number'), { target: { value: 'asha@shop.in' } })],
    ['a password typed', () => fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'secret12' } })],
  ])('is not kept with %s, so nothing typed reaches storage', (_, act) => {
    draw(start());
    act();
    expect(signInCopy(document)).toBeNull();
    expect(keepSignInLook(document, localStorage, true)).toBe(false);
    expect(localStorage.getItem(SIGNIN_LOOK_KEY)).toBeNull();
  });

  it.each([
    ['with a notice on the screen', () => setSigninNotice('You were signed out on this computer.'), true, true],
    ['outside the desktop shell', () => {}, false, true],
    ['without the early script\'s note of this start', () => {}, true, false],
    ['once the theme has changed since the start', () => document.documentElement.setAttribute('data-theme', 'dark'), true, true],
  ] as const)('is not kept %s', (_, before, shell, noted) => {
    const root = start();
    if (!noted) delete (window as { __palventoLook?: unknown }).__palventoLook;
    before();
    draw(root);
    expect(keepSignInLook(document, localStorage, shell)).toBe(false);
    expect(localStorage.getItem(SIGNIN_LOOK_KEY)).toBeNull();
  });

  it('is kept in a task after the first frame, not before it', () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    const keep = vi.fn();
    keepAfterFirstFrame(keep);
    vi.runAllTimers();
    expect(keep).not.toHaveBeenCalled();
    frames[0](0);
    expect(keep).not.toHaveBeenCalled();
    vi.runAllTimers();
    expect(keep).toHaveBeenCalledTimes(1);
  });

  it('is never the lock screen or the held-work screen, which share the sign-in frame', () => {
    const root = start();
    root.innerHTML = '<div class="auth"><div class="auth-card lock-card"><input aria-label="PIN"></div></div>';
    expect(signInCopy(document)).toBeNull();
    expect(keepSignInLook(document, localStorage, true)).toBe(false);
  });
});

describe('the early paint of the next start', () => {
  it('paints the kept screen into the empty root, inert, in the shell', () => {
    drawAndKeep();
    const root = nextStart();
    expect(root.querySelector('.auth .auth-card')).not.toBeNull();
    expect(root.firstElementChild!.hasAttribute('inert')).toBe(true);
    expect(root.querySelector('input[aria-label="Email or mobile number"]')!.hasAttribute('readonly')).toBe(true);
  });

  it.each([
    ['outside the shell', () => {}, false],
    ['with a session kept', () => localStorage.setItem('morvanta.session.v1', '{"accessToken":"a"}'), true],
    ['with a session of this tab', () => sessionStorage.setItem('morvanta.session.v1', '{"accessToken":"a"}'), true],
    ['with an update waiting at start', () => localStorage.setItem('vq.update.atStart', '{}'), true],
    ['with a notice for the sign-in page', () => setSigninNotice('Signed out.'), true],
    ['after a change of language', () => localStorage.setItem('morvanta.lang', 'hi'), true],
    ['with a new build of the files', () => { document.head.querySelector('script[type="module"]')!.setAttribute('src', './assets/index-C3.js'); }, true],
    ['with a copy that carries a script', () => {
      const k = JSON.parse(localStorage.getItem(SIGNIN_LOOK_KEY)!);
      localStorage.setItem(SIGNIN_LOOK_KEY, JSON.stringify({ ...k, html: '<div class="auth"><img src="x" onerror="alert(1)"><div class="auth-card"></div></div>' }));
    }, true],
    ['with a copy that cannot be read', () => localStorage.setItem(SIGNIN_LOOK_KEY, '{not json'), true],
  ] as const)('paints nothing %s', (_, change, shell) => {
    drawAndKeep();
    cleanup();
    const root = page();
    root.innerHTML = '';
    change();
    inShell(shell);
    runEarlyPaint();
    expect(root.innerHTML).toBe('');
  });

  it('paints nothing over a root the interface has already drawn', () => {
    drawAndKeep();
    cleanup();
    const root = page();
    root.innerHTML = '<div class="counter"></div>';
    inShell(true);
    runEarlyPaint();
    expect(root.innerHTML).toBe('<div class="counter"></div>');
  });

  it('waits for the first faces before it paints, as the interface does', async () => {
    drawAndKeep();
    let faces!: () => void;
    const arrived = new Promise<void>((r) => { faces = r; });
    const load = vi.fn(() => arrived);
    Object.defineProperty(document, 'fonts', { configurable: true, value: { load } });
    try {
      const root = nextStart();
      expect(load).toHaveBeenCalledTimes(4);
      expect(root.innerHTML).toBe('');
      faces();
      await new Promise((r) => setTimeout(r, 0));
      expect(root.querySelector('.auth-card')).not.toBeNull();
    } finally {
      delete (document as unknown as { fonts?: unknown }).fonts;
    }
  });
});
