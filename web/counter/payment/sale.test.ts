import { beforeEach, describe, expect, it, vi } from 'vitest';
import { OfflineError } from '../../cloud/api';
import { CreateUnanswered, IssueFailed } from '../../cloud/sync/online';
import type { LocalRow } from '../../cloud/localdb';
import type { CounterCart, CounterPriceContext } from '../cart';
import { completeSale, dropIssuedBill, forgetIssuedBillMemory, DRAFT_LEFT_TEXT, receiveUpi, type SaleDeps, type SaleInput } from './sale';

const shop = { stateCode: '24', gstin: '24AAAAA0000A1Z5', registrationType: 'regular' } as never;
const ctx = { business: shop, gstBusiness: shop, customer: null, roundOff: false, online: true } as CounterPriceContext;

const item = { id: 'p-local', name: 'Soap', sellingPricePaise: 5000, defaultGstRateBps: 1800, hsnCode: '3401', serverId: 'p-cloud' };

function cart(over: Partial<CounterCart> = {}): CounterCart {
  return { lines: [{ key: 'k1', item, quantity: ' 2 ', unitPricePaise: 4500 }], customerId: 'c-local', ...over };
}

function row(id: string, fields: Record<string, unknown>): LocalRow {
  return { id, serverId: null, _sync: 'synced', _error: null, updatedAt: '', ...fields } as LocalRow;
}

function fakeDeps(over: Partial<SaleDeps> = {}) {
  const store: Record<string, LocalRow> = {
    'contacts/c-local': row('c-local', { displayName: 'Asha', serverId: 'c-cloud', stateCode: '24' }),
    'products/p-local': row('p-local', { serverId: 'p-cloud' }),
  };
  const deps = {
    createAndIssue: vi.fn(async () => ({ id: 'inv-1', number: 'INV-7', totalPaise: 10620 })),
    createLocalInvoice: vi.fn(async (req) => ({ id: 'bill-1', totalPaise: 10620, offline: { number: 'OF-1' }, req }) as never),
    queueFullPayment: vi.fn(async () => ({}) as never),
    queuePayment: vi.fn(async () => ({}) as never),
    syncBriefly: vi.fn(async () => undefined),
    syncInBackground: vi.fn(),
    get: vi.fn(async (s: string, id: string) => store[`${s}/${id}`]),
    contacts: vi.fn(async () => Object.entries(store).filter(([k]) => k.startsWith('contacts/')).map(([, v]) => v)),
    createContact: vi.fn(async (f: Record<string, unknown>) => { const r = row('walk', f); store['contacts/walk'] = r; return r; }),
    issueDraft: vi.fn(async (id: string) => ({ id, number: 'INV-8', totalPaise: 10620 })),
    tradeFieldsOn: vi.fn(async () => true),
    ...over,
  };
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  return { deps: deps as any, store };
}

function input(over: Partial<SaleInput> = {}): SaleInput {
  return {
    cart: cart(), ctx, totalPaise: 10620, sellerState: '24', shopState: null, tags: { storeId: 's1' }, shiftId: 'shift-1', online: true,
    tender: { split: false, mode: 'CASH', parts: {}, modes: ['CASH', 'UPI', 'CREDIT'], changePaise: 380 }, ...over,
  };
}

beforeEach(() => dropIssuedBill());

