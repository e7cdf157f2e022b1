import { beforeEach, describe, expect, it, vi } from 'vitest';

const api = vi.hoisted(() => ({ apiRequest: vi.fn() }));
vi.mock('../cloud/api', () => api);
vi.mock('../cloud/session', () => ({ currentBusinessId: () => 'b1' }));

import { billingPrefs, hsnDigits, isOwnerAdminOrAccountant, refreshBillingPrefs, refreshRoundOff, rememberHsnDigits, roundOffOn, searchServiceItems, stateName, stateOptionText, tradeFieldsToSend, GST_STATES } from './settings';
import { forgetServiceItems, keptServiceItems, loadGstQuestions, refreshServiceItems, tradeFieldsOn, keptGstQuestions } from '../cloud/cache/shopLookups';

beforeEach(() => {
  localStorage.clear();
  api.apiRequest.mockReset();
});

describe('round-off setting', () => {
  it('stays on unless the kept value is exactly "off"', () => {
    expect(roundOffOn()).toBe(true);
    localStorage.setItem('morvanta.invoiceRoundOff.b1', 'OFF');
    expect(roundOffOn()).toBe(true);
    localStorage.setItem('morvanta.invoiceRoundOff.b1', 'off');
    expect(roundOffOn()).toBe(false);
    expect(roundOffOn(null)).toBe(true);
  });

  it('refreshes from the cloud and keeps the old value on failure', async () => {
    api.apiRequest.mockResolvedValueOnce({ invoiceRoundOffEnabled: false });
    expect(await refreshRoundOff()).toBe(false);
    expect(localStorage.getItem('morvanta.invoiceRoundOff.b1')).toBe('off');
    api.apiRequest.mockRejectedValueOnce(new Error('offline'));
    expect(await refreshRoundOff()).toBe(false);
    api.apiRequest.mockResolvedValueOnce({ invoiceRoundOffEnabled: null });
    expect(await refreshRoundOff()).toBe(true);
  });
});

describe('billing preferences', () => {
  it('fills missing fields from the defaults', () => {
    localStorage.setItem('morvanta.billingPrefs.b1', JSON.stringify({ tcsRateBps: 10, negativeStockPolicy: 'BLOCK' }));
    expect(billingPrefs()).toMatchObject({ creditLimitAction: 'WARN', tcsRateBps: 10, negativeStockPolicy: 'BLOCK', partyPriceMemoryEnabled: true });
    localStorage.setItem('morvanta.billingPrefs.b1', '{broken');
    expect(billingPrefs().creditLimitAction).toBe('WARN');
  });

  it('refreshes and stores, falling back to the kept value', async () => {
    api.apiRequest.mockResolvedValueOnce({ creditLimitAction: 'BLOCK', tcsSection: '206C(1H)' });
    expect(await refreshBillingPrefs()).toMatchObject({ creditLimitAction: 'BLOCK', tcsSection: '206C(1H)' });
    api.apiRequest.mockRejectedValueOnce(new Error('offline'));
    expect((await refreshBillingPrefs()).creditLimitAction).toBe('BLOCK');
    expect(isOwnerAdminOrAccountant('accountant')).toBe(true);
    expect(isOwnerAdminOrAccountant('STAFF')).toBe(false);
  });
});

describe('HSN digits and GST questions', () => {
  it('keeps 4 or 6 only', () => {
    rememberHsnDigits('b1', 6);
    expect(hsnDigits('b1')).toBe(6);
    rememberHsnDigits('b1', 8);
    expect(hsnDigits('b1')).toBeNull();
    expect(localStorage.getItem('morvanta.hsnDigits.b1')).toBeNull();
  });

  it('loads the questions and keeps them', async () => {
    api.apiRequest.mockResolvedValueOnce({ items: [{ kind: 'HSN', prefix: '1006', except: [], options: [] }] });
    expect(await loadGstQuestions()).toHaveLength(1);
    api.apiRequest.mockRejectedValueOnce(new Error('offline'));
    expect(await loadGstQuestions()).toHaveLength(1);
    expect(keptGstQuestions()?.[0].prefix).toBe('1006');
  });
});

