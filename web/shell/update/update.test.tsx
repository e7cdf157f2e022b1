import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DownloadedUpdate, UpdateStage } from '../../cloud/desktop';
import { ReleaseHistory, UpdateBars } from './UpdateBars';
import { UpdatePrompt } from './UpdatePrompt';
import { UpdateProvider, type UpdateServices } from './UpdateProvider';
import { BUILD_ID } from '../look/build-id';
import {
  AT_START_KEY, DONE_KEY, HISTORY_KEY, downloadPage, takeJustUpdated, updateAction, updateAdvice, type UpdateProgress,
} from './updateState';

const release = (version: string, important = false) => ({ version, name: `Quorvel ${version}`, notes: [`Notes of ${version}`], important });
const record = (changes: ReturnType<typeof release>[]) => ({
  updateAvailable: changes.length > 0,
  latest: { version: changes[0]?.version ?? '0.7.2', name: `Quorvel ${changes[0]?.version}`, releasedAt: '2026-12-05T09:00:00Z', notes: ['Faster bills'], downloadUrl: 'https://evil.example/x' },
  changesSinceYours: changes,
});
const kept = (key: string) => { const t = localStorage.getItem(key); return t === null ? null : JSON.parse(t); };

/** Fake shell services: a check reply, a download that yields a package whose install is watched. */
function fakeShell(over: Partial<UpdateServices> & { reply?: unknown; pkgVersion?: string | null; installFails?: boolean } = {}) {
  const installs: string[] = [];
  const pkg = (v: string): DownloadedUpdate => ({
    version: v,
    install: async () => { installs.push(v); if (over.installFails) throw new Error('disk full'); },
  });
  const services: UpdateServices = {
    packaged: () => true,
    latest: async () => over.reply ?? record([]),
    download: async (on: (s: UpdateStage) => void) => {
      on({ stage: 'checking' });
      if (over.pkgVersion === null) { on({ stage: 'none' }); return null; }
      on({ stage: 'downloading', percent: 40 });
      on({ stage: 'ready', version: over.pkgVersion ?? '0.7.3' });
      return pkg(over.pkgVersion ?? '0.7.3');
    },
    billOnScreen: () => false,
    servedStamp: async () => BUILD_ID,
    ...over,
  };
  return { services, installs };
}

const flush = () => act(async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); });

function mount(services: UpdateServices, billOnScreen: () => boolean = services.billOnScreen) {
  return render(<UpdateProvider services={services}><div>the counter</div><UpdateBars /><UpdatePrompt billOnScreen={billOnScreen} /></UpdateProvider>);
}

beforeEach(() => localStorage.clear());
afterEach(() => { cleanup(); vi.useRealTimers(); });