describe('a sale billed in the cloud', () => {
  it('creates and issues once with the changed price, then records the cash against the cloud bill', async () => {
    const { deps } = fakeDeps();
    const out = await completeSale(input(), deps);
    expect(deps.createAndIssue).toHaveBeenCalledTimes(1);
    const draft = deps.createAndIssue.mock.calls[0][0] as Record<string, any>;
    expect(draft).toMatchObject({ contactId: 'c-cloud', placeOfSupplyStateCode: '24', reverseCharge: false, storeId: 's1' });
    expect(draft.lines).toEqual([{ productId: 'p-cloud', quantity: '2', priceIncludesTax: false, unitPricePaise: 4500 }]);
    expect(deps.queueFullPayment).toHaveBeenCalledWith('inv-1', 'inv-1', 'CASH', 'shift-1');
    expect(deps.createLocalInvoice).not.toHaveBeenCalled();
    expect(out).toEqual({ done: { bill: null, server: { id: 'inv-1', number: 'INV-7' }, changePaise: 380, mode: 'CASH', totalPaise: 10620, paidInCash: true } });
  });

  it('after Show QR keeps the issued bill for the cart, so paying again never issues a second one', async () => {
    const { deps } = fakeDeps();
    const upi = input({ tender: { split: false, mode: 'UPI', parts: {}, modes: ['CASH', 'UPI'], changePaise: 0 } });
    expect(await completeSale(upi, deps)).toEqual({ upiWaiting: { id: 'inv-1', number: 'INV-7', totalPaise: 10620 } });
    expect(deps.queueFullPayment).not.toHaveBeenCalled();
    // The dialog was closed and the window restarted; the same cart is paid again, this time in cash.
    await forgetIssuedBillMemory();
    const again = await completeSale(input(), deps);
    expect(deps.createAndIssue).toHaveBeenCalledTimes(1);
    expect(again).toMatchObject({ done: { server: { id: 'inv-1' } } });
    expect(deps.queueFullPayment).toHaveBeenCalledWith('inv-1', 'inv-1', 'CASH', 'shift-1');
    // A changed cart is another bill.
    await completeSale(input({ cart: cart({ lines: [{ key: 'k1', item, quantity: '3' }] }) }), deps);
    expect(deps.createAndIssue).toHaveBeenCalledTimes(2);
  });

  it('Received records the full UPI payment of the waiting bill', async () => {
    const { deps } = fakeDeps();
    const r = await receiveUpi({ id: 'inv-1', number: null, totalPaise: 500 }, null, deps);
    expect(deps.queueFullPayment).toHaveBeenCalledWith('inv-1', 'inv-1', 'UPI', null);
    expect(r).toMatchObject({ server: { id: 'inv-1', number: null }, changePaise: 0, totalPaise: 500 });
  });

  it('an issue that fails leaves the cloud draft and saves nothing here', async () => {
    const { deps } = fakeDeps({ createAndIssue: vi.fn(async () => { throw new IssueFailed('d1', new OfflineError('gone')); }) });
    await expect(completeSale(input(), deps)).rejects.toThrow(DRAFT_LEFT_TEXT);
    expect(deps.createLocalInvoice).not.toHaveBeenCalled();
    expect(deps.queueFullPayment).not.toHaveBeenCalled();
  });

  it('saving the same cart again after the issue failed issues that draft, never a second bill; a changed cart is a new bill', async () => {
    const { deps } = fakeDeps();
    deps.createAndIssue.mockRejectedValueOnce(new IssueFailed('d1', new OfflineError('gone')));
    await expect(completeSale(input(), deps)).rejects.toThrow(DRAFT_LEFT_TEXT);
    deps.issueDraft.mockRejectedValueOnce(new IssueFailed('d1', new OfflineError('gone again')));
    await expect(completeSale(input(), deps)).rejects.toThrow(DRAFT_LEFT_TEXT);
    await forgetIssuedBillMemory();
    const out = await completeSale(input(), deps);
    expect(deps.createAndIssue).toHaveBeenCalledTimes(1);
    expect(deps.issueDraft.mock.calls).toEqual([['d1'], ['d1']]);
    expect(deps.queueFullPayment).toHaveBeenCalledWith('d1', 'd1', 'CASH', 'shift-1');
    expect(out).toMatchObject({ done: { server: { id: 'd1', number: 'INV-8' }, paidInCash: true } });

    deps.createAndIssue.mockRejectedValueOnce(new IssueFailed('d2', new OfflineError('gone')));
    await expect(completeSale(input(), deps)).rejects.toThrow(DRAFT_LEFT_TEXT);
    await completeSale(input({ cart: cart({ lines: [{ key: 'k1', item, quantity: '3', unitPricePaise: 4500 }] }) }), deps);
    expect(deps.createAndIssue).toHaveBeenCalledTimes(3);
    expect(deps.issueDraft).toHaveBeenCalledTimes(2);
  });

  it('a refused issue shows its own message', async () => {
    const { deps } = fakeDeps({ createAndIssue: vi.fn(async () => { throw new IssueFailed('d1', new Error('Not enough stock of Soap')); }) });
    await expect(completeSale(input(), deps)).rejects.toThrow('Not enough stock of Soap');
    expect(deps.createLocalInvoice).not.toHaveBeenCalled();
  });

  it('a refusal is shown, not turned into a local bill', async () => {
    const { deps } = fakeDeps({ createAndIssue: vi.fn(async () => { throw new Error('Stock is short'); }) });
    await expect(completeSale(input(), deps)).rejects.toThrow('Stock is short');
    expect(deps.createLocalInvoice).not.toHaveBeenCalled();
  });
});

