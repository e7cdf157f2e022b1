import { describe, expect, it } from 'vitest';
import type { LocalRow } from '../localdb';
import { cashSettlePlan, paymentAllocated, queuedCashPlan } from './settle';

describe('settle decisions', () => {
  const issued = (fields: Record<string, unknown> = {}) =>
    ({ id: 'b', serverId: 'in_1', _sync: 'synced', status: 'ISSUED', balanceDuePaise: 30_000, ...fields }) as unknown as LocalRow;
  it.each([
    ['bill gone, no server id', undefined, null, null, { do: 'refuse', why: 'The bill this cash settles is no longer on this device.' }],
    ['bill gone, server id known', undefined, 'in_9', null, { do: 'ask', invoiceServerId: 'in_9' }],
    ['bill not sent', issued({ serverId: null }), null, null, { do: 'wait', why: 'The bill has not reached the server yet.' }],
    ['bill refused', issued({ _sync: 'error' }), null, null, { do: 'wait', why: 'The bill was refused — sort that out first.' }],
    ['bill a draft', issued({ status: 'DRAFT' }), null, null, { do: 'ask', invoiceServerId: 'in_1' }],
    ['Rs 500 on Rs 300 due', issued(), null, 50_000, { do: 'settle', invoiceServerId: 'in_1', amountPaise: 30_000, receivedPaise: 50_000 }],
    ['full on Rs 300 due', issued(), null, null, { do: 'settle', invoiceServerId: 'in_1', amountPaise: 30_000, receivedPaise: 30_000 }],
    ['already settled', issued({ balanceDuePaise: 0 }), null, null, { do: 'refuse', invoiceServerId: 'in_1',
      why: 'This bill was already settled, so the cash was not recorded a second time.' }],
  ])('%s', (_w, bill, sid, received, decision) => {
    expect(queuedCashPlan(bill, sid, received)).toEqual(decision);
  });

  it('asks the cloud: a part payment dropped the balance to Rs 40; a draft waits', () => {
    expect(cashSettlePlan('in_1', 4_000)).toMatchObject({ do: 'settle', amountPaise: 4_000, receivedPaise: 4_000 });
    expect(cashSettlePlan('in_1', 4_000, 'DRAFT')).toMatchObject({ do: 'wait', why: 'The bill is not issued yet.' });
    expect(paymentAllocated({ unappliedAmountPaise: 0 }, 'x')).toBe(true);
    expect(paymentAllocated({ unappliedAmountPaise: 5, allocations: [{ invoiceId: 'in_1' }] }, 'in_1')).toBe(true);
    expect(paymentAllocated({ unappliedAmountPaise: 5, allocations: [] }, 'in_1')).toBe(false);
  });
});
