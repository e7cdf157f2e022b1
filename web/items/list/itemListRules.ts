// Rules of the item list kept apart from the screen: pack breakdowns, size rows gathered under
// their main item, HSN groups and the filter tab counts.
import { markText } from '../../i18n/translate';

export const ITEM_LIST_FILTERS = [
  ['all', markText('All')], ['low', markText('Low Stock')], ['out', markText('Out of Stock')],
  ['negative', markText('Negative')], ['near-expiry', markText('Near Expiry')],
] as const;
export type ItemListFilter = (typeof ITEM_LIST_FILTERS)[number][0];

export interface StockValueReply {
  productCount?: number; serviceCount?: number; stockValuePaise?: number; itemsMissingCost?: number;
  lowCount?: number; outCount?: number; itemsNegative?: number; nearExpiryCount?: number; expiredCount?: number;
}

export function filterCount(key: ItemListFilter, v: StockValueReply | null | undefined): number | null {
  if (!v) return null;
  switch (key) {
    case 'low': return v.lowCount ?? null;
    case 'out': return v.outCount ?? null;
    case 'negative': return v.itemsNegative ?? null;
    case 'near-expiry': return (v.nearExpiryCount ?? 0) + (v.expiredCount ?? 0);
    default: return v.productCount ?? null;
  }
}

const QTY3 = /^(\d+)(?:\.(\d{1,3}))?$/;
const FACTOR6 = /^(\d+)(?:\.(\d{1,6}))?$/;
const toMicros = (m: RegExpExecArray, places: number) => BigInt(m[1]) * 10n ** BigInt(places) + BigInt((m[2] ?? '').padEnd(places, '0') || '0');
const indian = (n: bigint) => new Intl.NumberFormat('en-IN').format(n);

/** "2 BOX + 1 PCS" for 25 PCS with BOX = 12: the largest pack that fits, whole packs and the rest. */
export function packBreakdown(onHand: string | number | null | undefined, unit: string | null | undefined,
  unitRates: ReadonlyArray<{ unit?: string | null; factor?: string | number | null }> | null | undefined): string | null {
  const stock = QTY3.exec(String(onHand ?? '').trim());
  if (!stock) return null;
  const have = toMicros(stock, 6);
  if (have <= 0n) return null;
  const base = String(unit ?? '').trim().toUpperCase();
  let best: { unit: string; factor: bigint } | null = null;
  for (const r of unitRates ?? []) {
    const u = String(r.unit ?? '').trim().toUpperCase();
    const f = FACTOR6.exec(String(r.factor ?? '').trim());
    if (!u || u === base || !f) continue;
    const factor = toMicros(f, 6);
    if (factor <= 1_000_000n || factor > have) continue;
    if (!best || factor > best.factor) best = { unit: u, factor };
  }
  if (!best) return null;
  const packs = have / best.factor;
  const rest = have - packs * best.factor;
  let text = `${indian(packs)} ${best.unit}`;
  if (rest > 0n) {
    const whole = rest / 1_000_000n;
    const frac = (rest % 1_000_000n).toString().padStart(6, '0').replace(/0+$/, '');
    text += ` + ${whole}${frac ? `.${frac}` : ''} ${base}`;
  }
  return text;
}

const SIZE_ORDER = ['XXS', 'XS', 'S', 'M', 'L', 'XL', 'XXL', '2XL', 'XXXL', '3XL', '4XL', '5XL'];
function sizeRank(s: string | null | undefined): [number, number, string] {
  const t = String(s ?? '').trim().toUpperCase();
  const at = SIZE_ORDER.indexOf(t);
  if (at >= 0) return [0, at, t];
  if (/^\d+(\.\d+)?$/.test(t)) return [1, Number(t), t];
  return [2, 0, t];
}
const bySize = (a: { variantSize?: string | null }, b: { variantSize?: string | null }) => {
  const x = sizeRank(a.variantSize); const y = sizeRank(b.variantSize);
  return x[0] - y[0] || x[1] - y[1] || x[2].localeCompare(y[2]);
};

