// The codes an item row is found under by a scan (barcode, SKU, part numbers), kept on the stored
// row as it is written so one multi-entry index of the products store answers a scan.

/** The fields of an item row its codes come from. */
export interface CodedRow {
  barcode?: unknown;
  sku?: unknown;
  autoPart?: { partNo?: string; oemNo?: string; otherNos?: string[] } | null;
}

export const upperCode = (v: unknown): string => (typeof v === 'string' ? v.trim().toUpperCase() : '');

/** 8-14 digits without leading zeros; anything else is not a barcode number. */
export function normaliseBarcode(text: string | null | undefined): string | null {
  const t = String(text ?? '').trim();
  if (!/^\d{8,14}$/.test(t)) return null;
  return t.replace(/^0+/, '');
}

// Auto-part numbers are matched loosely: case, punctuation and leading zeros do not count.
export function partNoKey(text: string | null | undefined): string {
  return String(text ?? '').toUpperCase().replace(/[^A-Z0-9]/g, '').replace(/^0+/, '');
}

export type KeyMap = 'barcode' | 'barcodeRaw' | 'sku' | 'partNo' | 'normBarcode';
export const KEY_MAPS: readonly KeyMap[] = ['barcode', 'barcodeRaw', 'sku', 'partNo', 'normBarcode'];

/** The keys one row is found under, per map (barcode and SKU upper-cased, the raw barcode as typed). */
export function keysOf(row: CodedRow): Record<KeyMap, string[]> {
  const one = (k: string | null | undefined) => (k ? [k] : []);
  const part: string[] = [];
  const a = row.autoPart;
  if (a) {
    for (const n of [a.partNo, a.oemNo, ...(a.otherNos ?? [])]) {
      if (typeof n !== 'string' || n.trim() === '') continue;
      const k = partNoKey(n);
      if (k.length >= 3) part.push(k);
    }
  }
  return {
    barcode: one(upperCode(row.barcode)),
    barcodeRaw: one(typeof row.barcode === 'string' ? row.barcode.trim() : null),
    sku: one(upperCode(row.sku)),
    partNo: part,
    normBarcode: one(normaliseBarcode(typeof row.barcode === 'string' ? row.barcode : null)),
  };
}

// Each map's letter in the codes kept on a stored row, so one index of the store holds them all.
const MAP_LETTER: Readonly<Record<KeyMap, string>> = { barcode: 'b', barcodeRaw: 'r', sku: 's', partNo: 'p', normBarcode: 'n' };

/** Every key a row is found under by a scan, as kept on the stored row. */
export function storedCodeKeys(row: CodedRow): string[] {
  const keys = keysOf(row);
  const out: string[] = [];
  for (const m of KEY_MAPS) for (const k of keys[m]) { const key = MAP_LETTER[m] + k; if (!out.includes(key)) out.push(key); }
  return out;
}
