// The order and codes the sale screen finds items by, kept on each item row as it is written so
// the local database can answer the first screenful in name order and a scanned code by one
// indexed read, before every item is in memory.

/** The fields of an item row its place in the sale screen's name order comes from. */
export interface SaleKeyed { name?: unknown; deletedAt?: unknown; isActive?: unknown; notForSale?: unknown }

/** The order the sale screen lists names in. */
export const nameCollator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
const collator = nameCollator;

// Names the collator orders the same way as a plain comparison of a key made of them: ASCII
// letters, digits, spaces and common marks. Each mark gets its rank in the collator's own order
// (letters of either case alike), and a run of digits sorts as its number. Other names are
// compared by the collator; with a few thousand items or more the key saves seconds of sorting.
const PLAIN_MARKS = ` _-,;:!?.'"()[]{}@*/\\&#%\`^+<=>|~$0abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`;
const RANKS: Map<string, number> = (() => {
  const ranks = new Map<string, number>();
  const sorted = [...PLAIN_MARKS].sort(collator.compare);
  let rank = 1;
  sorted.forEach((ch, i) => {
    if (i > 0 && collator.compare(sorted[i - 1], ch) !== 0) rank += 1;
    ranks.set(ch, rank);
  });
  return ranks;
})();
const DIGITS = RANKS.get('0')!;

/** The plain-order key of a name, or null when the collator must compare it. */
export function nameKey(name: string): string | null {
  let key = '';
  for (let i = 0; i < name.length;) {
    const ch = name[i];
    if (ch >= '0' && ch <= '9') {
      let j = i;
      while (j < name.length && name[j] >= '0' && name[j] <= '9') j += 1;
      const digits = name.slice(i, j).replace(/^0+(?=\d)/, '').replace(/^0+$/, '0');
      if (digits.length > 200) return null;
      key += String.fromCharCode(DIGITS, 1 + digits.length) + digits;
      i = j;
      continue;
    }
    const r = RANKS.get(ch);
    if (r === undefined) return null;
    key += String.fromCharCode(r);
    i += 1;
  }
  return key;
}

/** Whether an item may be sold at all. */
export function saleOk(p: SaleKeyed): boolean {
  return !p.deletedAt && p.isActive !== false && p.notForSale !== true;
}

/** The key a sellable item is kept under in the name order: its plain-order key, or for a name the
 *  collator must compare, the name after every plain key (those few are put in place when read). */
export const ODD_NAME = '\uffff';
export function saleKeyOf(p: SaleKeyed): string | undefined {
  if (!saleOk(p)) return undefined;
  const name = String(p.name ?? '');
  return nameKey(name) ?? ODD_NAME + name;
}
