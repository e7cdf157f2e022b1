import { describe, expect, it, vi } from 'vitest';
import { OPENING_BALANCE_KEY } from '../dues';
import {
  allocationBody, cashTypingWarning, paymentBody, presetAllocation, readTyped, runSubmission, submissionFor, tdsBillsOf, visibleSources,
  type PaymentForm,
} from './recordPayment';

const form = (f: Partial<PaymentForm> = {}): PaymentForm => ({
  contactId: 'c1', payerName: 'Kavya', source: 'CASH', amountPaise: 12000, receivedOn: '2026-12-15', today: '2026-12-15',
  reference: '', bankAccountId: '', chequeDate: '', chequeBank: '', tds: null, ...f,
});

describe('the payment body', () => {
  it.each([
    ['today is not sent, another day is', form({ receivedOn: '2026-12-14' }), { receivedAt: '2026-12-14' }, []],
    ['cash lists its bills', form(), { forInvoices: [{ invoiceId: 'in1', amountPaise: 7000 }] }, []],
    ['UPI does not list bills', form({ source: 'UPI', bankAccountId: 'ba1' }), { bankAccountId: 'ba1' }, ['forInvoices']],
    ['a cheque keeps its date and trimmed bank', form({ source: 'CHEQUE', chequeDate: '2026-12-20', chequeBank: '  SBI ' }), { chequeDate: '2026-12-20', chequeBank: 'SBI' }, ['forInvoices']],
    ['no party: no id, no name', form({ contactId: '', reference: ' UTR9 ' }), { reference: 'UTR9' }, ['contactId', 'payerName']],
  ])('%s', (_name, f, has, missing) => {
    const body = paymentBody(f, [{ invoiceId: 'in1', amountPaise: 7000 }]);
    expect(body).toMatchObject({ source: f.source, amountPaise: 12000, ...has });
    for (const k of missing) expect(body).not.toHaveProperty(k);
    if (f.receivedOn === f.today) expect(body).not.toHaveProperty('receivedAt');
  });

  it('sends the opening balance only when something is set against it', () => {
    expect(allocationBody([], 0)).toBeNull();
    expect(allocationBody([], 5000)).toEqual({ allocations: [], openingBalancePaise: 5000 });
    expect(allocationBody([{ invoiceId: 'in1', amountPaise: 1 }], 0)).toEqual({ allocations: [{ invoiceId: 'in1', amountPaise: 1 }] });
  });
});

describe('what was typed against the dues', () => {
  it('sums readable amounts and names the unreadable ones', () => {
    const typed = new Map([[OPENING_BALANCE_KEY, '50'], ['in1', '70.00'], ['in2', ''], ['in3', '7o'], ['in4', '-5']]);
    expect(readTyped(typed)).toEqual({ settledPaise: 12000, unreadable: ['in3', 'in4'] });
  });

  it('gives the TDS base only for known bills with their tax', () => {
    const bills = [{ id: 'in1', totalPaise: 11800, totalTaxPaise: 1800 }, { id: 'in2', totalPaise: 500 }];
    expect(tdsBillsOf(new Map([['in1', '100']]), bills)).toEqual([{ taxablePaise: 10000, totalPaise: 11800 }]);
    expect(tdsBillsOf(new Map([['in1', '100'], ['in2', '1']]), bills)).toBeNull();
    expect(tdsBillsOf(new Map([[OPENING_BALANCE_KEY, '1']]), bills)).toBeNull();
    expect(tdsBillsOf(new Map([['in2', '0']]), bills)).toBeNull();
  });

  it('presets a named bill with its due, or the smaller prefilled amount', () => {
    const dues = [{ key: 'in1', invoiceId: 'in1', label: 'INV-1', sub: '', totalPaise: 10000, duePaise: 8000 }];
    expect(presetAllocation(dues, 'in1', null)).toEqual({ key: 'in1', paise: 8000 });
    expect(presetAllocation(dues, 'in1', 3000)).toEqual({ key: 'in1', paise: 3000 });
    expect(presetAllocation(dues, 'in9', 3000)).toBeNull();
  });
});

