// What the start begins before the rest of the main chunk is evaluated (openEarly.ts, imported first
// by main.tsx): the first screen's font files are asked for, the local database starts opening and
// the offline stores' chunk starts loading while that code still runs, rather than after it. Boot
// then waits for the faces, reads the kept records and joins the stores as before, and finds each
// under way. The customer window asks for the fonts only.
import latin400 from '@fontsource/plus-jakarta-sans/files/plus-jakarta-sans-latin-400-normal.woff2?url';
import latin500 from '@fontsource/plus-jakarta-sans/files/plus-jakarta-sans-latin-500-normal.woff2?url';
import latin600 from '@fontsource/plus-jakarta-sans/files/plus-jakarta-sans-latin-600-normal.woff2?url';
import latin700 from '@fontsource/plus-jakarta-sans/files/plus-jakarta-sans-latin-700-normal.woff2?url';
import { localDb } from '../../cloud/localdb/schema';

/** The latin part of each weight the first screen waits for (fonts.ts), as the style sheet names it. */
export const FIRST_FACE_FILES = [latin400, latin500, latin600, latin700];

/**
 * Asks for the first screen's font files now, as the style sheet's own requests (a font preload,
 * anonymous CORS like a font fetch), so that the faces boot waits for are in by the time it asks.
 */
export function preloadFaces(doc: Document, files: readonly string[] = FIRST_FACE_FILES): void {
  for (const href of files) {
    const link = doc.createElement('link');
    link.rel = 'preload';
    link.setAttribute('as', 'font');
    link.type = 'font/woff2';
    link.crossOrigin = 'anonymous';
    link.href = href;
    doc.head.appendChild(link);
  }
}

export function isCustomerWindow(search: string): boolean {
  return new URLSearchParams(search).get('app') === 'customer';
}

export function startEarly(search: string, open: () => Promise<unknown> = localDb,
  fetchStores: () => Promise<unknown> = () => import('../offlineStores'), faces: () => void = () => preloadFaces(document)): void {
  // The font files first: the database's open and the chunk's files are answered beside them.
  faces();
  if (isCustomerWindow(search)) return;
  // A failure here is boot's to meet: it asks for the same open and the same chunk again.
  open().catch(() => undefined);
  fetchStores().catch(() => undefined);
}