describe('the action and the advice', () => {
  it.each<[UpdateProgress | null, boolean, string, boolean, string | null]>([
    [{ stage: 'checking' }, false, 'Preparing…', false, null],
    [{ stage: 'downloading', percent: 42 }, false, 'Downloading 42%', false, null],
    [{ stage: 'downloading', percent: null }, false, 'Downloading…', false, null],
    [{ stage: 'installing' }, true, 'Installing…', false, null],
    [{ stage: 'ready', version: '0.7.3' }, true, 'Restart to update', true, 'install'],
    [{ stage: 'none' }, false, 'Not ready yet — try later', false, null],
    [{ stage: 'failed', message: 'x' }, true, 'Try again', true, 'install'],
    [{ stage: 'failed', message: 'x' }, false, 'Try again', true, 'download'],
    [null, false, 'Download update', true, 'download'],
  ])('%j (held %s) reads "%s"', (progress, held, label, enabled, run) => {
    expect(updateAction(progress, held)).toEqual({ label, enabled, run });
  });

  it('advises by importance, then by how far behind', () => {
    expect(updateAdvice(true, 3)).toBe('This update fixes something wrong in your version. Please update today.');
    expect(updateAdvice(false, 3)).toBe('You are 3 versions behind. Quorvel will update by itself the next time it opens.');
    expect(updateAdvice(false, 1)).toMatch(/^Download it now/);
  });

  it.each([
    ['https://quorvel.example/get/0.7.3', 'https://quorvel.example', 'https://quorvel.example/get/0.7.3'],
    ['http://quorvel.example/get', 'https://quorvel.example', 'https://quorvel.example/download'],
    ['https://quorvel.example.evil.example/get', 'https://quorvel.example', 'https://quorvel.example/download'],
    ['https://user@quorvel.example/get', 'https://quorvel.example', 'https://quorvel.example/download'],
    ['javascript:alert(1)', 'https://quorvel.example', 'https://quorvel.example/download'],
    ['not a url', 'https://quorvel.example', 'https://quorvel.example/download'],
    ['https://quorvel.example/get', '', null],
    ['https://quorvel.example/get', 'http://quorvel.example', null],
  ])('the download page for %s on maker %s is %s', (candidate, maker, page) => {
    expect(downloadPage(candidate, maker)).toBe(page);
  });

  it('shows the just-updated notice once, only in the version the install put in', () => {
    localStorage.setItem(DONE_KEY, JSON.stringify({ from: '0.7.1', to: '0.7.2', behind: 1 }));
    expect(takeJustUpdated()).toEqual({ to: '0.7.2', behind: 1 });
    expect(localStorage.getItem(DONE_KEY)).toBeNull();
    expect(takeJustUpdated()).toBeNull();
    localStorage.setItem(DONE_KEY, JSON.stringify({ from: '0.7.2', to: '0.7.3', behind: 1 }));
    expect(takeJustUpdated()).toBeNull();  // the install has not happened yet: kept
    expect(kept(DONE_KEY)).not.toBeNull();
    localStorage.setItem(DONE_KEY, JSON.stringify({ from: '0.7.0', to: '0.7.1', behind: 1 }));
    expect(takeJustUpdated()).toBeNull();
    expect(localStorage.getItem(DONE_KEY)).toBeNull();
  });
});

