// A line's trade fields filled from its item: what the item already knows (part number, box
// coverage, lens and frame, ratings, finish, free services, jewellery data) and the warranty date.
import { addMonths, isPlainObject, warrantyMonthsOf, type TradeFieldValues } from './fieldValues';

/** Line keys copied from the same key of the item's trade fields. */
const COPIED = [
  'coverSqft', 'lensType', 'frameSize', 'frameColour', 'frameMaterial', 'ratings', 'isiNo',
  'metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'stoneValue', 'wastage', 'huid',
] as const;

export interface LineItem { tradeFields?: unknown; autoPart?: unknown }

/** The one finish an item offers, or null when it offers none or several. */
function singleFinish(text: unknown): string | null {
  if (typeof text !== 'string') return null;
  const parts = [...new Set(text.split(/,|;|\/|\||\sor\s/).map((p) => p.trim().slice(0, 40)).filter(Boolean))].slice(0, 8);
  return parts.length === 1 ? parts[0] : null;
}

/**
 * The line's values with the item's defaults added for switched-on fields it lacks; the same
 * object when nothing was added, null when the result is empty.
 */
export function lineTradeDefaults(fieldOn: (ref: string) => boolean, item: LineItem, billDay: string,
  current: TradeFieldValues | null | undefined): TradeFieldValues | null {
  const own = isPlainObject(item.tradeFields) ? item.tradeFields : {};
  const add: TradeFieldValues = {};
  const lacks = (k: string) => fieldOn(`line.${k}`) && (current?.[k] === undefined || current[k] === '');
  const part = isPlainObject(item.autoPart) ? item.autoPart.partNo : undefined;
  if (lacks('partNo') && typeof part === 'string' && part.trim()) add.partNo = part.trim().toUpperCase();
  for (const k of COPIED) {
    const v = own[k];
    if (lacks(k) && (typeof v === 'string' ? v.trim() !== '' : typeof v === 'number')) add[k] = typeof v === 'string' ? v.trim() : v;
  }
  const finish = singleFinish(own.finish);
  if (lacks('finish') && finish) add.finish = finish;
  if (lacks('freeServices') && typeof own.freeServices === 'number' && own.freeServices > 0) add.freeServices = own.freeServices;
  const months = warrantyMonthsOf(item);
  const auto = current?.warrantyAuto === true || (!current?.warrantyTill && current?.warrantyAuto !== false);
  if (months && fieldOn('line.warrantyTill') && auto) {
    const till = addMonths(billDay, months);
    if (till && (current?.warrantyTill !== till || current?.warrantyMonths !== months)) {
      Object.assign(add, { warrantyMonths: months, warrantyAuto: true, warrantyTill: till });
    }
  }
  if (!Object.keys(add).length) return current && Object.keys(current).length ? current : null;
  return { ...(current ?? {}), ...add };
}

/** A typed warranty date that differs from the line's turns the automatic date off. */
export function markWarrantyEdited(before: TradeFieldValues | null | undefined, after: TradeFieldValues | null): TradeFieldValues | null {
  if (!after || after.warrantyTill === before?.warrantyTill) return after;
  return { ...after, warrantyAuto: false };
}
