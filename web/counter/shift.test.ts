import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../cloud/errors';
import { createLocal, markSynced } from '../cloud/localdb';

const cloud = vi.hoisted(() => ({ open: vi.fn(), close: vi.fn(), report: vi.fn() }));
vi.mock('../cloud/endpoints/counter', async (orig) => ({
  ...(await orig<object>()), openCounterSession: cloud.open, closeCounterSession: cloud.close, counterShiftReport: cloud.report,
}));

import {
  discardShift, isShiftClosed, paymentShiftTag, pushShift, readShift, recordShiftClose, shiftIdOf, shiftWaiting, startShift, writeShift,
} from './shift';

const report = { session: { status: 'CLOSED' }, sales: { issuedTotalPaise: 0, issuedCount: 0, cancelledCount: 0 }, tenders: [], refundedPaise: 0,
  cash: { openingFloatPaise: 200000, cashTakenPaise: 0, expectedPaise: 200000, countedPaise: 200000, differencePaise: 0 } };
const offline = () => new TypeError('Failed to fetch');

afterEach(() => { cloud.open.mockReset(); cloud.close.mockReset(); cloud.report.mockReset(); });

describe('the kept shift', () => {
  it('opened offline: payments carry its local id, wait, and get the cloud id once the opening is recorded under one key', async () => {
    cloud.open.mockRejectedValueOnce(offline());
    const r = await startShift('s', 'Till 1', 200000, 'st_kiran', 'loc-1');
    expect(r).toMatchObject({ id: null, openingFloatPaise: 200000, stationName: 'Till 1' });
    expect(shiftWaiting(r)).toBe(true);
    const tag = paymentShiftTag('s');
    expect(tag).toEqual({ counterShiftLocalId: 'loc-1' });
    expect(shiftIdOf(tag)).toBeUndefined();  // the payment waits
    cloud.open.mockResolvedValueOnce({ id: 'cs_9' });
    const registered = vi.fn();
    expect((await pushShift('s', { onRegistered: registered }))?.id).toBe('cs_9');
    expect(cloud.open.mock.calls.map((c) => c[1])).toEqual(['shift-open-loc-1', 'shift-open-loc-1']);
    expect(cloud.open.mock.calls[1][0]).toEqual({ stationName: 'Till 1', openingFloatPaise: 200000, counterStaffId: 'st_kiran' });
    expect(registered).toHaveBeenCalledTimes(1);
    expect(shiftIdOf(tag)).toBe('cs_9');
    expect(paymentShiftTag('s')).toEqual({ counterSessionId: 'cs_9' });
    expect(shiftIdOf({})).toBeNull();
  });

  it('a close waits for the shift\'s unsent bills and payments, then closes and keeps the report', async () => {
    cloud.open.mockResolvedValue({ id: 'cs_1' });
    await startShift('s', 'Till 1', 200000, null, 'loc-2');
    const pay = await createLocal('payments', { invoiceLocalId: 'x', source: 'CASH', counterSessionId: 'cs_1' });
    let r = await recordShiftClose('s', 200000, 'st_hetal');
    expect(cloud.close).not.toHaveBeenCalled();
    expect(r?.closeCounted).toBe(200000);
    expect(paymentShiftTag('s')).toEqual({});  // a sale after the count is in no shift
    await markSynced('payments', pay.id, 'pm_1');
    cloud.close.mockResolvedValue({});
    cloud.report.mockResolvedValue(report);
    r = await pushShift('s');
    expect(cloud.close).toHaveBeenCalledWith('cs_1', 200000, 'st_hetal');
    expect(isShiftClosed(r)).toBe(true);
    expect(readShift('s')?.report).toEqual(report);
    await writeShift('s', null);
    expect(readShift('s')).toBeNull();
  });

  it('a refusal of the opening is kept and shown, not retried; a discard lets its payments go without a shift', async () => {
    cloud.open.mockRejectedValue(new ApiError(422, 'This counter cannot open a shift.'));
    const r = await startShift('s', 'Till 1', 0, null, 'loc-3');
    expect(r?.refused).toEqual({ step: 'open', message: 'This counter cannot open a shift.' });
    await pushShift('s');
    expect(cloud.open).toHaveBeenCalledTimes(1);
    await discardShift('s');
    expect(readShift('s')).toBeNull();
    expect(shiftIdOf({ counterShiftLocalId: 'loc-3' })).toBeNull();
  });

  it('a close refused by the cloud shows its reason; an answer that is only late keeps waiting', async () => {
    cloud.open.mockResolvedValue({ id: 'cs_2' });
    await startShift('s', 'Till 1', 0, null, 'loc-4');
    cloud.close.mockRejectedValueOnce(new ApiError(503, 'busy'));
    expect((await recordShiftClose('s', 5000))?.refused).toBeNull();
    cloud.close.mockRejectedValueOnce(new ApiError(409, 'This shift is already closed.'));
    expect((await pushShift('s'))?.refused).toEqual({ step: 'close', message: 'This shift is already closed.' });
  });
});
