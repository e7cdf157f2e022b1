// The customer a bill made offline goes to when none was chosen: the guest found by the order's
// phone, else the shop's walk-in customer, made once when the shop has none.
import { all, createLocal, type LocalRow } from '../../cloud/localdb';
import type { RestaurantOrder } from '../orders';

export const WALK_IN_CUSTOMER = 'Walk-in customer';

export interface WalkInDeps {
  contacts: () => Promise<LocalRow[]>;
  create: (fields: Record<string, unknown>) => Promise<LocalRow>;
}

const liveDeps: WalkInDeps = {
  contacts: () => all('contacts'),
  create: (fields) => createLocal('contacts', fields),
};

/** The last 10 digits of a phone; empty when fewer than 6 digits are left. */
export function phoneKey(phone: unknown): string {
  const digits = String(phone ?? '').replace(/\D/g, '').slice(-10);
  return digits.length >= 6 ? digits : '';
}

const plainName = (name: unknown) => String(name ?? '').replace(/\s+/g, '').toLowerCase();
const WALK_IN_KEY = plainName(WALK_IN_CUSTOMER);

/** The local id of the customer the bill goes to. */
export async function walkInContact(order: Pick<RestaurantOrder, 'customerName' | 'customerPhone'>,
  chosen: string | null | undefined, deps: WalkInDeps = liveDeps): Promise<string> {
  if (chosen) return chosen;
  const customers = (await deps.contacts()).filter((c) => !c.deletedAt && c.type !== 'VENDOR');
  const phone = phoneKey(order.customerPhone);
  const found = phone
    ? customers.find((c) => String(c.phone ?? '').replace(/\D/g, '').endsWith(phone))
    : customers.find((c) => plainName(c.displayName) === WALK_IN_KEY);
  if (found) return found.id;
  const name = String(order.customerName ?? '').trim();
  const fields: Record<string, unknown> = phone
    ? { type: 'CUSTOMER', displayName: name || `Customer ${phone}`, phone: order.customerPhone }
    : { type: 'CUSTOMER', displayName: WALK_IN_CUSTOMER };
  return (await deps.create(fields)).id;
}