describe('a sale billed on this computer', () => {
  it('a create left unanswered becomes a local bill under the same key', async () => {
    const attempt = { key: 'k-1', body: { series: 'INV' } };
    const { deps } = fakeDeps({ createAndIssue: vi.fn(async () => { throw new CreateUnanswered(new OfflineError('x'), attempt); }) });
    const out = await completeSale(input(), deps);
    const req = deps.createLocalInvoice.mock.calls[0][0];
    expect(req).toMatchObject({ contactLocalId: 'c-local', placeOfSupply: '24', numbered: true, createAttempt: attempt });
    expect(req.lines[0]).toMatchObject({ productLocalId: 'p-local', quantity: '2', unitPricePaise: 4500, gstRateBps: 1800, hsnCode: '3401' });
    expect(deps.queueFullPayment).toHaveBeenCalledWith('bill-1', null, 'CASH', 'shift-1');
    expect(out).toMatchObject({ done: { server: null, wasOnline: true, totalPaise: 10620 } });
  });

  it('a walk-in the cloud does not know waits briefly for the sync, then bills locally; the split gets one row a part', async () => {
    const { deps } = fakeDeps();
    const split = { split: true, mode: 'CASH' as const, parts: { CASH: '60', UPI: '46.20' }, modes: ['CASH', 'UPI'] as const, changePaise: 0 };
    const out = await completeSale(input({ cart: cart({ customerId: null }), tender: { ...split, modes: [...split.modes] } }), deps);
    expect(deps.createContact).toHaveBeenCalledWith({ displayName: 'Walk-in customer', type: 'CUSTOMER', stateCode: '24' });
    expect(deps.syncBriefly).toHaveBeenCalledWith(4000);
    expect(deps.createAndIssue).not.toHaveBeenCalled();
    expect(deps.queuePayment.mock.calls.map((c: unknown[]) => [(c as any)[0].source, (c as any)[0].receivedPaise])).toEqual([['CASH', 6000], ['UPI', 4620]]);
    expect(out).toMatchObject({ done: { bill: { id: 'bill-1' }, paidInCash: true } });
  });

  it('offline, single-mode UPI saves a local bill with the full UPI payment at once; credit records nothing', async () => {
    const { deps } = fakeDeps();
    const upi = await completeSale(input({ online: false, tender: { split: false, mode: 'UPI', parts: {}, modes: ['UPI'], changePaise: 0 } }), deps);
    expect(upi).toMatchObject({ done: { paidInCash: false } });
    expect(deps.syncBriefly).not.toHaveBeenCalled();
    expect(deps.queueFullPayment).toHaveBeenCalledWith('bill-1', null, 'UPI', 'shift-1');
    deps.queueFullPayment.mockClear();
    await completeSale(input({ online: false, tender: { split: false, mode: 'CREDIT', parts: {}, modes: ['CREDIT'], changePaise: 0 } }), deps);
    expect(deps.queueFullPayment).not.toHaveBeenCalled();
    expect(deps.queuePayment).not.toHaveBeenCalled();
  });
});

