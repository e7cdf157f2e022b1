// Which trade fields stand on a record of each level for a trade and its sections.
import type { FieldLevel, TradeFieldDef } from './fieldTypes';
import type { TradeProfile } from './profileTypes';
import { tradeFieldsOf, tradeProfile } from './tradeProfile';

/** The fields of a level for a trade with the given sections, in the profile's order. */
export function tradeFieldsFor(trade: string | null | undefined, sections: readonly string[] | null | undefined,
  level: FieldLevel, docKind?: string): TradeFieldDef[] {
  return tradeFieldsOf(tradeProfile(trade, sections), level, docKind);
}

export type PartySide = 'CUSTOMER' | 'VENDOR' | 'BOTH';

/** A party's fields for its kind: customer fields for a customer, supplier fields for a supplier, both for both. */
export function partyFieldsOf(profile: TradeProfile, side: PartySide): TradeFieldDef[] {
  return tradeFieldsOf(profile, 'party').filter((f) => !f.party || side === 'BOTH'
    || (side === 'CUSTOMER' ? f.party === 'customer' : f.party === 'supplier'));
}

/** The fields switched on for the shop (by the profile and its toggles). */
export function fieldsSwitchedOn(fields: readonly TradeFieldDef[], fieldOn: (ref: string) => boolean): TradeFieldDef[] {
  return fields.filter((f) => fieldOn(`${f.level}.${f.key}`));
}

/** Fields a form shows as inputs or text: not hidden. */
export function shownFields(fields: readonly TradeFieldDef[]): TradeFieldDef[] {
  return fields.filter((f) => !f.hidden);
}

/** Fields a person types: not hidden and not worked out by the system. */
export function typedFields(fields: readonly TradeFieldDef[]): TradeFieldDef[] {
  return fields.filter((f) => !f.hidden && !f.readOnly);
}
