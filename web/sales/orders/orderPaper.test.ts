import { describe, expect, it } from 'vitest';
import { orderPaperLines, orderPaperTotals, type PreviewFacts } from './orderPaper';
import type { SalesOrder } from './orders';

const items: Record<string, { name: string; hsnCode: string; unit: string; sellingPricePaise: number }> = {
  p1: { name: 'Black forest cake', hsnCode: '1905', unit: 'KGS', sellingPricePaise: 60_000 },
};
const itemOf = (id: string) => items[id] ?? null;
const order: SalesOrder = {
  id: 'so1', status: 'draft', totalPaise: 63_000, taxablePaise: 60_000, gstPaise: 3_000,
  lines: [{ productId: 'p1', quantity: '1', priceIncludesTax: true, discountBps: 500, tradeFields: { boxGrams: '500' } },
    { productId: 'gone', quantity: '2', unitPricePaise: 1_000 }],
  pricedLines: [{ tradeFields: { boxGrams: '500', madeOn: '2026-12-16' } }, {}],
};
const preview = (totalPaise: number, roundOffPaise = 0): PreviewFacts => ({
  totalPaise, roundOffPaise, lines: [{ gstRateBps: 500, lineTotalPaise: 61_000 }, { gstRateBps: 1800, lineTotalPaise: 2_000 }],
});

describe('the order paper', () => {
  it('takes GST and amounts from a preview that matches to the paisa, else shows none', () => {
    const matched = orderPaperLines(order, itemOf, preview(63_000));
    expect(matched.map((l) => [l.name, l.hsn, l.qty, l.rate, l.gst, l.amount])).toEqual([
      ['Black forest cake', '1905', '1 KGS', '₹600.00', '5%', '₹610.00'],
      ['Item', null, '2', '₹10.00', '18%', '₹20.00'],
    ]);
    expect(matched[0].note).toBe('Price includes GST · 5% off · 500 · 2026-12-16');
    const off = orderPaperLines(order, itemOf, preview(63_001));
    expect(off.map((l) => [l.gst, l.amount])).toEqual([[null, null], [null, null]]);
  });

  it('shows the summary row for an order without lines', () => {
    expect(orderPaperLines({ ...order, lines: [], itemName: 'Cake for Saturday' }, itemOf, null)).toEqual([{ key: 'summary', name: 'Cake for Saturday', qty: '—' }]);
    expect(orderPaperLines({ ...order, lines: [] }, itemOf, null)[0].name).toBe('No lines on this order.');
  });

  it('adds the round off only from a matching preview, and the advance with the balance once one is taken', () => {
    const labels = (rows: Array<[string, string | null]>) => rows.map(([k]) => k);
    expect(labels(orderPaperTotals(order, preview(63_000, -40)))).toEqual(['Taxable value', 'Total GST', 'Round off', 'Total']);
    expect(orderPaperTotals(order, preview(63_000, -40))[2][1]).toBe('− ₹0.40');
    expect(labels(orderPaperTotals(order, preview(63_001, -40)))).toEqual(['Taxable value', 'Total GST', 'Total']);
    const paid = orderPaperTotals({ ...order, advancePaise: 50_000, balancePaise: 13_000 }, null);
    expect(paid.slice(2)).toEqual([['Advance', '₹500.00'], ['Balance', '₹130.00'], ['Total', '₹630.00']]);
  });
});
