// The purchase bill view as a clerk uses it: paying once however often the button is pressed or the
// reply is lost, the holds on the pay form, what a draft and a reverse-charge bill leave out, taking
// the goods in, and a withdraw the cloud refuses.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { setReachable } from '../../cloud/transport';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade } from '../../trades/tradeStore';
import type { PurchaseBill as Bill } from '../model/bill';
import { PurchaseBill } from './PurchaseBillView';

const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };

const BILL: Bill = {
  id: 'pb_1', billNumber: 'ST/9', billDate: '2026-04-15', dueDate: '2026-05-15', vendorName: 'Shree Traders', vendorGstin: '24AAACS1234F1ZY',
  lines: [{ id: 'l1', lineNumber: 1, productId: 'p_soap', description: 'Soap', quantity: '2', unit: 'BOX', unitFactor: '12', unitCostPaise: 30000,
    gstRateBps: 1800, subtotalPaise: 60000, totalPaise: 70800, batchNo: 'B7', batchExpDate: '2027-01-31' }],
  subtotalPaise: 60000, inputGstPaise: 10800, totalPaise: 70800, payablePaise: 70800, paidPaise: 0, payments: [], stage: 'READY_TO_RECEIVE',
};

let bill: Bill = BILL;
let answer: (req: SeenRequest) => Response | Promise<Response> | undefined = () => undefined;
let seen: SeenRequest[] = [];
const sent = (method: string, path: string) => seen.filter((r) => r.method === method && r.path === path);

beforeEach(async () => {
  await freshShop('b1');
  setTrade('kirana');
  bill = BILL;
  answer = () => undefined;
  seen = fakeFetch((req) => answer(req) ?? (req.path === '/purchases/bills/pb_1' && req.method === 'GET' ? envelope(bill)
    : req.path === '/bank-accounts' ? envelope({ accounts: [{ id: 'ba_1', name: 'HDFC Current', isActive: true }] })
      : failure(404, 'Not here'))).seen;
}, 20_000);
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

async function open(over: Partial<Bill> = {}, props: { payPaise?: number } = {}) {
  bill = { ...BILL, ...over };
  const go = vi.fn();
  render(<PurchaseBill id="pb_1" go={go} {...props} />);
  await screen.findByRole('heading', { level: 1, name: bill.vendorName || 'Purchase bill' }, WAIT);
  return go;
}
const payments = () => within(screen.getByRole('region', { name: 'Payments' }));
const recordButton = () => payments().getByRole('button', { name: /Record payment|Recording…/ }) as HTMLButtonElement;

