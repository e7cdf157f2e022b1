import { beforeEach, describe, expect, it } from 'vitest';
import { createLocalInvoice } from '../../billing/offlineBill';
import { putRows, setMeta } from '../localdb';
import { invoiceBodyOf } from './billBody';
import { LINE, freshShop } from './sync.testkit';

beforeEach(async () => {
  await freshShop();
  await setMeta('offlineLine', LINE);
  await putRows('contacts', [{ id: 'c_local', serverId: 'ct_walkin', _sync: 'synced', _error: null, updatedAt: 'x', displayName: 'Walk-in customer' }]);
  await putRows('products', [{ id: 'p_local', serverId: 'pr_water', _sync: 'synced', _error: null, updatedAt: 'x', name: 'Water 1 L' }]);
});

/** A table bill as the offline settle makes it: the water at the dish rate with the restaurant's code. */
async function tableBill(restaurantOrderId: unknown) {
  const bill = await createLocalInvoice({
    contactLocalId: 'c_local', placeOfSupply: '29', numbered: true, roundOn: true,
    lines: [{ productLocalId: 'p_local', name: 'Water 1 L', quantity: '1', unitPricePaise: 2000, gstRateBps: 500, priceIncludesTax: true, hsnCode: '996331' }],
    extras: { evenTax: true, restaurantOrderId },
  });
  return bill as unknown as Record<string, unknown> & { id: string };
}

describe('invoiceBodyOf', () => {
  it.each([
    ['an order id', 'ord-7f3a', 'ord-7f3a'],
    ['an id with blanks around it', '  ord-7f3a ', 'ord-7f3a'],
    ['no order', undefined, undefined],
    ['an empty id', '   ', undefined],
    ['a number in its place', 42, undefined],
  ])('a bill naming %s sends restaurantOrderId %s', async (_what, given, sent) => {
    const row = await tableBill(given);
    const body = await invoiceBodyOf(row as never, false);
    expect(body).not.toBeNull();
    expect(body!.restaurantOrderId).toBe(sent);
    expect(body).toMatchObject({ contactId: 'ct_walkin', series: 'INVD1', lines: [{ productId: 'pr_water', quantity: '1', unitPricePaise: 2000 }] });
  });
});
