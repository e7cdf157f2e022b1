// The rules of the price check, kept apart from its dialog: what Enter chooses, an item's sizes
// and colours, its trade-field facts, and the label count.
import { markText } from '../../i18n/translate';
import { byLang } from '../../trades/langTriple';
import { tradeFieldsOf, tradeProfile } from '../../trades/tradeProfile';
import { matchProductCode } from '../../items/codes';
import type { Product } from '../../items/product';

export const MAX_LISTED = 8;
export const LABEL_COUNT_TEXT = markText('Type how many labels: 1 to 999.');

export type EnterResult = { kind: 'hit'; item: Product } | { kind: 'miss'; code: string } | { kind: 'none' };

/** Enter: the code among the items, else the one item listed; a miss only when nothing is listed. */
export function enterChoice(items: readonly Product[], listed: readonly Product[], text: string): EnterResult {
  const code = text.trim();
  if (!code) return { kind: 'none' };
  const hit = matchProductCode(items, code) ?? (listed.length === 1 ? listed[0] : null);
  if (hit) return { kind: 'hit', item: hit };
  return listed.length === 0 ? { kind: 'miss', code } : { kind: 'none' };
}

export function variantName(v: Product): string {
  const parts = [v.variantSize, v.variantColour].map((x) => (typeof x === 'string' ? x.trim() : '')).filter(Boolean);
  return parts.length ? parts.join(' · ') : v.name;
}

/** The label count typed: 1 to 999, digits only; null when it is not one. */
export function labelCountOf(text: string): number | null {
  if (!/^\d{1,3}$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 ? n : null;
}

const SKIPPED_TYPES = new Set(['list', 'items', 'contact']);

function fieldValue(item: Product, key: string, store: string | undefined): unknown {
  const own = item as unknown as Record<string, unknown>;
  if (store?.startsWith('column:')) return own[store.slice('column:'.length)];
  if (store?.startsWith('autoPart.')) return (item.autoPart as Record<string, unknown> | null | undefined)?.[store.slice('autoPart.'.length)];
  const fields = item.tradeFields ?? null;
  if (fields && key in fields) return fields[key];
  return own[key];
}

/** The item-level trade fields of the shop's trade that hold a value, as "Label: value" texts. */
export function itemFactsOf(item: Product, trade: string | null, sections: readonly string[], lang: string): string[] {
  const facts: string[] = [];
  for (const def of tradeFieldsOf(tradeProfile(trade, sections), 'item')) {
    if (def.hidden || SKIPPED_TYPES.has(def.type)) continue;
    const value = fieldValue(item, def.key, def.store);
    const label = byLang(def.label, lang);
    if (def.type === 'bool') {
      if (value === true) facts.push(label);
      continue;
    }
    let text = typeof value === 'string' ? value.trim() : typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
    if (!text) continue;
    if (def.type === 'select') {
      const option = def.options?.find(([v]) => v === text);
      if (option) text = byLang(option[1], lang);
    }
    facts.push(`${label}: ${text}`);
  }
  return facts;
}
