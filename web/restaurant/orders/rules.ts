// Small rules of the order model: status moves, roles, kitchen stations and price rules.
import { currentRole } from '../../cloud/session';
import { indiaMinute } from './numbers';
import {
  DISH_STATUS_RANK, type DishStatus, type KitchenStation, type OrderDish, type OrderStatus, type PriceRule,
} from './types';

/** A billed or cancelled order stays so; otherwise the requested status is taken. */
export function mergeOrderStatus(current: OrderStatus, requested: OrderStatus): OrderStatus {
  return current === 'BILLED' || current === 'CANCELLED' ? current : requested;
}

/** A dish never moves back: the higher of the two ranks wins. */
export function keepHigherDishStatus(current: DishStatus, requested: DishStatus): DishStatus {
  return DISH_STATUS_RANK[requested] > DISH_STATUS_RANK[current] ? requested : current;
}

const NO_BILLING_ROLES = new Set(['captain', 'viewer', 'ca']);

export function canBillRestaurant(role: string | null = currentRole()): boolean {
  return role === null || !NO_BILLING_ROLES.has(role);
}

export function restaurantRole(role: string | null = currentRole()): { captain: boolean; canBill: boolean } {
  return { captain: role === 'captain', canBill: canBillRestaurant(role) };
}

/** The station that cooks a dish of this category: by category, then its parent, then the default one. */
export function stationFor(categoryId: string | null | undefined, parentCategoryId: string | null | undefined,
  stations: readonly KitchenStation[]): string | null {
  const live = stations.filter((s) => !s.deletedAt);
  const holding = (cat: string | null | undefined) =>
    cat ? live.find((s) => Array.isArray(s.categoryIds) && s.categoryIds.includes(cat)) : undefined;
  return (holding(categoryId) ?? holding(parentCategoryId) ?? live.find((s) => s.isDefault === true))?.id ?? null;
}

/** The dishes not yet sent, grouped by station (no station is a group too), in order of their first dish. */
export function groupNewByStation<D extends Pick<OrderDish, 'status' | 'stationId'>>(dishes: readonly D[]):
  Array<{ stationId: string | null; items: D[] }> {
  const groups = new Map<string | null, D[]>();
  for (const d of dishes) {
    if (d.status !== 'NEW') continue;
    const key = d.stationId ?? null;
    const group = groups.get(key);
    if (group) group.push(d); else groups.set(key, [d]);
  }
  return [...groups].map(([stationId, items]) => ({ stationId, items }));
}

const isMinute = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= 0 && (v as number) <= 1439;

// A rule that names neither an area nor a window, or whose figures are out of range, is taken as
// garbled and left out rather than applied to every dish.
function wellFormed(rule: PriceRule): boolean {
  const bps = rule.adjustBps;
  if (!Number.isInteger(bps) || bps === 0 || bps < -10000 || bps > 10000) return false;
  const windowed = rule.fromMin !== null && rule.fromMin !== undefined;
  if (windowed !== (rule.toMin !== null && rule.toMin !== undefined)) return false;
  if (windowed && (!isMinute(rule.fromMin) || !isMinute(rule.toMin) || rule.fromMin === rule.toMin)) return false;
  return windowed || Boolean(rule.areaId);
}

/** Whether a rule applies to a table of areaId (null for takeaway and delivery) at now (ms). */
export function priceRuleApplies(rule: PriceRule, areaId: string | null, now: number): boolean {
  if (!wellFormed(rule)) return false;
  if (rule.areaId && rule.areaId !== areaId) return false;
  if (rule.fromMin === null || rule.toMin === null) return true;
  const m = indiaMinute(now);
  const from = rule.fromMin;
  const to = rule.toMin;
  return from <= to ? from <= m && m < to : m >= from || m < to;
}

/** The price after every rule that applies; never below 10 % of the menu price. */
export function applyPriceRules(pricePaise: number, rules: readonly PriceRule[], areaId: string | null, now: number): number {
  let sum = 0;
  for (const r of rules) if (priceRuleApplies(r, areaId, now)) sum += r.adjustBps;
  if (sum === 0) return pricePaise;
  const factor = Math.max(1000, 10000 + sum);
  return Number((BigInt(Math.trunc(pricePaise)) * BigInt(factor) + 5000n) / 10000n);
}
