// What is owed to each supplier and the words of its statement.
import { describe, expect, it } from 'vitest';
import { creditDaysLabel, dueWhenText, openBills, payableFor, supplierStatementHtml } from './payables';

describe('what is owed to a supplier', () => {
  const rows = [
    { contactId: null, vendorName: '  gupta TRADERS ', payablePaise: 500 },
    { contactId: 'c2', vendorName: 'Gupta Traders', payablePaise: 900 },
    { contactId: null, vendorName: 'Gupta Traders', payablePaise: 700 },
  ];
  it('its own row first, then the first row typed with only its name (ends trimmed, any case)', () => {
    expect(payableFor({ id: 'local', serverId: 'c2', displayName: 'Gupta Traders' }, rows)).toEqual({ row: rows[1], byName: false });
    expect(payableFor({ id: 'c9', displayName: 'Gupta Traders' }, rows)).toEqual({ row: rows[0], byName: true });
    expect(payableFor({ id: 'c9', displayName: 'Shah & Sons' }, rows)).toEqual({ row: null, byName: false });
    expect(payableFor({ id: 'c9', displayName: '' }, [{ contactId: null, vendorName: '', payablePaise: 1 }]).row).toBeNull();
  });

  it.each([[1, '1 day credit'], [0, '0 days credit'], [30, '30 days credit'], [null, '—'], [-3, '—'], [Number.NaN, '—'], ['7', '—']])(
    'credit days %s read "%s"', (days, text) => expect(creditDaysLabel(days)).toBe(text));

  it.each([[-2, 'Overdue by 2 days'], [-1, 'Overdue by 1 day'], [0, 'Due today'], [1, 'Due tomorrow'], [8, 'Due in 8 days']])(
    'a day %s from today is "%s"', (d, text) => expect(dueWhenText(d)).toBe(text));
});

describe('the statement', () => {
  const statement = {
    totals: { payablePaise: 150_000, overduePayablePaise: 50_000, billedPaise: 250_000, paidPaise: 100_000 }, creditDays: 15,
    dueCalendar: { buckets: { overdue: 50_000, week: 100_000, month: 0, later: 0 }, days: [{ day: '2026-12-15', daysFromToday: -2, bills: [{ billNumber: 'GT/1' }, { billNumber: null }], totalPaise: 50_000 }] },
    lines: [{ id: 'a', kind: 'bill', reference: 'GT/1 <b>', date: '2026-12-01', billedPaise: 250_000, settledPaise: 0, balancePaise: 250_000 },
      { id: 'b', kind: 'debit-note', reference: null, date: '2026-12-05', billedPaise: 0, settledPaise: 100_000, balancePaise: 150_000 }],
    bills: [{ id: 'p1', billNumber: null, itemDescription: 'Sugar', billDate: '2026-12-01', dueDate: null, payablePaise: 150_000 }, { id: 'p2', billNumber: 'GT/0', payablePaise: 0 }],
  };
  it('lists only the bills still to pay', () => {
    expect(openBills(statement).map((b) => [b.id, b.label])).toEqual([['p1', 'Sugar']]);
  });
  it('prints its figures, due days and history, escaped', () => {
    const html = supplierStatementHtml('Asha Stores', 'Gupta Traders', statement);
    expect(html).toContain('Supplier statement');
    expect(html).toContain('Overdue by 2 days');
    expect(html).toContain('GT/1, Bill');
    expect(html).toContain('Bill GT/1 &lt;b&gt;');
    expect(html).toContain('Goods returned');
    expect(html).not.toContain('<b>');
    expect(html).toMatch(/<td class="n">- ₹/);
  });
});
