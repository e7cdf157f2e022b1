import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { TradeFieldDef } from '../../trades/fieldTypes';
import { rxFromCustomer, useRxPrefill } from './useRxPrefill';

const fields = [{ key: 'rxRightSph' }, { key: 'rxLeftSph' }, { key: 'rxPd' }, { key: 'readyOn' }] as TradeFieldDef[];
const customerRx = { rxRightSph: '-1.25', rxLeftSph: '-1.00', rxHistory: '[]', village: 'Sanand' };

describe('the prescription a document takes from its customer', () => {
  it.each([
    ['an empty document takes the shown prescription keys only', null, customerRx, fields, { rxRightSph: '-1.25', rxLeftSph: '-1.00' }],
    ['other values of the document stay', { readyOn: '2026-03-20' }, customerRx, fields,
      { readyOn: '2026-03-20', rxRightSph: '-1.25', rxLeftSph: '-1.00' }],
    ['a document holding one prescription value is left alone', { rxPd: '62' }, customerRx, fields, null],
    ['an emptied prescription value does not count as held', { rxPd: '' }, customerRx, fields, { rxPd: '', rxRightSph: '-1.25', rxLeftSph: '-1.00' }],
    ['a customer without a prescription gives nothing', null, { village: 'Sanand' }, fields, null],
    ['a customer without saved fields gives nothing', null, undefined, fields, null],
    ['a document showing no prescription fields gives nothing', null, customerRx, [{ key: 'readyOn' }] as TradeFieldDef[], null],
  ] as const)('%s', (_name, doc, customer, shown, want) => {
    expect(rxFromCustomer(doc, customer, shown)).toEqual(want);
  });
});

describe('copying when the customer changes', () => {
  const run = (editing: boolean, customerId: string | null, tf: unknown = customerRx) => {
    const onChange = vi.fn();
    const hook = renderHook((p: { id: string | null; tf: unknown }) => useRxPrefill({ fields, customerId: p.id, customerTradeFields: p.tf, value: null, onChange, editing }),
      { initialProps: { id: customerId, tf } });
    return { onChange, change: (id: string | null, next: unknown = customerRx) => hook.rerender({ id, tf: next }) };
  };

  it('copies for a customer chosen on a new document, and again for the next one chosen', async () => {
    const { onChange, change } = run(false, 'ct_1');
    await vi.waitFor(() => expect(onChange).toHaveBeenCalledWith({ rxRightSph: '-1.25', rxLeftSph: '-1.00' }));
    change('ct_2', { rxPd: '64' });
    await vi.waitFor(() => expect(onChange).toHaveBeenLastCalledWith({ rxPd: '64' }));
    expect(onChange).toHaveBeenCalledTimes(2);
  }, 20_000);

  it('leaves a reopened document with its own customer alone, and copies once the customer is changed', async () => {
    const { onChange, change } = run(true, 'ct_1');
    expect(onChange).not.toHaveBeenCalled();
    change(null);
    change('ct_2', { rxRightSph: '+0.50' });
    await vi.waitFor(() => expect(onChange).toHaveBeenCalledWith({ rxRightSph: '+0.50' }));
  }, 20_000);
});
