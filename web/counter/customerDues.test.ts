import { beforeEach, describe, expect, it } from 'vitest';
import { renderHook, waitFor } from '@testing-library/react';
import { applyServerRows, createLocal, normalise, resetLocalDbForTests } from '../cloud/localdb';
import { localDuesOf, useCustomerDues } from './customerDues';

beforeEach(async () => {
  await resetLocalDbForTests();
  await applyServerRows('invoices', [
    normalise({ id: 'in_1', contactId: 'ct_mehta', status: 'ISSUED', totalPaise: 50000, balanceDuePaise: 30000 }),
    normalise({ id: 'in_2', contactId: 'ct_mehta', status: 'ISSUED', totalPaise: 20000, balanceDuePaise: 20000 }),
    normalise({ id: 'in_3', contactId: 'ct_other', status: 'ISSUED', totalPaise: 90000, balanceDuePaise: 90000 }),
    normalise({ id: 'in_4', contactId: 'ct_paid', status: 'ISSUED', totalPaise: 10000, balanceDuePaise: 0 }),
  ]);
  // A payment taken on this computer and not yet sent brings the second bill down.
  await createLocal('payments', { invoiceLocalId: 'in_2', invoiceServerId: 'in_2', source: 'CASH', receivedPaise: 5000 });
});

describe('what a customer owes, from this computer', () => {
  it.each([
    ['bills of the customer less what was paid here', { id: 'local-1', serverId: 'ct_mehta' }, 45000],
    ['a customer with every bill paid', { id: 'ct_paid' }, null],
    ['a customer with no bills', { id: 'ct_new' }, null],
  ])('%s', async (_what, customer, want) => {
    expect(await localDuesOf(customer)).toBe(want);
  });

  it('the customer screen asks only while it shows dues and a customer is chosen', async () => {
    const { result, rerender } = renderHook(({ show, c }) => useCustomerDues(show, c),
      { initialProps: { show: true, c: { id: 'ct_mehta' } as { id: string } | null } });
    await waitFor(() => expect(result.current).toBe(45000));
    rerender({ show: false, c: { id: 'ct_mehta' } });
    expect(result.current).toBeNull();
    rerender({ show: true, c: null });
    expect(result.current).toBeNull();
    rerender({ show: true, c: { id: 'ct_other' } });
    await waitFor(() => expect(result.current).toBe(90000));
  });
});