describe('service items', () => {
  const page = (n: number, totalPages?: number) => ({
    items: [{ id: `s${n}`, name: `Service ${n}`, sacCode: n === 1 ? '998399' : '9954', isActive: true }, { id: `x${n}`, name: 'gone', isActive: false }],
    pagination: totalPages === undefined ? undefined : { totalPages },
  });

  it('stops after 20 pages of 25', async () => {
    const reader = vi.fn(async (n: number) => page(n, 25));
    const list = await refreshServiceItems('b1', reader);
    expect(reader).toHaveBeenCalledTimes(20);
    expect(list).toHaveLength(20);
    expect(keptServiceItems('b1')).toHaveLength(20);
  });

  it('stops after page 1 without pagination and slims the rows', async () => {
    const reader = vi.fn(async (n: number) => page(n));
    const list = await refreshServiceItems('b1', reader);
    expect(reader).toHaveBeenCalledTimes(1);
    expect(list).toEqual([{ id: 's1', name: 'Service 1', sku: null, sacCode: '998399', unit: null, sellingPricePaise: null, defaultGstRateBps: null, isGstExempt: false }]);
  });

  it('keeps the old list on failure, none without a shop, and forgets every shop', async () => {
    await refreshServiceItems('b1', async (n) => page(n));
    expect(await refreshServiceItems('b1', async () => { throw new Error('offline'); })).toHaveLength(1);
    expect(await refreshServiceItems(null, async (n) => page(n))).toBeNull();
    localStorage.setItem('vq.services.b2', '[]');
    localStorage.setItem('other', 'x');
    forgetServiceItems();
    expect(keptServiceItems('b1')).toBeNull();
    expect(localStorage.getItem('vq.services.b2')).toBeNull();
    expect(localStorage.getItem('other')).toBe('x');
  });

  it('searches name, SKU and SAC code', () => {
    const list = [
      { id: '1', name: 'Repair', sku: 'RP-1', sacCode: '998719', unit: null, sellingPricePaise: null, defaultGstRateBps: null, isGstExempt: false },
      { id: '2', name: 'Visit 99', sku: null, sacCode: '9954', unit: null, sellingPricePaise: null, defaultGstRateBps: null, isGstExempt: false },
      { id: '3', name: 'Tuition', sku: null, sacCode: null, unit: null, sellingPricePaise: null, defaultGstRateBps: null, isGstExempt: false },
    ];
    expect(searchServiceItems(list, '99').map((s) => s.id)).toEqual(['1', '2']);
    expect(searchServiceItems(list, 'rp-').map((s) => s.id)).toEqual(['1']);
    expect(searchServiceItems(list, '  ')).toEqual([]);
    expect(searchServiceItems(null, 'x')).toEqual([]);
  });
});

describe('trade fields and states', () => {
  it('asks the cloud once and remembers a yes', async () => {
    api.apiRequest.mockResolvedValueOnce([{ id: 'b0', tradeFieldsVersion: 0 }, { id: 'b1', tradeFieldsVersion: 0 }]);
    expect(await tradeFieldsOn()).toBe(false);
    api.apiRequest.mockResolvedValueOnce([{ id: 'b0' }, { id: 'b1', tradeFieldsVersion: 2 }]);
    expect(await tradeFieldsOn()).toBe(true);
    expect(await tradeFieldsOn()).toBe(true);
    expect(api.apiRequest).toHaveBeenCalledTimes(2);
    expect(tradeFieldsToSend({ a: '', b: null }, true)).toBeUndefined();
    expect(tradeFieldsToSend({ a: 'x' }, false)).toBeUndefined();
    expect(tradeFieldsToSend({ a: 'x' }, true)).toEqual({ a: 'x' });
  });

  it('names states', () => {
    expect(GST_STATES).toHaveLength(36);
    expect(stateName('24')).toBe('Gujarat');
    expect(stateName('99')).toBe('99');
    expect(stateName('')).toBe('—');
    expect(stateName(null)).toBe('—');
    expect(stateOptionText('04')).toBe('04 · Chandigarh');
  });
});
