import { describe, expect, it, vi } from 'vitest';
import {
  SubmissionKeys, appliedText, confidencePercent, isCancellableReceipt, listPaymentsUpTo, payerSubLine, payerText, reasonsText,
  suggestionAmount, tdsLine, type InboxPayment, type MatchSuggestion,
} from './words';

const payment = (over: Partial<InboxPayment> = {}): InboxPayment => ({
  id: 'pm_1', status: 'UNMATCHED', source: 'UPI', amountPaise: 500000, unappliedAmountPaise: 500000, allocations: [], refunds: [], ...over,
});
const suggestion = (duePaise: number): MatchSuggestion => ({ id: 's', status: 'PENDING', invoiceId: 'in_1', invoice: { invoiceNumber: 'INV-7', balanceDuePaise: duePaise } });

describe('what a suggestion proposes', () => {
  it.each([
    ['₹5,000 with ₹2,000 unapplied, the bill owing ₹3,500', 200000, 350000, 200000],
    ['the bill owing less than is unapplied', 200000, 150000, 150000],
    ['nothing unapplied', 0, 150000, 0],
  ])('%s', (_what, unapplied, due, want) => {
    expect(suggestionAmount(payment({ unappliedAmountPaise: unapplied }), suggestion(due))).toBe(want);
  });

  it('shows confidence as a whole percent and reasons in words, an unknown code as it is', () => {
    expect([8750, 8749, 0, null].map(confidencePercent)).toEqual([88, 87, 0, 0]);
    expect(reasonsText(['amount_matches_balance_due', 'reference_mentions_invoice_number', 'new_rule']))
      .toBe('Amount matches the balance due · Reference names this invoice · new_rule');
    expect(reasonsText([])).toBe('Open invoice for this party');
  });
});

describe('the Applied cell', () => {
  it.each([
    ['nothing applied yet', 500000, '₹0.00 of ₹5,000.00'],
    ['part applied', 200000, '₹3,000.00 of ₹5,000.00'],
    ['all applied', 0, 'Fully applied'],
  ])('%s says how much is applied', (_what, unapplied, want) => {
    expect(appliedText(payment({ unappliedAmountPaise: unapplied }))).toBe(want);
  });
});

describe('which receipt may be cancelled', () => {
  it.each([
    ['an unmatched one untouched', {}, true],
    ['a suggested one untouched', { status: 'SUGGESTED' }, true],
    ['one with a refund, though unmatched', { refunds: [{ amountPaise: 100 }], unappliedAmountPaise: 499900 }, false],
    ['one with a refund even with its unapplied amount whole', { refunds: [{ amountPaise: 100 }] }, false],
    ['one set against a bill', { status: 'PARTIALLY_ALLOCATED', allocations: [{ amountPaise: 100 }], unappliedAmountPaise: 499900 }, false],
    ['a held one', { status: 'HELD' }, false],
    ['a matched one', { status: 'MATCHED', unappliedAmountPaise: 0 }, false],
  ] as const)('%s: %s', (_what, over, want) => {
    expect(isCancellableReceipt(payment(over as Partial<InboxPayment>))).toBe(want);
  });
});

describe('who paid', () => {
  it.each([
    ['the payer name first', { payerName: 'Shree Traders', reference: 'UTR1' }, 'Mehta', 'Shree Traders'],
    ['then the customer', { payerName: '  ', reference: 'UTR1' }, 'Mehta', 'Mehta'],
    ['then the reference', { reference: 'UTR1' }, null, 'UTR1'],
    ['then the pay mode', {}, null, 'UPI'],
  ] as const)('%s', (_what, over, contact, want) => {
    expect(payerText(payment(over), contact)).toBe(want);
  });

  it('leaves the reference off the sub-line when it is already the payer text', () => {
    const p = payment({ source: 'BANK', reference: 'NEFT-9' });
    expect(payerSubLine(p, 'NEFT-9', '05 Jan 2026')).toBe('05 Jan 2026 · Bank transfer');
    expect(payerSubLine(p, 'Mehta', '05 Jan 2026')).toBe('05 Jan 2026 · Bank transfer · NEFT-9');
  });
});

describe('reading the list past one page of the server', () => {
  const server = (total: number) => vi.fn(async ({ page, limit }: { page: number; limit: number }) => {
    const start = (page - 1) * limit;
    const items = Array.from({ length: Math.max(0, Math.min(limit, total - start)) }, (_, i) => payment({ id: `pm_${start + i}` }));
    return { items, pagination: { total, totalPages: Math.ceil(total / limit) } };
  });

  it.each([
    ['20 wanted: one page of 20', 20, 500, [[1, 20]], 20],
    ['140 wanted: pages of 100 until enough, cut to 140', 140, 500, [[1, 100], [2, 100]], 140],
    ['300 wanted of 150: stops at the last page', 300, 150, [[1, 100], [2, 100]], 150],
  ] as const)('%s', async (_what, wanted, total, calls, rows) => {
    const list = server(total);
    const got = await listPaymentsUpTo(list, wanted, 'MATCHED');
    expect(list.mock.calls.map(([q]) => [q.page, q.limit])).toEqual(calls);
    expect(list.mock.calls.every(([q]) => (q as { status?: string }).status === 'MATCHED')).toBe(true);
    expect(got.items).toHaveLength(rows);
    expect(got.total).toBe(total);
    expect(new Set(got.items.map((p) => p.id)).size).toBe(rows);
  });
});

describe('the receipt figures and the submission keys', () => {
  it('names the TDS kept, with its section when known', () => {
    expect(tdsLine({ amountPaise: 100000, tdsPaise: 2000, tdsSection: '194C' })).toBe('₹20.00 TDS kept by the payer (s. 194C); ₹1,000.00 set against bills');
    expect(tdsLine({ amountPaise: 100000, tdsPaise: 2000 })).toBe('₹20.00 TDS kept by the payer; ₹1,000.00 set against bills');
    expect(tdsLine({ amountPaise: 100000, tdsPaise: 0 })).toBeNull();
  });

  it('keeps one key while the same body is sent again, and makes a new one for a changed body', () => {
    const keys = new SubmissionKeys();
    const first = keys.keyFor({ amountPaise: 100 });
    expect(keys.keyFor({ amountPaise: 100 })).toBe(first);
    const second = keys.keyFor({ amountPaise: 200 });
    expect(second).not.toBe(first);
    expect(keys.keyFor({ amountPaise: 100 })).not.toBe(first);
  });
});
