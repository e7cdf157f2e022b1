// How every trade field input writes its value: an emptied input removes the key, and the object
// itself becomes none once its last key is gone, so an empty text is never sent.
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';

export function setTradeFieldValue(values: TradeFieldValues | null | undefined, key: string, value: unknown): TradeFieldValues | null {
  const next: TradeFieldValues = { ...(values ?? {}) };
  if (value === undefined || value === '' || (Array.isArray(value) && value.length === 0)) delete next[key];
  else next[key] = value;
  return Object.keys(next).length ? next : null;
}

/** How many of the fields hold a value (neither missing nor an empty text). */
export function filledFieldCount(fields: readonly TradeFieldDef[], values: TradeFieldValues | null | undefined): number {
  return fields.filter((f) => values?.[f.key] !== undefined && values?.[f.key] !== '').length;
}

export const LIST_ENTRY_MAX = 30;

/**
 * Adds typed notes to a list: split at commas, semicolons and line breaks, each piece trimmed and
 * cut to 30 characters; empty pieces and ones already there (ignoring case) are left out, and
 * adding stops at the most the list may hold.
 */
export function addListEntries(list: readonly string[], text: string, max?: number): string[] {
  const out = [...list];
  for (const raw of text.split(/[,;\r\n]/)) {
    if (max !== undefined && out.length >= max) break;
    const piece = raw.trim().slice(0, LIST_ENTRY_MAX).trim();
    if (!piece || out.some((x) => x.toLowerCase() === piece.toLowerCase())) continue;
    out.push(piece);
  }
  return out;
}

/** Whether a text value misses the field's pattern (the form then marks it and shows the hint). */
export function missesPattern(def: TradeFieldDef, value: unknown): boolean {
  return Boolean(def.pattern) && typeof value === 'string' && value !== '' && !def.pattern!.test(value);
}
