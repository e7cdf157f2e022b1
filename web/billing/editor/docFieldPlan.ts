// Which of a trade's header fields fall in which section of a document, and which line fields the
// grid keeps. Read with the trade tables, so screens load it beside their own code.
import { tradeFieldsOf } from '../../trades/tradeProfile';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import type { TradeContext } from '../../trades/useTrade';
import { has, type Values } from './docFields';

export interface DocFieldGroups {
  vehicle: TradeFieldDef[]; mechanic: TradeFieldDef[]; agent: TradeFieldDef[]; quote: TradeFieldDef[]; emi: TradeFieldDef[];
  exchange: TradeFieldDef[]; rx: TradeFieldDef[]; oldGold: TradeFieldDef[]; kyc: TradeFieldDef[]; restaurant: TradeFieldDef[];
  plain: TradeFieldDef[]; patientMore: TradeFieldDef[]; line: TradeFieldDef[]; vehicleMore: boolean;
}

const VEHICLE_KEYS = ['jobCardNo', 'nextServiceDate', 'nextServiceKm', 'hypothecation'];
const MECHANIC_KEYS = ['mechanicContactId', 'masonContactId'];
const OWN_GROUPS = ['vehicle', 'agent', 'quote', 'emi', 'exchange', 'restaurant', 'patient', 'rx', 'oldGold', 'kyc'];


export function docFieldPlan(ctx: Pick<TradeContext, 'profile' | 'fieldOn' | 'prefOn'>, values: Values | null | undefined, kind = 'invoice'): DocFieldGroups {
  const v = values ?? {};
  const header = tradeFieldsOf(ctx.profile, 'header', kind).filter((f) => !f.hidden && (ctx.fieldOn(`header.${f.key}`) || has(v[f.key])));
  const inGroup = (g: string) => header.filter((f) => f.group === g);
  return {
    vehicle: header.filter((f) => f.group === 'vehicle' || VEHICLE_KEYS.includes(f.key)),
    mechanic: header.filter((f) => MECHANIC_KEYS.includes(f.key)),
    agent: inGroup('agent'), quote: inGroup('quote'), emi: inGroup('emi'), exchange: inGroup('exchange'), rx: inGroup('rx'), kyc: inGroup('kyc'),
    oldGold: header.filter((f) => f.group === 'oldGold' && !f.readOnly),
    restaurant: header.filter((f) => f.group === 'restaurant' && (!f.readOnly || has(v[f.key]))),
    plain: header.filter((f) => !f.readOnly && !OWN_GROUPS.includes(f.group ?? '') && !VEHICLE_KEYS.includes(f.key)
      && ![...MECHANIC_KEYS, 'pharmacistName'].includes(f.key)),
    patientMore: header.filter((f) => (f.group === 'patient' && !(f.store ?? '').startsWith('column:')) || f.key === 'pharmacistName'),
    line: tradeFieldsOf(ctx.profile, 'line', kind).filter((f) => !f.hidden && !f.readOnly && ctx.fieldOn(`line.${f.key}`)),
    vehicleMore: ctx.prefOn('bill.vehicleMore'),
  };
}

export function planHasHeaderFields(g: DocFieldGroups): boolean {
  return (['vehicle', 'mechanic', 'agent', 'quote', 'emi', 'exchange', 'rx', 'oldGold', 'kyc', 'restaurant', 'plain'] as const).some((k) => g[k].length > 0);
}
