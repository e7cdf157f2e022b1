// Making a new order from the floor: a dine-in order for a table or a seated party, or a
// takeaway or delivery order with its token and the known customer's guest flag.
import { currentRows } from '../../cloud/localdb';
import { applyRestaurantLocally, nextOrderToken, restaurantOrders, type RestaurantChange, type RestaurantOrder } from '../orders';
import { guestFlagText, phoneKey, type QueueForm } from './floorRules';

type NewOrder = NonNullable<RestaurantChange['orders']>[number];

/** Applies a new order (sent at once when the cloud can be reached) and answers its id. */
export async function makeOrder(fields: Omit<NewOrder, 'id'>, now: number = Date.now()): Promise<string> {
  const id = crypto.randomUUID();
  await applyRestaurantLocally({ orders: [{ ...fields, id, status: 'OPEN', openedAt: new Date(now).toISOString() }] });
  return id;
}

/** The guest flag of the customer whose phone ends in the same ten digits, else empty. */
export async function guestFlagForPhone(phone: string): Promise<string> {
  const key = phoneKey(phone);
  if (!key) return '';
  const contacts = await currentRows('contacts');
  const found = contacts.find((c) => !c.deletedAt && phoneKey(c.phone) === key);
  return found ? guestFlagText(found) : '';
}

const textOrNull = (s: string) => (s.trim() === '' ? null : s.trim());

/** The takeaway or delivery order the form describes; its token counts every order of the day, cancelled ones too. */
export async function queueOrderFields(form: QueueForm, separateTokens: boolean, now: number,
  orders?: readonly RestaurantOrder[]): Promise<Omit<NewOrder, 'id'>> {
  const all = orders ?? await restaurantOrders();
  const tokenNumber = nextOrderToken(all, form.kind, separateTokens, now);
  const flag = await guestFlagForPhone(form.phone);
  const delivery = form.kind === 'DELIVERY';
  const fromApp = form.source !== '' && form.source !== 'STAFF';
  const fields: Omit<NewOrder, 'id'> = {
    orderType: form.kind,
    tokenNumber,
    customerName: textOrNull(form.name),
    customerPhone: textOrNull(form.phone),
  };
  if (flag !== '') fields.guestFlag = flag;
  if (delivery) fields.deliveryAddress = textOrNull(form.address);
  if (delivery && form.person.trim() !== '') fields.deliveryPerson = form.person.trim();
  if (fromApp) {
    fields.source = form.source;
    fields.aggregatorOrderRef = textOrNull(form.appRef);
  }
  return fields;
}