describe('the update state in the shell', () => {
  it('a check two releases ahead writes the at-start record at once; the next start installs without a click', async () => {
    const first = fakeShell({ reply: record([release('0.7.4'), release('0.7.3')]) });
    mount(first.services);
    await flush();
    expect(kept(AT_START_KEY)).toEqual({ to: '0.7.4', behind: 2 });
    expect(screen.getByRole('status').getAttribute('data-important')).toBe('true');
    cleanup();

    const next = fakeShell({ pkgVersion: '0.7.4' });
    mount(next.services);
    expect(screen.getByText('Updating Quorvel to 0.7.4…')).toBeTruthy();
    expect(screen.queryByText('the counter')).toBeNull();
    await flush();
    expect(next.installs).toEqual(['0.7.4']);
    expect(kept(DONE_KEY)).toEqual({ from: '0.7.2', to: '0.7.4', behind: 2 });
    expect(localStorage.getItem(AT_START_KEY)).toBeNull();
  });

  it('a failed install at start shows the interface with the failure and keeps the record for the next start', async () => {
    localStorage.setItem(AT_START_KEY, JSON.stringify({ to: '0.7.3', behind: 1 }));
    const s = fakeShell({ installFails: true });
    mount(s.services);
    await flush();
    expect(s.installs).toEqual(['0.7.3']);
    expect(screen.getByText('the counter')).toBeTruthy();
    expect(screen.getByText('The update could not finish · disk full')).toBeTruthy();
    expect(kept(AT_START_KEY)).toEqual({ to: '0.7.3', behind: 1 });
    expect(localStorage.getItem(DONE_KEY)).toBeNull();
  });

  it('"Open without updating" shows the interface, holds the package and keeps the record', async () => {
    localStorage.setItem(AT_START_KEY, JSON.stringify({ to: null, behind: 1 }));
    let finish!: (p: DownloadedUpdate) => void;
    const s = fakeShell();
    s.services.download = () => new Promise((r) => { finish = r; });
    mount(s.services);
    expect(screen.getByText('Updating Quorvel…')).toBeTruthy();
    fireEvent.click(screen.getByText('Open without updating'));
    expect(screen.getByText('the counter')).toBeTruthy();
    await act(async () => finish({ version: '0.7.3', install: async () => { throw new Error('must not run'); } }));
    expect(kept(AT_START_KEY)).toEqual({ to: '0.7.3', behind: 1 });
  });

  it('with a bill on screen the install only shows the held message for 8 s; after the bill it installs', async () => {
    let bill = true;
    const s = fakeShell({ reply: record([release('0.7.3')]), billOnScreen: () => bill });
    mount(s.services, () => false);
    await flush();
    fireEvent.click(screen.getAllByText('Update now')[0]);
    await flush();
    expect(kept(AT_START_KEY)).toEqual({ to: '0.7.3', behind: 1 });
    vi.useFakeTimers();
    fireEvent.click(screen.getAllByText('Restart to update')[0]);
    const held = 'Save the bill on screen or keep it for later first — the update will wait.';
    expect(screen.getAllByText(held).length).toBeGreaterThan(0);
    expect(s.installs).toEqual([]);
    act(() => { vi.advanceTimersByTime(8000); });
    expect(screen.queryAllByText(held)).toEqual([]);
    vi.useRealTimers();
    bill = false;
    fireEvent.click(screen.getAllByText('Restart to update')[0]);
    await flush();
    expect(s.installs).toEqual(['0.7.3']);
    expect(kept(DONE_KEY)).toEqual({ from: '0.7.2', to: '0.7.3', behind: 1 });
    expect(localStorage.getItem(AT_START_KEY)).toBeNull();
  });

  it('a failed install puts the at-start record back and offers to try again', async () => {
    const s = fakeShell({ reply: record([release('0.7.3')]), installFails: true });
    mount(s.services, () => false);
    await flush();
    fireEvent.click(screen.getAllByText('Update now')[0]);
    await flush();
    fireEvent.click(screen.getAllByText('Restart to update')[0]);
    await flush();
    expect(localStorage.getItem(DONE_KEY)).toBeNull();
    expect(kept(AT_START_KEY)).toEqual({ to: '0.7.3', behind: 1 });
    expect(screen.getByText('The update could not finish · disk full')).toBeTruthy();
    expect(screen.getAllByText('Try again').length).toBeGreaterThan(0);
  });

  it('stage none after a click reads "Not ready yet — try later", disabled', async () => {
    const s = fakeShell({ reply: record([release('0.7.3')]), pkgVersion: null });
    mount(s.services, () => false);
    await flush();
    fireEvent.click(screen.getByText("What's new"));
    fireEvent.click(screen.getAllByText('Download update').at(-1)!);
    await flush();
    const b = screen.getAllByText('Not ready yet — try later');
    expect(b.every((x) => (x as HTMLButtonElement).disabled)).toBe(true);
  });

  it('the prompt: Enter on "Later" closes it without downloading; it waits while a bill is on screen', async () => {
    let downloads = 0;
    const s = fakeShell({ reply: record([release('0.7.3')]) });
    const real = s.services.download;
    s.services.download = (on) => { downloads++; return real(on); };
    let bill = true;
    vi.useFakeTimers({ shouldAdvanceTime: true });
    mount(s.services, () => bill);
    await flush();
    expect(screen.queryByText('Update ready')).toBeNull();
    bill = false;
    act(() => { vi.advanceTimersByTime(1000); });
    expect(screen.getByText('Update ready')).toBeTruthy();
    expect(screen.getByText('Version 0.7.3').parentElement?.textContent).toBe('Version 0.7.3 — Faster bills');
    expect(document.activeElement?.textContent).toBe('Update now');
    const later = screen.getAllByText('Later').at(-1)! as HTMLButtonElement;
    later.focus();
    fireEvent.keyDown(later, { key: 'Enter' });
    expect(screen.queryByText('Update ready')).toBeNull();
    expect(downloads).toBe(0);
  });

  it('after a restart into the new version the just-updated bar shows once and the key is gone', () => {
    localStorage.setItem(DONE_KEY, JSON.stringify({ from: '0.7.1', to: '0.7.2', behind: 3 }));
    mount(fakeShell().services);
    expect(screen.getByText('You were 3 versions behind — Quorvel updated to 0.7.2.')).toBeTruthy();
    expect(localStorage.getItem(DONE_KEY)).toBeNull();
    fireEvent.click(screen.getByText('OK'));
    expect(screen.queryByText(/Quorvel updated/)).toBeNull();
  });

  it('outside the shell nothing is checked or shown', async () => {
    const latest = vi.fn(async () => record([release('0.7.3')]));
    mount({ ...fakeShell().services, packaged: () => false, latest });
    await flush();
    expect(latest).not.toHaveBeenCalled();
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('the release history', () => {
  it('a failed load keeps showing the kept list with no error; with nothing kept it says how to get one', async () => {
    localStorage.setItem(HISTORY_KEY, JSON.stringify([{ ...release('0.7.2'), releasedAt: '2026-11-01T04:30:00Z' }]));
    render(<ReleaseHistory onClose={() => {}} load={() => Promise.reject(new Error('offline'))} />);
    await flush();
    expect(screen.getByText('Quorvel 0.7.2')).toBeTruthy();
    expect(screen.getByText('You are on this version')).toBeTruthy();
    expect(screen.queryByText('Connect once to read the list of versions.')).toBeNull();
    cleanup();
    localStorage.clear();
    render(<ReleaseHistory onClose={() => {}} load={() => Promise.reject(new Error('offline'))} />);
    await flush();
    expect(screen.getByText('Connect once to read the list of versions.')).toBeTruthy();
  });

  it('replaces the kept list with the fresh one and keeps it', async () => {
    const fresh = { releases: [{ ...release('0.7.3', true), releasedAt: '2026-12-05T09:00:00Z' }, { ...release('0.7.2'), releasedAt: '2026-11-01T04:30:00Z' }] };
    render(<ReleaseHistory onClose={() => {}} load={async () => fresh} />);
    await flush();
    expect(screen.getByText('Newest')).toBeTruthy();
    expect(screen.getByText('Important update')).toBeTruthy();
    expect(screen.getByText(/05 Dec 2026, 14:30/)).toBeTruthy();
    expect(kept(HISTORY_KEY).map((r: { version: string }) => r.version)).toEqual(['0.7.3', '0.7.2']);
  });
});

describe('a page older than the build served (plain browser)', () => {
  const newer = String(Number(BUILD_ID.slice(0, 4)) + 1) + BUILD_ID.slice(4);
  it.each<[string, () => Promise<string>, boolean]>([
    ['a newer stamp', async () => `${newer}\n`, true],
    ['its own stamp', async () => BUILD_ID, false],
    ['a page that is not a stamp', async () => '<!doctype html>', false],
    ['a failed read', async () => { throw new Error('offline'); }, false],
  ])('%s: told stale %s', async (_, servedStamp, stale) => {
    const { services } = fakeShell({ packaged: () => false, servedStamp });
    mount(services);
    await flush();
    expect(screen.queryByTestId('stale-page') !== null).toBe(stale);
    if (stale) expect(screen.getByTestId('stale-page').textContent).toContain('A newer version of this page is out. Reload to use it.');
  });

  it('reads the stamp again every 5 minutes and on focus; the desktop build never reads it', async () => {
    vi.useFakeTimers();
    let reads = 0;
    let served = BUILD_ID;
    const { services } = fakeShell({ packaged: () => false, servedStamp: async () => { reads += 1; return served; } });
    mount(services);
    await flush();
    expect(reads).toBe(1);
    await act(async () => { vi.advanceTimersByTime(5 * 60_000); });
    expect(reads).toBe(2);
    served = newer;
    await act(async () => { window.dispatchEvent(new Event('focus')); });
    await flush();
    expect(reads).toBe(3);
    expect(screen.getByTestId('stale-page')).toBeTruthy();
    cleanup();
    let desktopReads = 0;
    mount(fakeShell({ servedStamp: async () => { desktopReads += 1; return newer; } }).services);
    await flush();
    expect(desktopReads).toBe(0);
    expect(screen.queryByTestId('stale-page')).toBeNull();
  });
});
