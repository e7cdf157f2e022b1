// What a bill written against an order is handed, and the body an order is saved with.
import { describe, expect, it } from 'vitest';
import {
  blankOrderForm, canSendOrder, formOfOrder, fromOrderOf, leftPerLine, newOrderLine, orderBody, orderVariantLines, withItem, type PurchaseOrder,
} from './orders';

const order = (fields: Partial<PurchaseOrder>): PurchaseOrder => ({
  id: 'po1', orderNumber: 'PO/1', status: 'OPEN', vendorName: 'Gupta Traders', contactId: 'c1', vendorGstin: '24AAACG1234A1Z5',
  lines: [{ id: 'l1', description: 'Sugar 50 kg', quantity: '10', unitCostPaise: 190_000, productId: 'p1', hsnCode: '1701' }], ...fields,
});

describe('what is left to bill', () => {
  it('an order of 10 billed 6 then 4 hands on 4, then nothing', () => {
    const l = (billed: string) => [{ id: 'l1', description: 'Sugar 50 kg', quantity: '10', unitCostPaise: 190_000, billedQuantity: billed }];
    expect(fromOrderOf(order({ status: 'OPEN', lines: l('0') })).lines).toEqual([
      { description: 'Sugar 50 kg', quantity: '10', unitCostPaise: 190_000, productId: null, hsnCode: null },
    ]);
    expect(fromOrderOf(order({ status: 'PARTIALLY_RECEIVED', lines: l('6') })).lines?.map((x) => x.quantity)).toEqual(['4']);
    expect(fromOrderOf(order({ status: 'CLOSED', lines: l('10') })).lines).toEqual([]);
  });

  it.each([
    ['per-line counts win over the order count', [{ quantity: '10', billedQuantity: '6' }, { quantity: '5', billedQuantity: '0' }], '9', [4000, 5000]],
    ['a per-line received count serves when no billed count is given', [{ quantity: '10', receivedQuantity: '6' }], null, [4000]],
    ['a single line takes the order count', [{ quantity: '10' }], '6', [4000]],
    ['several lines without their own counts are billed in line order', [{ quantity: '3' }, { quantity: '5' }, { quantity: '2' }], '4', [0, 4000, 2000]],
    ['more billed than ordered leaves nothing, never a negative', [{ quantity: '2.5', receivedQuantity: '3' }], null, [0]],
    ['thousandths stay exact', [{ quantity: '1.25', receivedQuantity: '0.125' }], null, [1125]],
  ] as const)('%s', (_, lines, received, left) => {
    expect(leftPerLine({ lines: lines.map((x) => ({ ...x })), receivedQuantity: received })).toEqual(left);
  });

  it('hands on the supplier, the project (null when none) and the order', () => {
    expect(fromOrderOf(order({}))).toMatchObject({
      purchaseOrderId: 'po1', orderNumber: 'PO/1', vendorName: 'Gupta Traders', vendorGstin: '24AAACG1234A1Z5', contactId: 'c1', contractProjectId: null,
      lines: [{ description: 'Sugar 50 kg', quantity: '10', unitCostPaise: 190_000, productId: 'p1', hsnCode: '1701' }],
    });
  });
});