describe('paying the supplier', () => {
  it('records one payment for two quick presses, then reads the bill again', ROOM, async () => {
    let release!: () => void;
    answer = (req) => {
      if (req.path !== '/purchases/bills/pb_1/payments') return undefined;
      return new Promise<Response>((ok) => { release = () => ok(envelope({ id: 'pay_1' })); });
    };
    await open();
    fireEvent.click(payments().getByRole('button', { name: 'Pay supplier' }));
    expect((payments().getByLabelText('Amount (₹)') as HTMLInputElement).value).toBe('708.00');
    fireEvent.change(payments().getByLabelText('Paid by'), { target: { value: 'UPI' } });
    fireEvent.click(recordButton());
    fireEvent.click(recordButton());
    await waitFor(() => expect(sent('POST', '/purchases/bills/pb_1/payments')).toHaveLength(1), WAIT);
    expect(recordButton().disabled).toBe(true);
    bill = { ...BILL, paidPaise: 70800, payablePaise: 0, stage: 'PAID',
      payments: [{ id: 'pay_1', amountPaise: 70800, paidAt: '2026-04-20', mode: 'UPI', reference: null }] };
    await act(async () => { release(); });
    expect(await payments().findByRole('button', { name: 'Undo' }, WAIT)).toBeTruthy();
    const post = sent('POST', '/purchases/bills/pb_1/payments')[0];
    expect(post.body).toEqual({ amountPaise: 70800, mode: 'UPI', idempotencyKey: post.headers['idempotency-key'] });
    expect(sent('GET', '/purchases/bills/pb_1').length).toBeGreaterThanOrEqual(2);
    expect(payments().queryByRole('button', { name: 'Pay supplier' })).toBeNull();
  });

  it('retries a lost reply under the same key; a refusal keeps the form and its values, and the next press has a new key', ROOM, async () => {
    let phase: 'lost' | 'refused' | 'ok' = 'lost';
    answer = (req) => {
      if (req.path !== '/purchases/bills/pb_1/payments') return undefined;
      if (phase === 'lost') throw new TypeError('Failed to fetch');
      if (phase === 'refused') return failure(422, 'Only ₹100.00 is still owed on this bill');
      return envelope({ id: 'pay_1', cashWarning: { code: 'CASH_PAYMENT_LINE', todayPaise: 1200000, limitPaise: 1000000 } });
    };
    await open();
    fireEvent.click(payments().getByRole('button', { name: 'Pay supplier' }));
    fireEvent.change(payments().getByLabelText('Amount (₹)'), { target: { value: '500' } });
    fireEvent.click(recordButton());
    expect(await screen.findByRole('alert', {}, WAIT)).toBeTruthy();
    act(() => setReachable(true));
    phase = 'refused';
    await waitFor(() => expect(recordButton().disabled).toBe(false), WAIT);
    fireEvent.click(recordButton());
    expect(await screen.findByText('Only ₹100.00 is still owed on this bill', {}, WAIT)).toBeTruthy();
    expect((payments().getByLabelText('Amount (₹)') as HTMLInputElement).value).toBe('500');
    phase = 'ok';
    fireEvent.click(recordButton());
    expect(await screen.findByText(/Cash paid to this supplier today is now/, {}, WAIT)).toBeTruthy();
    // The client may send a lost request more than once itself; every copy and the refused retry share the key.
    const keys = sent('POST', '/purchases/bills/pb_1/payments').map((r) => r.headers['idempotency-key']);
    const first = keys[0];
    expect(keys.slice(0, -1).every((k) => k === first)).toBe(true);
    expect(keys[keys.length - 1]).not.toBe(first);
    expect(keys[keys.length - 1]).toBeTruthy();
  });

  it('holds back one paisa over what is owed, and shows no pay button on a settled bill', ROOM, async () => {
    await open({ payablePaise: 10000, paidPaise: 60800 });
    fireEvent.click(payments().getByRole('button', { name: 'Pay supplier' }));
    fireEvent.change(payments().getByLabelText('Amount (₹)'), { target: { value: '100.01' } });
    expect(recordButton().disabled).toBe(true);
    expect(payments().getByText('Only ₹100.00 is still owed on this bill.')).toBeTruthy();
    fireEvent.change(payments().getByLabelText('Amount (₹)'), { target: { value: '100' } });
    expect(recordButton().disabled).toBe(false);
    cleanup();
    await open({ payablePaise: 0, paidPaise: 70800, stage: 'PAID' });
    expect(payments().queryByRole('button', { name: 'Pay supplier' })).toBeNull();
    expect(payments().getByText('Nothing paid on this bill yet.')).toBeTruthy();
  });

  it('opens the form at the amount the route asked for', ROOM, async () => {
    await open({}, { payPaise: 25000 });
    expect((payments().getByLabelText('Amount (₹)') as HTMLInputElement).value).toBe('250.00');
  });

  it('undoes a payment with its reason, and lists none already undone', ROOM, async () => {
    answer = (req) => (req.path === '/purchases/payments/pay_1/void' ? envelope({ ok: true }) : undefined);
    await open({ paidPaise: 10000, payablePaise: 60800,
      payments: [{ id: 'pay_1', amountPaise: 10000, paidAt: '2026-04-20', mode: 'BANK', reference: 'UTR9', bankAccount: { name: 'HDFC Current' } },
        { id: 'pay_0', amountPaise: 5000, paidAt: '2026-04-19', mode: 'CASH', status: 'VOIDED' } as never] });
    expect(payments().getByText(/Bank transfer · UTR9 · HDFC Current/)).toBeTruthy();
    expect(payments().getAllByRole('button', { name: 'Undo' })).toHaveLength(1);
    fireEvent.click(payments().getByRole('button', { name: 'Undo' }));
    await waitFor(() => expect(sent('POST', '/purchases/payments/pay_1/void')).toHaveLength(1), WAIT);
    expect(sent('POST', '/purchases/payments/pay_1/void')[0].body).toEqual({ reason: 'Entered by mistake' });
  });
});

