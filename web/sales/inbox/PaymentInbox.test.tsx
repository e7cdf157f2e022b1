import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';

type Call = [string, unknown[]];
const cloud = vi.hoisted(() => ({
  calls: [] as Call[],
  list: null as null | ((q: Record<string, unknown>) => Promise<unknown>),
  payment: null as unknown,
  bills: [] as unknown[],
  opening: null as unknown,
  fail: null as null | Error,
}));
const record = (name: string, reply: (...a: unknown[]) => unknown) => async (...args: unknown[]) => {
  cloud.calls.push([name, args]);
  if (cloud.fail && name !== 'getPayment') { const e = cloud.fail; cloud.fail = null; throw e; }
  return reply(...args);
};
vi.mock('../../shell/state/hooks', async (orig) => ({
  ...(await orig<object>()), useOnline: () => true,
  useContactMap: () => ({ data: new Map([['ct_1', { displayName: 'Mehta Caterers' }]]), error: null, loading: false, slow: false, cause: null, reload: () => {} }),
}));
vi.mock('../../cloud/endpoints/payments', () => ({
  listPayments: (q: Record<string, unknown>) => { cloud.calls.push(['listPayments', [q]]); return cloud.list!(q); },
  getPayment: record('getPayment', () => cloud.payment),
  reconcilePayment: record('reconcilePayment', () => cloud.payment),
  allocatePayment: record('allocatePayment', () => ({})),
  refundPayment: record('refundPayment', () => cloud.payment),
  cancelPayment: record('cancelPayment', () => cloud.payment),
  openingBalancePayment: record('openingBalancePayment', () => cloud.opening),
}));
vi.mock('../../cloud/endpoints/invoices', () => ({ listInvoices: record('listInvoices', () => ({ items: cloud.bills })) }));
vi.mock('../../cloud/endpoints/receipts', () => ({ makePaymentReceipt: record('makePaymentReceipt', () => ({})) }));
const { PaymentInbox } = await import('./PaymentInbox');

const pay = (over: Record<string, unknown> = {}) => ({
  id: 'pm_1', status: 'UNMATCHED', source: 'UPI', amountPaise: 500000, unappliedAmountPaise: 200000, contactId: 'ct_1',
  payerName: null, reference: 'UTR77', receivedAt: '2026-03-10T10:00:00Z', allocations: [{ id: 'a', amountPaise: 300000, invoice: { invoiceNumber: 'INV-1' } }],
  refunds: [], receipts: [], suggestions: [], ...over,
});
const page = (items: unknown[]) => ({ items, pagination: { total: items.length, totalPages: 1 } });
const named = (n: string) => cloud.calls.filter((c) => c[0] === n);

beforeEach(() => { cloud.calls = []; cloud.fail = null; cloud.bills = []; cloud.opening = null; });
afterEach(() => cleanup());

async function openRow(p: Record<string, unknown>) {
  cloud.payment = p;
  cloud.list = async () => page([p]);
  render(<PaymentInbox go={vi.fn()} />);
  fireEvent.click(await screen.findByText('Mehta Caterers'));
}

describe('the inbox list', () => {
  it('never shows the rows of a tab left before its reply came', async () => {
    const waiting: Record<string, (v: unknown) => void> = {};
    cloud.list = (q) => (q.status === 'UNMATCHED' ? Promise.resolve(page([pay({ id: 'pm_u', payerName: 'Unmatched Payer' })]))
      : new Promise((r) => { waiting[String(q.status ?? 'ALL')] = r; }));
    render(<PaymentInbox go={vi.fn()} />);
    await screen.findByText('Unmatched Payer');  // opens on Unmatched
    fireEvent.click(screen.getByRole('tab', { name: 'All' }));
    fireEvent.click(screen.getByRole('tab', { name: 'Matched' }));
    expect(screen.queryByText('Unmatched Payer')).toBeNull();
    await act(async () => { waiting.ALL(page([pay({ id: 'pm_a', payerName: 'From All' })])); });
    expect(screen.queryByText('From All')).toBeNull();
    await act(async () => { waiting.MATCHED(page([pay({ id: 'pm_m', payerName: 'Matched Payer', status: 'MATCHED' })])); });
    screen.getByText('Matched Payer');
    expect(screen.queryByText('From All')).toBeNull();
  }, 20_000);

  it('asks for 20 more with Show more and sets the size back on another tab', async () => {
    cloud.list = async (q) => ({ items: Array.from({ length: Number(q.limit) }, (_, i) => pay({ id: `pm_${i}`, payerName: `Payer ${i}` })), pagination: { total: 45, totalPages: 3 } });
    render(<PaymentInbox go={vi.fn()} />);
    await screen.findByText('Showing 20 of 45');
    fireEvent.click(screen.getByRole('button', { name: 'Show more' }));
    await screen.findByText('Showing 40 of 45');
    fireEvent.click(screen.getByRole('tab', { name: 'Held' }));
    await screen.findByText('Showing 20 of 45');
    expect(named('listPayments').map(([, [q]]) => [(q as { limit: number }).limit, (q as { status?: string }).status]))
      .toEqual([[20, 'UNMATCHED'], [40, 'UNMATCHED'], [20, 'HELD']]);
  }, 20_000);
});

