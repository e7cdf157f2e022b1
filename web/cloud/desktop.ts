// Saving files and installing updates through the desktop shell's plug-ins. The plug-in module
// loads on first use, so a browser never loads it.
import { translate } from '../i18n/translate';
import { isPackagedBuild } from './bridge';

// ---- files ---------------------------------------------------------------------------------

export const DEFAULT_FILE_NAME = 'quorvel-file';
export const FILE_SAVED_EVENT = 'vq:file-saved';

export interface SavedFile {
  name: string;
  path: string | null;
}

export function cleanFileName(fileName: string): string {
  const last = String(fileName ?? '').split(/[\\/]/).pop() ?? '';
  // eslint-disable-next-line no-control-regex
  const replaced = last.replace(/[\u0000-\u001f\u007f<>:"|?*]/g, '_');
  const cleaned = replaced.replace(/^[.\s]+/, '').slice(0, 150).trim();
  return cleaned === '' ? DEFAULT_FILE_NAME : cleaned;
}

export function fileExtension(name: string): string | null {
  const m = /\.([A-Za-z0-9]+)$/.exec(name);
  return m ? m[1].toLowerCase() : null;
}

function announceSaved(file: SavedFile): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(new CustomEvent(FILE_SAVED_EVENT, { detail: file }));
}

export async function saveBlobAs(blob: Blob, fileName: string): Promise<SavedFile | null> {
  const name = cleanFileName(fileName);
  if (isPackagedBuild()) {
    const shell = await import('./shell-plugins');
    const path = await shell.saveDialog(name, fileExtension(name));
    if (path === null) return null;
    await shell.writeFile(path, blob);
    const saved = { name, path };
    announceSaved(saved);
    return saved;
  }
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
  const saved = { name, path: null };
  announceSaved(saved);
  return saved;
}

export async function saveFile(blob: Blob, fileName: string): Promise<void> {
  await saveBlobAs(blob, fileName);
}

export function onFileSaved(listener: (file: SavedFile) => void): () => void {
  const handler = (e: Event) => listener((e as CustomEvent<SavedFile>).detail);
  window.addEventListener(FILE_SAVED_EVENT, handler);
  return () => window.removeEventListener(FILE_SAVED_EVENT, handler);
}

export async function openPath(path: string): Promise<void> {
  const shell = await import('./shell-plugins');
  await shell.openPath(path);
}

export async function revealInFolder(path: string): Promise<void> {
  const shell = await import('./shell-plugins');
  await shell.revealInFolder(path);
}

// ---- self-update ---------------------------------------------------------------------------

export type UpdateStage =
  | { stage: 'checking' }
  | { stage: 'none' }
  | { stage: 'downloading'; percent: number | null }
  | { stage: 'ready'; version: string }
  | { stage: 'installing' };

export interface DownloadedUpdate {
  version: string;
  install: () => Promise<void>;
}

export async function downloadUpdate(onStage: (stage: UpdateStage) => void): Promise<DownloadedUpdate | null> {
  if (!isPackagedBuild()) throw new Error(translate('Not a packaged build — there is nothing to replace.'));
  const shell = await import('./shell-plugins');
  onStage({ stage: 'checking' });
  const update = await shell.checkUpdate();
  if (!update) {
    onStage({ stage: 'none' });
    return null;
  }
  let total: number | null = null;
  let downloaded = 0;
  await shell.downloadUpdateBytes(update, (event) => {
    if (event.event === 'Started') {
      total = typeof event.contentLength === 'number' && event.contentLength > 0 ? event.contentLength : null;
      onStage({ stage: 'downloading', percent: null });
    } else if (event.event === 'Progress') {
      downloaded += event.chunkLength ?? 0;
      onStage({ stage: 'downloading', percent: total ? Math.min(100, Math.round((downloaded / total) * 100)) : null });
    }
  });
  onStage({ stage: 'ready', version: update.version });
  return {
    version: update.version,
    install: async () => {
      onStage({ stage: 'installing' });
      await shell.installUpdate(update);
      try {
        await shell.relaunch();
      } catch {
        // The update is installed; the next start runs it.
      }
    },
  };
}