/** The sizes of one main item gathered at the place of the first of them, in size order. */
export function gatherSizes<R extends { parentProductId?: string | null; variantSize?: string | null }>(rows: readonly R[]): R[] {
  const groups = new Map<string, R[]>();
  for (const r of rows) if (r.parentProductId) groups.set(r.parentProductId, [...(groups.get(r.parentProductId) ?? []), r]);
  const out: R[] = [];
  const done = new Set<string>();
  for (const r of rows) {
    if (!r.parentProductId) { out.push(r); continue; }
    if (done.has(r.parentProductId)) continue;
    done.add(r.parentProductId);
    out.push(...[...groups.get(r.parentProductId)!].sort(bySize));
  }
  return out;
}

const digits = (h: string | null | undefined) => String(h ?? '').replace(/\D/g, '');
export const isMedicineHsn = (hsn: string | null | undefined) => /^300[34]/.test(digits(hsn));

export function groupByHsn<T extends { item: { hsnCode?: string | null } }>(list: readonly T[]): Array<{ hsn: string; rows: T[] }> {
  const groups = new Map<string, T[]>();
  for (const x of list) {
    const k = digits(x.item.hsnCode);
    groups.set(k, [...(groups.get(k) ?? []), x]);
  }
  return [...groups].map(([hsn, rows]) => ({ hsn, rows }));
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

/** The list's name order (equal names keep the order they came in). */
export const byListName = (a: { name?: unknown }, b: { name?: unknown }): number => collator.compare(String(a.name ?? ''), String(b.name ?? ''));

/** The first n active rows in name order, picked in one pass so a big list opens without sorting it all. */
const firstKept = new WeakMap<readonly unknown[], { length: number; n: number; top: unknown[] }>();

export function firstByName<R extends { name?: string | null; isActive?: boolean | null }>(rows: readonly R[], n: number): R[] {
  // The same kept list opened again gives the same first rows without another pass.
  const hit = firstKept.get(rows);
  if (hit && hit.length === rows.length && hit.n === n) return hit.top as R[];
  const top = pickFirst(rows, n);
  firstKept.set(rows, { length: rows.length, n, top });
  return top;
}

function pickFirst<R extends { name?: string | null; isActive?: boolean | null }>(rows: readonly R[], n: number): R[] {
  const top: R[] = [];
  const cmp = byListName;
  for (const r of rows) {
    if (r.isActive === false) continue;
    if (top.length === n && cmp(r, top[n - 1]) >= 0) continue;
    let at = top.length;
    while (at > 0 && cmp(r, top[at - 1]) < 0) at--;
    top.splice(at, 0, r);
    if (top.length > n) top.pop();
  }
  return top;
}

// ---- trade selects and columns ----

export type TradeChoice = 'brand' | 'season' | 'gender';
export const TRADE_CHOICE_LABELS: Record<TradeChoice, string> = { brand: markText('Brand'), season: markText('Season'), gender: markText('Who it is for') };
export const GENDER_LABELS: Record<string, string> = { Men: markText('Men'), Women: markText('Women'), Kids: markText('Kids'), Unisex: markText('Unisex') };

type TradeRow = { brand?: string | null; season?: string | null; gender?: string | null; tradeFields?: Record<string, unknown> | null };
export const choiceValue = (r: TradeRow, k: TradeChoice): string => {
  const v = r[k] ?? r.tradeFields?.[k];
  return typeof v === 'string' ? v.trim() : '';
};

/** The trade selects of a profile: garments ask brand, season and who it is for; others with brands only the brand. */
export function tradeChoices(trade: string | null | undefined, profileItem: readonly string[]): TradeChoice[] {
  if (!profileItem.includes('brand')) return [];
  return trade === 'garments' ? ['brand', 'season', 'gender'] : ['brand'];
}

/** The distinct non-empty values of a choice among the rows shown, sorted (by label for who it is for). */
export function choiceOptions(rows: readonly TradeRow[], k: TradeChoice, label: (v: string) => string = (v) => v): string[] {
  const seen = new Set<string>();
  for (const r of rows) { const v = choiceValue(r, k); if (v) seen.add(v); }
  return [...seen].sort((a, b) => collator.compare(label(a), label(b)));
}

/** The rows with exactly the chosen value of every choice made. */
export function keepChosen<R extends TradeRow>(rows: readonly R[], chosen: Partial<Record<TradeChoice, string>>): R[] {
  const made = (Object.entries(chosen) as Array<[TradeChoice, string]>).filter(([, v]) => v);
  if (made.length === 0) return [...rows];
  return rows.filter((r) => made.every(([k, v]) => choiceValue(r, k) === v));
}
