// Codes typed in by a barcode scanner into a desk's search field: cleaned and matched exactly the
// same way on every desk, so a card or a serial read with stray keys or hyphens still finds its row.

export type ScanMatch<T> = { kind: 'empty' } | { kind: 'found'; row: T } | { kind: 'none' } | { kind: 'many' };
export type KeysOf<T> = (row: T) => ReadonlyArray<string | null | undefined>;

const MAX_CODE = 60;

/** Control characters become blanks, white space is squeezed to one blank, and the text is cut to 60. */
export function cleanScanText(text: string): string {
  // eslint-disable-next-line no-control-regex
  return String(text ?? '').replace(/[\u0000-\u001f\u007f]/g, ' ').replace(/\s+/g, ' ').trim().slice(0, MAX_CODE);
}

const comparable = (code: string) => code.toUpperCase().replace(/[\s-]+/g, '');

export function matchScanned<T>(rows: readonly T[], text: string, keysOf: KeysOf<T>): ScanMatch<T> {
  const wanted = comparable(cleanScanText(text));
  if (wanted === '') return { kind: 'empty' };
  const hits = rows.filter((r) => keysOf(r).some((k) => typeof k === 'string' && comparable(k) === wanted));
  if (hits.length === 1) return { kind: 'found', row: hits[0] };
  return hits.length === 0 ? { kind: 'none' } : { kind: 'many' };
}

export function matchScannedOne<T>(rows: readonly T[], text: string, keysOf: KeysOf<T>): T | null {
  const m = matchScanned(rows, text, keysOf);
  return m.kind === 'found' ? m.row : null;
}