describe('the billed cart after a crash', () => {
  it('is emptied in the local database before the sale is done, so a restart never brings it back to be billed again', async () => {
    const { saveCart, readCart } = await import('../cart');
    const { deps } = fakeDeps();
    const cases: Array<[string, () => Promise<unknown>]> = [
      ['cloud cash', () => completeSale(input(), deps)],
      ['local bill', () => completeSale(input({ online: false }), deps)],
      ['UPI received', async () => {
        const upi = input({ tender: { split: false, mode: 'UPI', parts: {}, modes: ['CASH', 'UPI'], changePaise: 0 } });
        const out = await completeSale(upi, deps) as { upiWaiting: { id: string; number: string; totalPaise: number } };
        // Waiting for the money the cart is still there; Received empties it.
        await forgetIssuedBillMemory();
        expect(readCart('b1').lines).toHaveLength(1);
        await receiveUpi(out.upiWaiting, null, deps);
      }],
    ];
    for (const [name, sell] of cases) {
      saveCart('b1', cart());
      saveCart('b2', cart({ customerId: 'someone-else' }));
      await sell();
      // The screen's own emptying after "Sale saved" is lost with the crash; the restart reads the database.
      await forgetIssuedBillMemory();
      expect(readCart('b1').lines, name).toEqual([]);
      expect(readCart('b2').lines, `${name}: another cart stays`).toHaveLength(1);
    }
  });
});

describe('trade fields on a counter bill', () => {
  const withFields = () => cart({
    tradeFields: { vehicleRegNo: 'GJ01AB1234', kmReading: 45210 },
    lines: [{ key: 'k1', item, quantity: '2', tradeFields: { areaSqft: '120', coverSqft: '15.5' } }],
  });

  it('the bill and its lines carry them, online and on a bill kept here, with the prescription address beside', async () => {
    const { deps } = fakeDeps();
    await completeSale(input({ cart: withFields(), prescription: { patientName: 'Asha', patientAddress: ' Kheda ' } }), deps);
    const draft = deps.createAndIssue.mock.calls[0][0] as Record<string, any>;
    expect(draft.tradeFields).toEqual({ vehicleRegNo: 'GJ01AB1234', kmReading: 45210, patientAddress: 'Kheda' });
    expect(draft.lines[0].tradeFields).toEqual({ areaSqft: '120', coverSqft: '15.5' });
    dropIssuedBill();
    const off = fakeDeps();
    await completeSale(input({ cart: withFields(), online: false }), off.deps);
    const req = off.deps.createLocalInvoice.mock.calls[0][0];
    expect(req.extras.tradeFields).toEqual({ vehicleRegNo: 'GJ01AB1234', kmReading: 45210 });
    expect(req.lines[0].tradeFields).toEqual({ areaSqft: '120', coverSqft: '15.5' });
  });

  it('a cloud that does not take them, or an unanswered question, gets the bill without them', async () => {
    for (const answer of [async () => false, async () => { throw new Error('offline'); }]) {
      dropIssuedBill();
      const { deps } = fakeDeps({ tradeFieldsOn: vi.fn(answer) });
      await completeSale(input({ cart: withFields(), prescription: { patientName: 'Asha', patientAddress: '' } }), deps);
      const draft = deps.createAndIssue.mock.calls[0][0] as Record<string, any>;
      expect(draft.tradeFields).toBeUndefined();
      expect(draft.lines[0].tradeFields).toBeUndefined();
      expect(draft.patientName).toBe('Asha');
    }
  });
});
