// What of the trade field values goes to the cloud, and when: only when the cloud takes trade
// fields for the shop, a header object only when it holds a value, null to clear an edited one.
import { hasValues } from '../billing/settings';
import { cleanTradeFields, isPlainObject, type TradeFieldValues } from './fieldValues';

/**
 * The header part of a document body: {tradeFields} with the values; {tradeFields: null} when an
 * edited document had values and now has none; nothing otherwise or when the cloud does not take them.
 */
export function headerTradeFieldsBody(values: TradeFieldValues | null | undefined,
  opts: { accepted: boolean; editing?: boolean; hadValues?: boolean }): { tradeFields?: TradeFieldValues | null } {
  if (!opts.accepted) return {};
  if (values && hasValues(values)) return { tradeFields: values };
  return opts.editing && opts.hadValues ? { tradeFields: null } : {};
}

/** A line's trade fields as sent: the values when the cloud takes them and they hold a key. */
export function lineTradeFieldsBody(values: unknown, accepted: boolean): { tradeFields?: TradeFieldValues } {
  return accepted && isPlainObject(values) && Object.keys(values).length ? { tradeFields: values } : {};
}

/**
 * An item's trade fields, cleaned: a new item sends them when any are left; an edited item only
 * when they differ from the cleaned original, null when they were emptied.
 */
export function itemTradeFieldsBody(values: unknown, opts: { accepted: boolean; original?: unknown; isNew: boolean }):
  { tradeFields?: TradeFieldValues | null } {
  if (!opts.accepted) return {};
  const clean = cleanTradeFields('item', values);
  if (opts.isNew) return clean ? { tradeFields: clean } : {};
  const before = cleanTradeFields('item', opts.original);
  if (JSON.stringify(clean) === JSON.stringify(before)) return {};
  return { tradeFields: clean };
}
