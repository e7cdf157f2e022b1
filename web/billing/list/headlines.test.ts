import { describe, expect, it } from 'vitest';
import { changesFigures, CLOCK_SLACK_MS, collectedChange, headlineCards, periodLabel } from './headlines';

describe('the figures over the invoice list', () => {
  it('names a one-month period by its month, and a longer one by its two days', () => {
    expect(periodLabel('2026-12-01', '2026-12-16')).toBe('Dec');
    expect(periodLabel('2026-11-25', '2026-12-05')).toBe('25 Nov 2026 — 05 Dec 2026');
    expect(periodLabel(undefined, '2026-12-05')).toBe('');
  });

  it.each([
    [15_000, 10_000, '▲ 50.0% vs last month'],
    [10_000, 10_000, '▲ 0.0% vs last month'],
    [8_765, 10_000, '▼ 12.4% vs last month'],
    [0, 10_000, '▼ 100.0% vs last month'],
    [5_000, 0, 'No prior period to compare'],
    [5_000, null, 'No prior period to compare'],
  ])('collected %i against %s', (now, prior, text) => {
    expect(collectedChange(now, prior)).toBe(text);
  });

  it('four cards: sales stand in for invoiced, one bill is not plural, overdue is a dash without the aging report', () => {
    const cards = headlineCards({ period: { from: '2026-12-01', to: '2026-12-31' }, sales: { currentPaise: 1_23_456_78 },
      collected: { currentPaise: 50_000 }, receivablePaise: 73_456_78, unpaidInvoiceCount: 1, paymentStatus: { totalCount: 1 } }, null);
    expect(cards.map((c) => [c.label, c.value, c.note])).toEqual([
      ['Total Invoiced · Dec', '₹1,23,456.78', '1 invoice this period'],
      ['Collected · Dec', '₹500.00', 'No prior period to compare'],
      ['Outstanding · all time', '₹73,456.78', 'across 1 unpaid invoice'],
      ['Overdue · all time', '—', 'across 0 invoices past due'],
    ]);
    const late = headlineCards({ invoiced: { currentPaise: 100 }, sales: { currentPaise: 999 } }, { overduePaise: 2_500, overdueCount: 3 });
    expect(late[0].value).toBe('₹1.00');
    expect(late[3]).toMatchObject({ value: '₹25.00', note: 'across 3 invoices past due' });
  });

  const asked = Date.parse('2026-12-17T10:00:00Z');
  const row = (fields: Record<string, unknown>) => ({ id: 'r', serverId: 'r', _sync: 'synced', ...fields }) as never;
  it.each([
    ['a row the cloud held before the figures were asked', [row({ updatedAt: '2026-12-01T10:00:00Z' })], false],
    ['one changed just before, within the clocks\' slack', [row({ updatedAt: new Date(asked - CLOCK_SLACK_MS / 2).toISOString() })], true],
    ['one changed after', [row({ updatedAt: '2026-12-17T10:00:01Z' })], true],
    ['one made here and not yet sent', [row({ updatedAt: '2026-12-01T10:00:00Z', _sync: 'pending' })], true],
    ['a row gone', [undefined], true],
    ['a row with no time', [row({})], true],
    ['nothing', [], false],
  ])('the figures change with %s', (_, rows, expected) => {
    expect(changesFigures(rows, asked)).toBe(expected);
  });
});
