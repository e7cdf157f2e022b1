// The one table of trade fields, indexed by level and key, and the plain reads on it.
import type { FieldDocKind, FieldLevel, TradeFieldDef } from './fieldTypes';
import { HEADER_FIELDS } from './headerFields';
import { LINE_FIELDS } from './lineFields';
import { ITEM_FIELDS } from './itemFields';
import { PARTY_FIELDS } from './partyFields';
import { ENROLMENT_FIELDS } from './enrolmentFields';
import { PURCHASE_HEADER_FIELDS, PURCHASE_LINE_FIELDS } from './purchaseFields';

export const TRADE_FIELDS_BY_LEVEL: Readonly<Record<FieldLevel, readonly TradeFieldDef[]>> = {
  header: HEADER_FIELDS,
  line: LINE_FIELDS,
  item: ITEM_FIELDS,
  party: PARTY_FIELDS,
  enrolment: ENROLMENT_FIELDS,
  purchaseHeader: PURCHASE_HEADER_FIELDS,
  purchaseLine: PURCHASE_LINE_FIELDS,
};

/** Every field, in form order, keyed "level.key". */
export const TRADE_FIELDS: ReadonlyMap<string, TradeFieldDef> = new Map(
  Object.values(TRADE_FIELDS_BY_LEVEL).flat().map((f) => [`${f.level}.${f.key}`, f] as const),
);

export function tradeField(level: string, key: string): TradeFieldDef | null {
  return TRADE_FIELDS.get(`${level}.${key}`) ?? null;
}

/** Whether a field may appear on a document kind; a field without docs is for invoices only. */
export function fieldOnDoc(def: TradeFieldDef, kind: string): boolean {
  return (def.docs ?? ['invoice']).includes(kind as FieldDocKind);
}

/** Whether a text matches the field's pattern (true when the field has none). */
export function matchesFieldPattern(def: TradeFieldDef, text: string): boolean {
  return def.pattern ? def.pattern.test(text) : true;
}