describe('modes and the cash warning', () => {
  it('shows bank, card and cheque only when turned on or in use', () => {
    expect(visibleSources(() => false, 'CASH')).toEqual(['CASH', 'UPI', 'OTHER']);
    expect(visibleSources(() => false, 'CARD')).toEqual(['CASH', 'UPI', 'CARD', 'OTHER']);
    expect(visibleSources((k) => k === 'pay.CHEQUE', 'CASH')).toEqual(['CASH', 'UPI', 'CHEQUE', 'OTHER']);
  });

  it.each([
    ['CASH', 19_999_999, false, null],
    ['CASH', 20_000_000, false, /from one customer in a day/],
    ['CASH', 20_000_000, true, /on one bill/],
    ['UPI', 30_000_000, false, null],
  ] as const)('%s of %d paise (jeweller %s)', (source, paise, jeweller, want) => {
    const w = cashTypingWarning(source, paise, jeweller);
    if (want === null) expect(w).toBeNull(); else expect(w).toMatch(want);
  });
});

describe('one submission across retries', () => {
  const keys = () => { let n = 0; return () => `k${++n}`; };

  it('a lost allocation reply: pressing again keeps the payment and retries only the allocation under its key', async () => {
    const key = keys();
    const create = { source: 'CASH', amountPaise: 12000 };
    const alloc = { allocations: [{ invoiceId: 'in1', amountPaise: 7000 }], openingBalancePaise: 5000 };
    const calls = {
      create: vi.fn(async () => ({ id: 'pm1' })),
      allocate: vi.fn().mockRejectedValueOnce(new Error('connection lost')).mockResolvedValueOnce({ allocations: [] }),
    };
    let kept = submissionFor(null, create, alloc, key);
    await expect(runSubmission(kept, calls, (s) => { kept = s; })).rejects.toThrow('connection lost');
    expect(kept.payment).toEqual({ id: 'pm1' });
    const again = submissionFor(kept, create, alloc, key);
    await runSubmission(again, calls, (s) => { kept = s; });
    expect(calls.create).toHaveBeenCalledTimes(1);
    expect(calls.allocate.mock.calls.map((c) => c[2])).toEqual(['k2', 'k2']);
    expect(calls.allocate.mock.calls[1][0]).toBe('pm1');
    expect(kept.allocated).toBe(true);
  });

  it('a lost create reply reuses the create key; a changed body starts afresh', async () => {
    const key = keys();
    const create = { source: 'CASH', amountPaise: 12000 };
    const calls = { create: vi.fn().mockRejectedValueOnce(new Error('lost')).mockResolvedValue({ id: 'pm1' }), allocate: vi.fn() };
    let kept = submissionFor(null, create, null, key);
    await expect(runSubmission(kept, calls, (s) => { kept = s; })).rejects.toThrow();
    const again = submissionFor(kept, create, null, key);
    expect(again.createKey).toBe(kept.createKey);
    await runSubmission(again, calls, (s) => { kept = s; });
    expect(calls.create.mock.calls.map((c) => c[1])).toEqual(['k1', 'k1']);
    expect(calls.allocate).not.toHaveBeenCalled();
    // A finished submission, or another amount, gets new keys.
    expect(submissionFor(kept, create, null, key).createKey).not.toBe('k1');
    expect(submissionFor(again, { ...create, amountPaise: 1 }, null, key).payment).toBeNull();
  });

  it('a changed allocation after a failed one gets its own key, on the same payment', () => {
    const key = keys();
    const create = { amountPaise: 12000 };
    const first = { ...submissionFor(null, create, { allocations: [{ invoiceId: 'a', amountPaise: 1 }] }, key), payment: { id: 'pm1' } };
    const next = submissionFor(first, create, { allocations: [{ invoiceId: 'a', amountPaise: 2 }] }, key);
    expect(next.payment).toEqual({ id: 'pm1' });
    expect(next.allocKey).not.toBe(first.allocKey);
  });
});