describe('what a bill shows', () => {
  it('a draft has neither the print and share card nor the return to the supplier', ROOM, async () => {
    await open({ stage: 'DRAFT' });
    expect(screen.queryByTestId('print-share-card')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Return to supplier' })).toBeNull();
  });

  it('a bill past draft offers both, the return labelled with its number and supplier', ROOM, async () => {
    const go = await open({ stage: 'READY_TO_PAY', billNumber: null, receivedAt: '2026-04-16T10:00:00Z' });
    expect(screen.getByTestId('print-share-card')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Return to supplier' }));
    expect(go).toHaveBeenCalledWith({ name: 'supplierDebitNote', billId: 'pb_1', billLabel: '(no number) · Shree Traders' });
    expect(screen.getByText(/^Taken into stock on/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Take into stock' })).toBeNull();
  });

  it('under reverse charge: no credit notes and no credit control in the correction', ROOM, async () => {
    await open({ reverseCharge: true, in2b: 'NOT_YET' });
    expect(screen.queryByTestId('credit-notes')).toBeNull();
    const card = within(screen.getByRole('region', { name: 'The bill' }));
    fireEvent.click(card.getByRole('button', { name: 'Correct' }));
    expect(card.queryByLabelText('Input Tax Credit')).toBeNull();
    fireEvent.change(card.getByLabelText('Bill number'), { target: { value: ' ' } });
    answer = (req) => (req.method === 'PATCH' ? envelope(bill) : undefined);
    fireEvent.click(card.getByRole('button', { name: 'Save the correction' }));
    await waitFor(() => expect(sent('PATCH', '/purchases/bills/pb_1')).toHaveLength(1), WAIT);
    expect(sent('PATCH', '/purchases/bills/pb_1')[0].body).toEqual({ vendorName: 'Shree Traders', billNumber: null, dueDate: '2026-05-15' });
    await waitFor(() => expect(card.getByRole('button', { name: 'Correct' })).toBeTruthy(), WAIT);
  });

  it('an eligible credit is noted with its 2B state and its last claim date', ROOM, async () => {
    await open({ in2b: 'NOT_YET' });
    const notes = screen.getByTestId('credit-notes').textContent ?? '';
    expect(notes).toContain('Not in 2B yet');
    expect(notes).toContain('Last date to claim this credit: 30 Nov 2027');
    expect(screen.getByText('eligible, subject to your CA')).toBeTruthy();
  });
});

describe('taking the goods in', () => {
  it('sends the godown-less receive once and reads the bill again', ROOM, async () => {
    answer = (req) => (req.path === '/purchases/bills/pb_1/receive' ? envelope({ ...bill, receivedAt: '2026-04-16T10:00:00Z' }) : undefined);
    await open();
    expect(screen.getByText('Every line linked to your catalogue is added to stock, with its batch and expiry where one is tracked.')).toBeTruthy();
    bill = { ...BILL, receivedAt: '2026-04-16T10:00:00Z' };
    fireEvent.click(screen.getByRole('button', { name: 'Take into stock' }));
    expect(await screen.findByText(/^Taken into stock on/, {}, WAIT)).toBeTruthy();
    expect(sent('POST', '/purchases/bills/pb_1/receive')).toHaveLength(1);
  });

  it('a bill with no catalogue line cannot be taken in', ROOM, async () => {
    await open({ lines: [{ ...BILL.lines[0], productId: null }] });
    expect(screen.getByText('No line on this bill is linked to your catalogue, so it cannot be taken into stock.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Take into stock' })).toBeNull();
  });
});

describe('withdrawing', () => {
  it.each([
    ['goods already sold', failure(409, 'These goods are already sold: raise a debit note instead'), 'These goods are already sold: raise a debit note instead'],
    ['a role that may not', failure(403, 'A viewer cannot withdraw a bill'), 'A viewer cannot withdraw a bill'],
  ])('a refusal (%s) keeps the page and says why', ROOM, async (_why, reply, text) => {
    answer = (req) => (req.method === 'DELETE' ? reply.clone() : undefined);
    const go = await open({ receivedAt: '2026-04-16T10:00:00Z', stage: 'READY_TO_PAY' });
    fireEvent.click(screen.getByRole('button', { name: 'Withdraw this bill' }));
    expect(await screen.findByText(text, {}, WAIT)).toBeTruthy();
    expect(go).not.toHaveBeenCalled();
    expect(screen.getByRole('heading', { level: 1, name: 'Shree Traders' })).toBeTruthy();
    expect(sent('DELETE', '/purchases/bills/pb_1')[0].headers['x-edit-reason']).toBeUndefined();
  });

  it('a withdrawn bill leaves for the list', ROOM, async () => {
    answer = (req) => (req.method === 'DELETE' ? envelope({ ok: true }) : undefined);
    const go = await open();
    fireEvent.click(screen.getByRole('button', { name: 'Withdraw this bill' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'purchases' }), WAIT);
  });
});
