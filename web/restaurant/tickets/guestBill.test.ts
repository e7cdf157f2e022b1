import { describe, expect, it } from 'vitest';
import { formatMoney } from '../../shell/format';
import { guestBillLabels, guestBillShopName, guestBillText } from './guestBill';
import { orderSlipWhere, orderWhere } from './where';
import type { PreBill } from './slips';

const bill: Omit<PreBill, 'at'> = {
  shopName: 'Asha Dhaba', where: 'Table 5',
  lines: [{ name: 'Paneer tikka', qty: '2', amountPaise: 50000 }, { name: 'Roti', qty: '4', amountPaise: 8000 }],
  subtotalPaise: 58000, discountPaise: 5000, serviceChargePaise: 2650, taxPaise: 2783, roundOffPaise: -33, totalPaise: 58400,
};

describe('the guest bill on WhatsApp', () => {
  it('with a shop name: the shop in stars, every amount, the round off with its sign, the total in stars', () => {
    expect(guestBillText(bill, formatMoney, guestBillLabels())).toBe([
      '*Asha Dhaba*',
      'Bill - Table 5',
      '',
      '2 x Paneer tikka  ₹500.00',
      '4 x Roti  ₹80.00',
      '',
      'Dishes: ₹580.00',
      'Discount: -₹50.00',
      'Service charge: ₹26.50',
      'GST: ₹27.83',
      'Round off: -₹0.33',
      '*Total: ₹584.00*',
      '',
      'Thank you',
    ].join('\n'));
  });

  it('without a shop name: Bill in stars, the where alone; nothing for a zero discount, charge or round off', () => {
    const text = guestBillText({ ...bill, shopName: '', discountPaise: 0, serviceChargePaise: 0, roundOffPaise: 0 }, formatMoney, guestBillLabels());
    expect(text.split('\n').slice(0, 2)).toEqual(['*Bill*', 'Table 5']);
    expect(text).not.toMatch(/Discount|Service charge|Round off/);
  });

  it.each([
    [{ tradeName: 'Asha Dhaba', legalName: 'Asha Foods Pvt Ltd' }, 'Asha Dhaba'],
    [{ tradeName: '  ', legalName: 'Asha Foods Pvt Ltd' }, 'Asha Foods Pvt Ltd'],
    [{}, ''],
    [null, ''],
  ])('the shop name of %j is %j', (business, want) => {
    expect(guestBillShopName(business)).toBe(want);
  });
});

describe('where an order is', () => {
  it.each([
    [{ orderType: 'DINE_IN', tableId: 't5' }, 'T5', 'Table T5', 'Table T5'],
    [{ orderType: 'DINE_IN', tableId: 'gone' }, null, 'Table ?', 'Table ?'],
    [{ orderType: 'TAKEAWAY', tokenNumber: 3 }, null, 'Token 3 · Takeaway', 'Token 3 - Takeaway'],
    [{ orderType: 'DELIVERY', tokenNumber: null }, null, 'Token — · Delivery', 'Token - - Delivery'],
  ])('%j', (order, table, screen, slip) => {
    expect(orderWhere(order, table)).toBe(screen);
    expect(orderSlipWhere(order, table)).toBe(slip);
  });
});
