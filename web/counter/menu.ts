// Touch-menu and brand-discount helpers: dish marks, add-ons, note presets, the menu's dishes and
// categories, and discount percents in basis points.
import { markText } from '../i18n/translate';
export type FoodMark = 'veg' | 'jain' | 'nonveg' | 'egg';

interface Dish { id: string; serverId?: string | null; name?: string; tradeFields?: Record<string, unknown> | null; [k: string]: unknown }

const FOOD_MARKS: readonly FoodMark[] = ['veg', 'jain', 'nonveg', 'egg'];

export function foodMarkOf(dish: Dish): FoodMark | null {
  const m = dish.tradeFields?.foodMark;
  return typeof m === 'string' && (FOOD_MARKS as readonly string[]).includes(m) ? (m as FoodMark) : null;
}

export function addOnsOf<T extends { id?: string; serverId?: string | null }>(dish: Dish, items: readonly T[]): T[] {
  const ids = dish.tradeFields?.addOnIds;
  if (!Array.isArray(ids)) return [];
  const out: T[] = [];
  for (const raw of ids) {
    if (typeof raw !== 'string' || raw.trim() === '') continue;
    const id = raw.trim();
    const hit = items.find((i) => (i.serverId || i.id) === id) ?? items.find((i) => i.id === id);
    if (!hit || hit.id === dish.id || out.includes(hit)) continue;
    out.push(hit);
  }
  return out;
}

export const DEFAULT_NOTE_PRESETS: readonly string[] = [markText('Less spicy'), markText('Extra spicy'), markText('No onion'), markText('Less oil')];

export function notePresetsOf(dish: Dish, defaults: readonly string[] = DEFAULT_NOTE_PRESETS): string[] {
  const own = dish.tradeFields?.notePresets;
  const list = Array.isArray(own) ? own.filter((x): x is string => typeof x === 'string' && x.trim() !== '').slice(0, 8) : [];
  return list.length ? list : [...defaults];
}

export function notePieces(note: string | null | undefined): string[] {
  return String(note ?? '').split(',').map((s) => s.trim()).filter(Boolean);
}

export function toggleNote(note: string | null | undefined, preset: string): string {
  const parts = notePieces(note);
  const at = parts.indexOf(preset);
  if (at >= 0) parts.splice(at, 1);
  else parts.push(preset);
  return parts.join(', ');
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

interface MenuItem extends Dish { isActive?: boolean; notForSale?: boolean; sellingPricePaise?: number | null; parentProductId?: string | null; categoryId?: string | null }
interface Category { id: string; name?: string; parentId?: string | null }

export function menuDishes<T extends MenuItem>(items: readonly T[], categories: readonly Category[], search: string, categoryId: string | null): T[] {
  let kept = items.filter((i) => i.isActive !== false && i.notForSale !== true && typeof i.sellingPricePaise === 'number');
  const parents = new Set(kept.map((i) => i.parentProductId).filter(Boolean));
  kept = kept.filter((i) => !parents.has(i.id) && !(i.serverId && parents.has(i.serverId)));
  if (categoryId) {
    const inside = new Set([categoryId, ...categories.filter((c) => c.parentId === categoryId).map((c) => c.id)]);
    kept = kept.filter((i) => i.categoryId && inside.has(i.categoryId));
  }
  const t = search.trim().toLowerCase();
  if (t) kept = kept.filter((i) => String(i.name ?? '').toLowerCase().includes(t));
  return [...kept].sort((a, b) => collator.compare(String(a.name ?? ''), String(b.name ?? '')));
}

export function menuCategories<C extends Category>(items: readonly MenuItem[], categories: readonly C[]): C[] {
  const ids = new Set(menuDishes(items, categories, '', null).map((d) => d.categoryId).filter(Boolean));
  const tops = new Set<string>();
  for (const c of categories) if (ids.has(c.id)) tops.add(c.parentId || c.id);
  return categories.filter((c) => !c.parentId && tops.has(c.id)).sort((a, b) => collator.compare(String(a.name ?? ''), String(b.name ?? '')));
}

export function parseBrandDiscount(text: string | null | undefined): number | null {
  const m = /^(\d{1,2})(?:\.(\d{1,2}))?$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0') || '0');
  return bps <= 5000 ? bps : null;
}

export function bpsPercentText(bps: number): string {
  const whole = Math.floor(bps / 100);
  const rest = bps % 100;
  if (rest === 0) return String(whole);
  return `${whole}.${String(rest).padStart(2, '0').replace(/0$/, '')}`;
}

export function brandDiscountText(brand: string | null | undefined, entries: readonly { brandKey: string; discountBps: number }[]): string {
  const key = String(brand ?? '').trim().toLowerCase().replace(/\s+/g, ' ');
  const hit = entries.find((e) => e.brandKey === key);
  return hit && hit.discountBps > 0 ? bpsPercentText(hit.discountBps) : '';
}
