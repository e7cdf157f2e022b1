// A short text of filled values, for a closed line or a chip: "Area (sq ft) 120 · Wastage % 10".
import { getLang, markText, translate } from '../../i18n/translate';
import { byLang } from '../langTriple';
import type { TradeFieldDef } from '../fieldTypes';
import type { TradeFieldValues } from '../fieldValues';

export const YES_TEXT = markText('Yes');

/** One value as a person reads it: an option's label, "Yes" for a tick, a list joined by commas. */
export function fieldValueText(def: TradeFieldDef, value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  const lang = getLang();
  if (def.type === 'bool') return value === true ? translate(YES_TEXT) : '';
  if (def.type === 'select') {
    const hit = (def.options ?? []).find(([v]) => v === value);
    return hit ? byLang(hit[1], lang) : String(value);
  }
  if (Array.isArray(value)) return value.join(', ');
  return String(value);
}

export function tradeValuesText(fields: readonly TradeFieldDef[], values: TradeFieldValues | null | undefined): string {
  const lang = getLang();
  return fields.filter((f) => !f.hidden)
    .map((f) => [byLang(f.label, lang), fieldValueText(f, values?.[f.key])] as const)
    .filter(([, v]) => v !== '')
    .map(([l, v]) => `${l} ${v}`)
    .join(' · ');
}
