import { afterEach, describe, expect, it, vi } from 'vitest';
import { invokeCommand, isPackagedBuild } from './bridge';
import { cleanFileName, downloadUpdate, onFileSaved, saveBlobAs, type UpdateStage } from './desktop';

type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;
const w = window as unknown as { __palvento?: { invoke: Invoke } };

function shell(invoke: Invoke) {
  const calls: Array<[string, Record<string, unknown>]> = [];
  w.__palvento = { invoke: async (c, a) => { calls.push([c, a]); return invoke(c, a); } };
  return calls;
}

afterEach(() => {
  delete w.__palvento;
  vi.restoreAllMocks();
});

describe('file names', () => {
  it.each([
    ['reports/2026:04?.csv', '2026_04_.csv'],
    ['../../.env', 'env'],
    ['..\\..\\.env', 'env'],
    ['  . .bill<1>|"x"*.pdf ', 'bill_1___x__.pdf'],
    ['tab\there.txt', 'tab_here.txt'],
    ['...', 'quorvel-file'],
    ['dir/', 'quorvel-file'],
  ])('%j is saved as %j', (given, saved) => {
    expect(cleanFileName(given)).toBe(saved);
  });

  it('cuts a long name to 150 characters', () => {
    expect(cleanFileName('a'.repeat(200))).toHaveLength(150);
  });
});

describe('in a plain browser', () => {
  it('is not a packaged build and downloads through a link', async () => {
    expect(isPackagedBuild()).toBe(false);
    await expect(invokeCommand('vault_get')).rejects.toThrow('This needs the desktop app.');
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) { clicked.push(this.download); });
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const heard: unknown[] = [];
    const off = onFileSaved((f) => heard.push(f));
    expect(await saveBlobAs(new Blob(['a']), 'a/b.csv')).toEqual({ name: 'b.csv', path: null });
    off();
    expect(clicked).toEqual(['b.csv']);
    expect(heard).toEqual([{ name: 'b.csv', path: null }]);
    await expect(downloadUpdate(() => undefined)).rejects.toThrow('Not a packaged build — there is nothing to replace.');
  });
});

describe('inside the shell', () => {
  it('saves through the dialog with the downloads folder and an extension filter', async () => {
    const calls = shell(async (c) => (c === 'plugin:path|resolve_directory' ? '/home/shop/Downloads' : c === 'plugin:dialog|save' ? '/home/shop/Downloads/x.csv' : null));
    const heard: unknown[] = [];
    const off = onFileSaved((f) => heard.push(f));
    const saved = await saveBlobAs(new Blob(['hi']), 'reports/2026:04?.CSV');
    off();
    expect(isPackagedBuild()).toBe(true);
    expect(saved).toEqual({ name: '2026_04_.CSV', path: '/home/shop/Downloads/x.csv' });
    expect(calls[1]).toEqual(['plugin:dialog|save', { defaultPath: '/home/shop/Downloads/2026_04_.CSV', filters: [{ name: 'CSV', extensions: ['csv'] }] }]);
    expect(calls[2]).toEqual(['plugin:fs|write_file', { path: '/home/shop/Downloads/x.csv', data: btoa('hi') }]);
    expect(heard).toHaveLength(1);
  });

  it('sends no saved-file event when the dialog is cancelled', async () => {
    const calls = shell(async (c) => (c === 'plugin:path|resolve_directory' ? Promise.reject(new Error('none')) : null));
    const heard: unknown[] = [];
    const off = onFileSaved((f) => heard.push(f));
    expect(await saveBlobAs(new Blob(['x']), 'noext')).toBeNull();
    off();
    expect(calls[1]).toEqual(['plugin:dialog|save', { defaultPath: 'noext' }]);
    expect(calls.map((c) => c[0])).not.toContain('plugin:fs|write_file');
    expect(heard).toEqual([]);
  });

  it('reports the update stages, percent null for an unknown size', async () => {
    shell(async (c) => {
      if (c === 'plugin:updater|check') return { version: '1.2.0' };
      if (c === 'plugin:updater|download') {
        for (const detail of [{ event: 'Started' }, { event: 'Progress', chunkLength: 10 }, { event: 'Finished' }]) {
          window.dispatchEvent(new CustomEvent('vq:update-progress', { detail }));
        }
      }
      if (c === 'plugin:process|restart') throw new Error('cannot restart');
      return null;
    });
    const stages: UpdateStage[] = [];
    const update = await downloadUpdate((s) => stages.push(s));
    expect(stages).toEqual([{ stage: 'checking' }, { stage: 'downloading', percent: null }, { stage: 'downloading', percent: null },
      { stage: 'ready', version: '1.2.0' }]);
    await update!.install();
    expect(stages.at(-1)).toEqual({ stage: 'installing' });
  });

  it('reports percentages of a known size, capped at 100', async () => {
    shell(async (c) => {
      if (c === 'plugin:updater|check') return { version: '2.0.0' };
      if (c === 'plugin:updater|download') {
        for (const detail of [{ event: 'Started', contentLength: 200 }, { event: 'Progress', chunkLength: 50 }, { event: 'Progress', chunkLength: 200 }]) {
          window.dispatchEvent(new CustomEvent('vq:update-progress', { detail }));
        }
      }
      return null;
    });
    const stages: UpdateStage[] = [];
    await downloadUpdate((s) => stages.push(s));
    expect(stages.filter((s) => s.stage === 'downloading')).toEqual([
      { stage: 'downloading', percent: null }, { stage: 'downloading', percent: 25 }, { stage: 'downloading', percent: 100 }]);
  });

  it('answers null and reports "none" when there is no update', async () => {
    shell(async () => null);
    const stages: UpdateStage[] = [];
    expect(await downloadUpdate((s) => stages.push(s))).toBeNull();
    expect(stages).toEqual([{ stage: 'checking' }, { stage: 'none' }]);
  });
});
