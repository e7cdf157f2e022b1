// Which trade fields a party form shows for the shop's trade and the party's side, and what it saves.
import { cleanTradeFields, validateTradeFields, type TradeFieldValues } from '../trades/fieldValues';
import { tradeField } from '../trades/fieldSchema';
import type { TradeFieldDef } from '../trades/fieldTypes';
import type { PartySide } from '../trades/fieldLevels';
import type { TradeProfile } from '../trades/profileTypes';

export interface PartyTradePlan {
  readonly fields: readonly TradeFieldDef[];
  readonly mechanic: boolean;
  readonly mason: boolean;
  readonly priceLevel: boolean;
  readonly none: boolean;
}

// Kept elsewhere on the party: the two flags among its tags, the price level in its own column.
const OWN_PLACES = new Set(['isMechanic', 'isMason', 'priceListId']);

export function partyTradePlan(profile: TradeProfile, fieldOn: (ref: string) => boolean, type: PartySide): PartyTradePlan {
  const customer = type !== 'VENDOR';
  const supplier = type !== 'CUSTOMER';
  const keys = profile.party ?? [];
  const fields: TradeFieldDef[] = [];
  for (const key of keys) {
    if (OWN_PLACES.has(key) || !fieldOn(`party.${key}`)) continue;
    const def = tradeField('party', key);
    if (!def || def.hidden) continue;
    if (def.party === 'customer' && !customer) continue;
    if (def.party === 'supplier' && !supplier) continue;
    fields.push(def);
  }
  const mechanic = customer && keys.includes('isMechanic');
  const mason = customer && keys.includes('isMason');
  const priceLevel = customer && keys.includes('priceListId');
  return { fields, mechanic, mason, priceLevel, none: !fields.length && !mechanic && !mason && !priceLevel };
}

/** The party-level trade values a form saves: cleaned, only the plan's keys; null when none is left. */
export function partyTradeFieldsToSave(plan: PartyTradePlan, values: unknown): TradeFieldValues | null {
  const clean = cleanTradeFields('party', values);
  if (!clean) return null;
  const keys = new Set(plan.fields.map((f) => f.key));
  const out: TradeFieldValues = {};
  for (const [k, v] of Object.entries(clean)) if (keys.has(k)) out[k] = v;
  return Object.keys(out).length ? out : null;
}

export function partyTradeProblem(profile: TradeProfile, plan: PartyTradePlan, values: unknown): string | null {
  const save = partyTradeFieldsToSave(plan, values);
  return save ? validateTradeFields(profile, 'party', null, save) : null;
}
