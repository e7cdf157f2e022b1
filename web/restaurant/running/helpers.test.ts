import { describe, expect, it } from 'vitest';
import { dishRow, orderRow } from '../orders/orders.testkit';
import { readGuestFlag, reducedMillis } from './changes';
import { courseMarkOf, holdLaterCourses, readCourseMark, writeCourseMark } from './courseMarks';
import { preBillOf } from './preBill';

describe('small rules of the running order', () => {
  it.each([
    ['JAIN, ALLERGY: peanuts', true, 'peanuts'],
    ['jain', true, ''],
    ['Jainism aside', false, 'Jainism aside'],
    ['ALLERGY: gluten, dairy', false, 'gluten, dairy'],
    [null, false, ''],
  ])('reads the flag %s back', (flag, jain, allergy) => {
    expect(readGuestFlag(flag)).toEqual({ jain, allergy });
  });

  it.each([['1.5', 2000, 1500], ['2', 2000, null], ['0', 2000, null], ['1.2345', 2000, null], ['-1', 2000, null], ['abc', 2000, null]])(
    'a reduction to "%s" of %s thousandths is %s', (text, current, out) => {
      expect(reducedMillis(text, current)).toBe(out);
    });

  it('keeps a course mark only while it says something, and holds only the later courses', () => {
    writeCourseMark('d1', { course: 1, held: false });
    expect(localStorage.getItem('vq.rest.course.d1')).toBeNull();
    localStorage.setItem('vq.rest.course.d2', JSON.stringify({ course: 9, held: true }));
    expect(readCourseMark('d2')).toEqual({ course: 1, held: true });
    writeCourseMark('d3', { course: 2, held: false });
    writeCourseMark('d4', { course: 3, held: false });
    holdLaterCourses(['d1', 'd3', 'd4']);
    expect([courseMarkOf('d1'), courseMarkOf('d3'), courseMarkOf('d4')]).toEqual([
      { course: 1, held: false }, { course: 2, held: true }, { course: 3, held: true },
    ]);
  });
});

describe('the pre-bill', () => {
  const items: Record<string, object> = {
    p_dal: { hsnCode: '996331', defaultGstRateBps: 500 },
    p_water: { hsnCode: '2201', defaultGstRateBps: 1800 },
    p_thali: { hsnCode: '996331' },
  };
  const itemOf = (id: string) => (items[id] as never) ?? null;
  const o = { atDishRate: true, pricesIncludeTax: false, roundOff: false };

  it('groups the live dishes by item and price, and leaves cancelled and QR-waiting dishes out', () => {
    const order = orderRow({ id: 'o1', serviceChargeBps: 1000, items: [
      dishRow({ id: 'a', orderId: 'o1', productId: 'p_dal', quantity: '1.5', unitPricePaise: 10_000, status: 'SENT' }),
      dishRow({ id: 'b', orderId: 'o1', productId: 'p_dal', quantity: '0.5', unitPricePaise: 10_000 }),
      dishRow({ id: 'c', orderId: 'o1', productId: 'p_water', quantity: '1', unitPricePaise: 2_000, status: 'READY' }),
      dishRow({ id: 'd', orderId: 'o1', productId: 'p_dal', quantity: '3', unitPricePaise: 10_000, status: 'VOID' }),
      dishRow({ id: 'e', orderId: 'o1', productId: 'p_thali', quantity: '1', unitPricePaise: 30_000, status: 'PENDING' }),
    ] });
    const bill = preBillOf(order, itemOf, o)!;
    expect(bill.lines.map((l) => [l.productId, l.qty, l.amountPaise])).toEqual([['p_dal', '2', 20_000], ['p_water', '1', 2_000]]);
    // the water at the dish rate: 5 % on Rs 220 and on the Rs 22 service charge
    expect(bill).toMatchObject({ subtotalPaise: 22_000, serviceChargePaise: 2_200, taxPaise: 1_210, totalPaise: 25_410 });
  });

  it('is none when a dish that is not a table good has no rate, or its item is gone', () => {
    const noRate = orderRow({ id: 'o1', items: [dishRow({ id: 'a', orderId: 'o1', productId: 'p_thali', unitPricePaise: 30_000 })] });
    expect(preBillOf(noRate, itemOf, o)).toBeNull();
    const gone = orderRow({ id: 'o1', items: [dishRow({ id: 'a', orderId: 'o1', productId: 'p_gone' })] });
    expect(preBillOf(gone, itemOf, o)).toBeNull();
  });
});