describe('the order body', () => {
  it('a supplier typed but not picked sends no contactId and no vendorGstin', () => {
    const f = { ...blankOrderForm(), vendorName: '  Gupta Traders ', vendorGstin: '24AAACG1234A1Z5' };
    f.lines = [newOrderLine({ description: ' Sugar ', quantity: '10', unitCost: '1900' })];
    const body = orderBody(f, null);
    expect(body).toEqual({ vendorName: 'Gupta Traders', lines: [{ description: 'Sugar', quantity: '10', unitCostPaise: 190_000 }] });
  });

  it('editing an order with no project sends contractProjectId null and its own date', () => {
    const f = formOfOrder(order({ orderDate: '2026-12-01', lines: [{ description: 'Sugar', quantity: '10', unitCostPaise: 0, note: 'Loose' }] }));
    expect(f.lines[0].unitCost).toBe('');
    expect(orderBody(f, { orderDate: '2026-12-01' })).toMatchObject({
      orderDate: '2026-12-01', contactId: 'c1', vendorGstin: '24AAACG1234A1Z5', contractProjectId: null,
      lines: [{ description: 'Sugar', quantity: '10', unitCostPaise: 0, note: 'Loose' }],
    });
  });

  it('a line falls back to the item name, then "Item"; a rate that does not read is 0', () => {
    const f = { ...blankOrderForm(), vendorName: 'G', lines: [
      newOrderLine({ productId: 'p1', itemName: 'Sugar', unitCost: 'abc', hsnCode: '1701' }), newOrderLine({ productId: 'p2' }),
    ] };
    expect((orderBody(f, null).lines as unknown[])).toEqual([
      { productId: 'p1', description: 'Sugar', hsnCode: '1701', quantity: '1', unitCostPaise: 0 }, { productId: 'p2', description: 'Item', quantity: '1', unitCostPaise: 0 },
    ]);
  });

  it('edits start from the rate with two decimals', () => {
    expect(formOfOrder(order({ lines: [{ quantity: '1', unitCostPaise: 190_050 }] })).lines[0].unitCost).toBe('1900.50');
  });

  it.each([
    ['no supplier', '', [{ description: 'Sugar', quantity: '1' }], false],
    ['a line with neither item nor description', 'G', [{ quantity: '1' }], false],
    ['four decimals', 'G', [{ description: 'Sugar', quantity: '1.0005' }], false],
    ['zero passes: the cloud decides', 'G', [{ description: 'Sugar', quantity: '0' }], true],
    ['an item alone is enough', 'G', [{ productId: 'p1', quantity: '2.125' }], true],
  ] as const)('can be sent: %s', (_, vendorName, lines, ok) => {
    expect(canSendOrder({ ...blankOrderForm(), vendorName, lines: lines.map((l) => newOrderLine(l)) })).toBe(ok);
  });
});

describe('an item put on an order line', () => {
  const sugar = { id: 'p1', name: 'Sugar', hsnCode: '1701', unit: 'KGS', purchasePricePaise: 3_900 };
  const tea = { id: 'p2', name: 'Tea', hsnCode: '0902', unit: 'PCS', purchasePricePaise: 12_050 };
  it.each([
    ['an empty rate takes the purchase price', '', undefined, sugar, '39.00'],
    ['a typed rate stays', '35', undefined, sugar, '35'],
    ['the rate the last pick filled gives way to the next item\'s', '39.00', '39.00', tea, '120.50'],
    ['a filled rate the user changed stays', '38', '39.00', tea, '38'],
    ['an item without a purchase price clears only a filled rate', '39.00', '39.00', { ...tea, purchasePricePaise: 0 }, ''],
  ] as const)('%s', (_, unitCost, filledCost, item, rate) => {
    const l = withItem(newOrderLine({ unitCost, filledCost }), item);
    expect(l.unitCost).toBe(rate);
    expect(l).toMatchObject({ productId: item.id, itemName: item.name, hsnCode: item.hsnCode, unit: item.unit });
  });

  it('the sizes sheet replaces its line in place, each variant at the line\'s rate and note', () => {
    const [a, b, c] = [newOrderLine({ description: 'A' }), newOrderLine({ unitCost: '250', note: 'Red box' }), newOrderLine({ description: 'C' })];
    const out = orderVariantLines([a, b, c], b.key, [{ item: { id: 'v1', name: 'Kurta · M', unit: 'PCS' }, qty: '3' }, { item: { id: 'v2', name: 'Kurta · L' }, qty: '2' }]);
    expect(out.map((l) => [l.description || l.productId, l.quantity, l.unitCost, l.note])).toEqual([
      ['A', '1', '', ''], ['v1', '3', '250', 'Red box'], ['v2', '2', '250', 'Red box'], ['C', '1', '', ''],
    ]);
    expect(orderVariantLines([a], 999_999, [])).toEqual([a]);
  });
});
