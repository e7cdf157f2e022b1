import { describe, expect, it, vi } from 'vitest';

const calls = vi.hoisted(() => ({ get: 0, put: [] as unknown[] }));
vi.mock('../cloud/session', () => ({ currentBusinessId: () => 'shop-7', onSessionChange: () => () => {} }));
vi.mock('../cloud/endpoints/businesses', () => ({
  getBusinessPreferences: async () => { calls.get++; return { tradePrefs: { 'pay.CHEQUE': false } }; },
  updateTradePrefs: async (p: unknown) => { calls.put.push(p); return { 'pay.CHEQUE': true }; },
}));

import { readTradePrefs, refreshTradePrefs, saveTradePrefs } from './tradePrefs';

describe('without a stand-in, the toggle values go through the endpoint catalogue', () => {
  it('reads and saves the business preferences of the current shop', async () => {
    await expect(refreshTradePrefs()).resolves.toEqual({ 'pay.CHEQUE': false });
    expect(calls.get).toBe(1);
    expect(readTradePrefs('shop-7')).toEqual({ 'pay.CHEQUE': false });
    await expect(saveTradePrefs({ 'pay.CHEQUE': true })).resolves.toEqual({ 'pay.CHEQUE': true });
    expect(calls.put).toEqual([{ 'pay.CHEQUE': true }]);
  });
});
