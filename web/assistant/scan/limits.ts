// What a scan may be: the file types, the size of the file that is sent and the pages of one bill.
import { translateWith } from '../../i18n/translate';

export const SCAN_FILE_TYPES = '.jpg,.jpeg,.png,.webp,.pdf';
export const SCAN_MAX_BYTES = 10 * 1024 * 1024;
export const SCAN_MAX_PAGES = 10;
export const READABLE_PICTURES: ReadonlySet<string> = new Set(['image/jpeg', 'image/png', 'image/webp']);

/** Megabytes with one decimal: 10, 12.5. */
export function megabytes(bytes: number): string {
  const mb = Math.round((bytes / (1024 * 1024)) * 10) / 10;
  return translateWith('{0} MB', String(mb));
}

export function tooManyPagesText(): string {
  return translateWith('A bill can have at most {0} pages. Choose fewer pictures.', SCAN_MAX_PAGES);
}

/** The refusal of a file over the limit, or null when it may be sent. */
export function fileSizeRefusal(bytes: number): string | null {
  return bytes > SCAN_MAX_BYTES ? translateWith('That file is {0} — the limit is {1}.', megabytes(bytes), megabytes(SCAN_MAX_BYTES)) : null;
}

/** The first file a PDF: that file alone; else only the pictures. */
export function pickScanFiles(files: readonly File[]): { pdf: File } | { pictures: File[] } | null {
  if (!files.length) return null;
  if (!files[0].type.startsWith('image/')) return { pdf: files[0] };
  return { pictures: files.filter((f) => f.type.startsWith('image/')) };
}

export function whenText(iso: string | undefined, now: number = Date.now()): string {
  const t = iso ? Date.parse(iso) : NaN;
  if (!Number.isFinite(t)) return '';
  const min = Math.floor((now - t) / 60000);
  if (min < 1) return translateWith('just now');
  if (min < 60) return translateWith('{0} min ago', min);
  if (min < 24 * 60) return translateWith('{0} h ago', Math.floor(min / 60));
  return translateWith('{0} days ago', Math.floor(min / (24 * 60)));
}
