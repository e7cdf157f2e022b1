// The shell's framework plug-ins as the page calls them. Loaded only inside the shell.
import { invokeCommand } from './bridge';

export interface UpdateInfo {
  version: string;
  [field: string]: unknown;
}

export type DownloadEvent =
  | { event: 'Started'; contentLength?: number | null }
  | { event: 'Progress'; chunkLength?: number }
  | { event: 'Finished' };

/** Progress of a running update download reaches the page as this window event. */
export const UPDATE_PROGRESS_EVENT = 'vq:update-progress';

async function downloadsFolder(): Promise<string | null> {
  try {
    const dir = await invokeCommand<unknown>('plugin:path|resolve_directory', { directory: 'Download' });
    return typeof dir === 'string' && dir !== '' ? dir : null;
  } catch {
    return null;
  }
}

function joinPath(dir: string, name: string): string {
  const sep = dir.includes('\\') && !dir.includes('/') ? '\\' : '/';
  return dir.endsWith(sep) ? dir + name : dir + sep + name;
}

export async function saveDialog(name: string, extension: string | null): Promise<string | null> {
  const dir = await downloadsFolder();
  const args: Record<string, unknown> = { defaultPath: dir ? joinPath(dir, name) : name };
  if (extension) args.filters = [{ name: extension.toUpperCase(), extensions: [extension] }];
  const chosen = await invokeCommand<unknown>('plugin:dialog|save', args);
  return typeof chosen === 'string' && chosen !== '' ? chosen : null;
}

function toBase64(bytes: Uint8Array): string {
  let out = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    out += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(out);
}

export async function writeFile(path: string, blob: Blob): Promise<void> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  await invokeCommand('plugin:fs|write_file', { path, data: toBase64(bytes) });
}

export async function openPath(path: string): Promise<void> {
  await invokeCommand('plugin:opener|open_path', { path });
}

export async function revealInFolder(path: string): Promise<void> {
  await invokeCommand('plugin:opener|reveal_item_in_dir', { path });
}

export async function checkUpdate(): Promise<UpdateInfo | null> {
  const found = await invokeCommand<unknown>('plugin:updater|check');
  if (!found || typeof found !== 'object') return null;
  const version = (found as { version?: unknown }).version;
  return typeof version === 'string' ? (found as UpdateInfo) : null;
}

export async function downloadUpdateBytes(update: UpdateInfo, onEvent: (e: DownloadEvent) => void): Promise<void> {
  const listener = (e: Event) => onEvent((e as CustomEvent<DownloadEvent>).detail);
  window.addEventListener(UPDATE_PROGRESS_EVENT, listener);
  try {
    await invokeCommand('plugin:updater|download', { version: update.version });
  } finally {
    window.removeEventListener(UPDATE_PROGRESS_EVENT, listener);
  }
}

export async function installUpdate(update: UpdateInfo): Promise<void> {
  await invokeCommand('plugin:updater|install', { version: update.version });
}

export async function relaunch(): Promise<void> {
  await invokeCommand('plugin:process|restart');
}