describe('a payment opened', () => {
  it('proposes the smaller of what is unapplied and what the bill owes, and allocates only after yes', async () => {
    const s = { id: 'ms_1', status: 'PENDING', invoiceId: 'in_2', invoice: { invoiceNumber: 'INV-2', buyerSnapshot: { displayName: 'Mehta Caterers' }, balanceDuePaise: 350000 }, confidenceBps: 8750, reasons: ['partial_amount_possible'] };
    await openRow(pay({ suggestions: [s, { ...s, id: 'ms_2', status: 'ACCEPTED' }] }));
    screen.getByText('INV-2 · Mehta Caterers · owes ₹3,500.00');
    screen.getByText(/88% confident · Could be a part payment/);
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    expect(named('allocatePayment')).toEqual([]);
    screen.getByText(/Allocate ₹2,000.00 of this payment to INV-2\?/);
    fireEvent.click(screen.getByRole('button', { name: 'Yes, allocate' }));
    await vi.waitFor(() => expect(named('getPayment')).toHaveLength(1));
    expect(named('allocatePayment')[0][1].slice(0, 2)).toEqual(['pm_1', [{ invoiceId: 'in_2', amountPaise: 200000 }]]);
  }, 20_000);

  it('allocates by hand only a sum that is not zero and not above what is unapplied, with the opening balance when typed', async () => {
    cloud.bills = [{ id: 'in_1', invoiceNumber: 'INV-1', invoiceDate: '2026-03-01', totalPaise: 300000, balanceDuePaise: 300000 }];
    cloud.opening = { contactId: 'ct_1', openingBalancePaise: 50000, outstandingPaise: 50000 };
    await openRow(pay());
    fireEvent.click(screen.getByRole('button', { name: 'Allocate to invoices' }));
    const bill = await screen.findByRole('textbox', { name: 'INV-1' });
    const opening = screen.getByRole('textbox', { name: 'Opening balance' });
    const button = () => screen.getByRole('button', { name: /^Allocate ₹/ });
    expect(named('listInvoices')[0][1][0]).toEqual({ status: 'ISSUED', contactId: 'ct_1', limit: 100 });
    const cases: Array<[string, string, boolean, boolean]> = [
      ['0', '0', false, false], ['1900', '200', false, true], ['abc', '', false, false], ['1500', '', true, false],
    ];
    for (const [b, o, enabled, over] of cases) {
      fireEvent.change(bill, { target: { value: b } });
      fireEvent.change(opening, { target: { value: o } });
      expect([b, o, (button() as HTMLButtonElement).disabled]).toEqual([b, o, !enabled]);
      expect(screen.queryByText('More than this payment has unapplied — this cannot be saved.') !== null).toBe(over);
    }
    fireEvent.change(opening, { target: { value: '200' } });
    fireEvent.click(button());
    await vi.waitFor(() => expect(named('getPayment')).toHaveLength(1));
    const [, [id, allocations, , openingPaise]] = named('allocatePayment')[0];
    expect([id, allocations, openingPaise]).toEqual(['pm_1', [{ invoiceId: 'in_1', amountPaise: 150000 }], 20000]);
  }, 20_000);

  it('records a refund after its question, trimmed, keeping its key when sent again after a failure', async () => {
    await openRow(pay());
    fireEvent.click(screen.getByRole('button', { name: 'Record refund' }));
    const amount = screen.getByRole('textbox', { name: 'Amount refunded (₹)' });
    fireEvent.change(amount, { target: { value: '500' } });
    const ask = screen.getByRole('button', { name: 'Record refund…' });
    expect((ask as HTMLButtonElement).disabled).toBe(true);  // no reason yet
    fireEvent.change(screen.getByRole('textbox', { name: 'Reason' }), { target: { value: '  Paid twice ' } });
    fireEvent.click(ask);
    screen.getByText('Record a refund of ₹500.00?');
    fireEvent.change(amount, { target: { value: '400' } });
    expect(screen.queryByText(/Record a refund of/)).toBeNull();  // a changed amount closes the question
    const send = async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Record refund…' }));
      fireEvent.click(screen.getByRole('button', { name: 'Yes, record refund' }));
    };
    cloud.fail = new Error('');
    await send();
    await screen.findByText('Could not record the refund');
    await send();
    await vi.waitFor(() => expect(named('refundPayment')).toHaveLength(2));
    const [first, second] = named('refundPayment').map((c) => c[1]);
    expect(first[1]).toEqual({ amountPaise: 40000, reason: 'Paid twice' });
    expect(second[2]).toBe(first[2]);
  }, 20_000);

  it('offers the cancel only to a receipt with nothing set against bills or handed back', async () => {
    const clean = pay({ allocations: [], unappliedAmountPaise: 500000 });
    await openRow(clean);
    const receiptButton = screen.getByRole('button', { name: 'Receipt' });
    expect([(receiptButton as HTMLButtonElement).disabled, receiptButton.getAttribute('title')])
      .toEqual([true, 'A receipt needs the payment allocated to at least one invoice']);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel this receipt' }));
    const question = screen.getByText('Cancel this receipt of ₹5,000.00?').closest('.notice') as HTMLElement;
    fireEvent.click(within(question).getByRole('button', { name: 'Yes, cancel receipt' }));
    await vi.waitFor(() => expect(named('cancelPayment')).toEqual([['cancelPayment', ['pm_1']]]));
    cleanup();
    await openRow(pay({ allocations: [], unappliedAmountPaise: 490000, refunds: [{ id: 'r', amountPaise: 10000, reason: 'Extra', status: 'VOIDED', recordedAt: '2026-03-11T10:00:00Z' }] }));
    expect(screen.queryByRole('button', { name: 'Cancel this receipt' })).toBeNull();
    screen.getByText(/Extra \(voided\)/);
  }, 20_000);
});
