import { beforeEach, describe, expect, it } from 'vitest';
import {
  COUPON_AWAY_TEXT, COUPON_CANNOT_TEXT, COUPON_MIN_TEXT, POINTS_MIN_TEXT, POINTS_OVER_TEXT, applySchemes, checkedCoupon, couponDiscount, couponInput,
  couponToCheck, isLoyaltyOn, offersOnBill, offlineCoupon, pointsInput, schemeFor, schemeFreeOrOff, type Coupon, type OffersCache, type Scheme,
} from './offers';
import { readOffers, refreshOffers, type OffersCloud } from './offersKeep';

const NOW = Date.parse('2026-05-10T06:00:00Z');
const buy2get1: Scheme = { id: 'sc1', name: 'Buy 2 get 1 free', kind: 'BUY_X_GET_Y', productId: 'tee', buyQty: '2', freeQty: '1', isActive: true };
const threeFor: Scheme = { id: 'sc2', name: '3 for 1000', kind: 'BUY_N_AT_PRICE', productId: 'sock', buyQty: '3', bundlePricePaise: 100000, isActive: true };

describe('finding a scheme', () => {
  const later: Scheme = { ...buy2get1, id: 'later', validFrom: '2026-06-01T00:00:00Z' };
  const over: Scheme = { ...buy2get1, id: 'over', validTo: '2026-05-01T00:00:00Z' };
  const off: Scheme = { ...buy2get1, id: 'off', isActive: false };
  it.each([
    ['the item itself', [buy2get1], 'tee', null, 'sc1'],
    ['a variant through its article', [buy2get1], 'tee-m', 'tee', 'sc1'],
    ['skips a scheme not started, ended or switched off', [later, over, off, threeFor, buy2get1], 'tee', null, 'sc1'],
    ['none for another item', [buy2get1], 'cap', null, null],
  ] as const)('%s', (_t, list, id, parent, want) => {
    expect(schemeFor(list, id, parent, NOW)?.id ?? null).toBe(want);
  });
});

describe('working a scheme over lines', () => {
  it.each([
    ['buy 2 get 1 on 5 pieces', buy2get1, [{ qty: '5', unitPricePaise: 50000 }], [{ free: '2', offPaise: 0 }]],
    ['buy 2 get 1 over two sizes: free on the cheaper', buy2get1, [{ qty: '1', unitPricePaise: 50000 }, { qty: '1', unitPricePaise: 45000 }],
      [{ free: null, offPaise: 0 }, { free: '1', offPaise: 0 }]],
    ['equal prices: free on the later line', buy2get1, [{ qty: '1', unitPricePaise: 100 }, { qty: '1', unitPricePaise: 100 }],
      [{ free: null, offPaise: 0 }, { free: '1', offPaise: 0 }]],
    ['3 for Rs 1,000 on three pieces at Rs 400', threeFor, [{ qty: '3', unitPricePaise: 40000 }], [{ free: null, offPaise: 20000 }]],
    ['the saving spread by amount, the odd paisa to the largest remainder', threeFor,
      [{ qty: '1', unitPricePaise: 40001 }, { qty: '2', unitPricePaise: 40000 }], [{ free: null, offPaise: 6667 }, { free: null, offPaise: 13333 }]],
    ['not reached yet', threeFor, [{ qty: '2', unitPricePaise: 40000 }], [{ free: null, offPaise: 0 }]],
    ['a malformed quantity counts as none', buy2get1, [{ qty: 'x', unitPricePaise: 100 }, { qty: '2', unitPricePaise: 100 }],
      [{ free: null, offPaise: 0 }, { free: '1', offPaise: 0 }]],
  ] as const)('%s', (_t, scheme, rows, want) => {
    expect(schemeFreeOrOff(scheme, rows)).toEqual(want);
  });

  it('keeps what the clerk typed and marks the rows the scheme filled', () => {
    const got = applySchemes([buy2get1, threeFor], [
      { key: 1, schemeId: 'sc1', qty: '5', unitPricePaise: 50000, free: '', discount: '' },
      { key: 2, schemeId: 'sc1', qty: '1', unitPricePaise: 60000, free: '3', discount: '' },
      { key: 3, schemeId: 'sc2', qty: '3', unitPricePaise: 40000, free: '', discount: '' },
      { key: 4, schemeId: 'sc2', qty: '1', unitPricePaise: null, free: '', discount: '' },
    ]);
    expect(got.get(1)).toEqual({ free: '3', discount: '', schemeId: 'sc1', changed: true, reached: true });
    expect(got.get(2)).toEqual({ free: '3', discount: '', changed: false, reached: true });
    expect(got.get(3)).toEqual({ free: '', discount: '200.00', schemeId: 'sc2', changed: true, reached: true });
    expect(got.has(4)).toBe(false);
  });
});

describe('coupons', () => {
  const pct: Coupon = { code: 'SAVE10', kind: 'PERCENT', valueBps: 1000, maxDiscountPaise: 5000, minBillPaise: 0, isActive: true };
  const flat: Coupon = { code: 'FLAT50', kind: 'FLAT', valuePaise: 5000, minBillPaise: 50000, isActive: true };
  const hers: Coupon = { code: 'ASHA', kind: 'FLAT', valuePaise: 1000, contactId: 'ct_asha', isActive: true };
  const cache: OffersCache = { schemes: [], coupons: [pct, flat, hers], loyalty: null, savedAt: '' };

  it('upper-cases as typed and checks only a code in form', () => {
    expect(couponInput('save10')).toBe('SAVE10');
    expect(couponToCheck(' save10 ')).toBe('SAVE10');
    expect([couponToCheck('AB'), couponToCheck('SAVE 10'), couponToCheck('X'.repeat(33))]).toEqual([null, null, null]);
  });

  it.each([
    ['10% capped at Rs 50 on Rs 1,000', pct, 100000, 5000],
    ['10% under the cap', pct, 30000, 3000],
    ['a percent above 100 counts as 100', { ...pct, valueBps: 20000, maxDiscountPaise: 0 }, 1000, 1000],
    ['flat never above the base', flat, 3000, 3000],
    ['nothing on a negative base', flat, -5, 0],
  ] as const)('%s', (_t, c, base, want) => { expect(couponDiscount(base, c)).toBe(want); });

  it.each([
    ['an estimate from the kept copy', 'save10', 100000, null, { state: 'unconfirmed', discountPaise: 5000 }],
    ['below the minimum bill', 'FLAT50', 40000, null, { state: 'invalid', reason: COUPON_MIN_TEXT, values: [50000] }],
    ['not kept here', 'NOPE', 40000, null, { state: 'invalid', reason: COUPON_AWAY_TEXT }],
    ['another customer\'s coupon', 'ASHA', 40000, 'ct_ravi', { state: 'invalid', reason: COUPON_AWAY_TEXT }],
    ['her own coupon', 'ASHA', 40000, 'ct_asha', { state: 'unconfirmed', discountPaise: 1000 }],
  ] as const)('offline: %s', (_t, code, base, who, want) => {
    expect(offlineCoupon(cache, code, base, who, NOW)).toEqual(want);
  });

  it('reads the cloud\'s check', () => {
    expect(checkedCoupon({ valid: true, discountPaise: 2500 })).toEqual({ state: 'valid', discountPaise: 2500 });
    expect(checkedCoupon({ valid: false, reason: '' })).toEqual({ state: 'invalid', reason: null });
    expect(checkedCoupon({})).toBeNull();
  });
});

describe('points and the offers on a bill', () => {
  const rules = { minRedeemPoints: 200, redeemValuePaise: 25 };
  it('takes 7 digits and drops the eighth and anything not a digit', () => {
    expect(pointsInput('12a345678')).toBe('1234567');
  });

  it.each([
    ['150 points under a minimum of 200', null, '150', 1000, { points: 0, offersPaise: 0, problem: { text: POINTS_MIN_TEXT, values: [200] } }],
    ['more than the balance', null, '500', 300, { points: 500, offersPaise: 12500, problem: { text: POINTS_OVER_TEXT, values: [300] } }],
    ['a coupon and points together', { state: 'valid', discountPaise: 5000 }, '400', 1000, { points: 400, offersPaise: 15000, problem: null }],
    ['an invalid coupon is the first problem', { state: 'invalid', reason: null }, '150', 100, { points: 0, offersPaise: 0, problem: { text: COUPON_CANNOT_TEXT, values: [] } }],
    ['an unknown balance is not held against the bill', { state: 'unconfirmed', discountPaise: null }, '300', null, { points: 300, offersPaise: 7500, problem: null }],
  ] as const)('%s', (_t, coupon, text, balance, want) => {
    expect(offersOnBill(coupon, text, rules, balance)).toMatchObject(want);
  });

  it('is off only when the shop hid loyalty', () => {
    expect([isLoyaltyOn({ hiddenModules: ['loyalty'] }), isLoyaltyOn({ hiddenModules: ['jobs'] }), isLoyaltyOn(null)]).toEqual([false, true, true]);
  });
});

describe('the kept offers of a shop', () => {
  beforeEach(() => localStorage.clear());
  const cloud = (over: Partial<OffersCloud> = {}): OffersCloud => ({
    schemes: async () => ({ items: [buy2get1] }), coupons: async () => ({ items: [{ code: 'SAVE10' }] }),
    loyaltySettings: async () => ({ enabled: true, redeemValuePaise: 25, minRedeemPoints: 100 }), ...over,
  });
  const at = () => new Date('2026-05-10T06:00:00Z');

  it('keeps one copy per shop that no other shop reads', async () => {
    await refreshOffers('biz_a', cloud(), localStorage, at);
    expect(readOffers('biz_a')?.schemes.map((s) => s.id)).toEqual(['sc1']);
    expect(readOffers('biz_b')).toBeNull();
    // A copy under another shop's key with this shop's stamp is not served.
    localStorage.setItem('vq.w5h.offers.biz_b', localStorage.getItem('vq.w5h.offers.biz_a')!);
    expect(readOffers('biz_b')).toBeNull();
  });

  it('counts failed coupons and settings as none, and keeps the old copy when the schemes fail', async () => {
    const fail = async () => { throw new Error('down'); };
    const got = await refreshOffers('biz_a', cloud({ coupons: fail, loyaltySettings: fail }), localStorage, at);
    expect(got).toEqual({ schemes: [buy2get1], coupons: [], loyalty: null, savedAt: '2026-05-10T06:00:00.000Z' });
    await refreshOffers('biz_a', cloud({ schemes: async () => ({ items: [] }), coupons: fail }), localStorage, at);
    expect(await refreshOffers('biz_a', cloud({ schemes: fail }), localStorage, at)).toEqual(readOffers('biz_a'));
    expect(readOffers('biz_a')?.schemes).toEqual([]);
  });

  it('keeps the last good coupons and settings when only they fail after a good read', async () => {
    const fail = async () => { throw new Error('down'); };
    await refreshOffers('biz_a', cloud(), localStorage, at);
    const later = () => new Date('2026-05-11T06:00:00Z');
    const got = await refreshOffers('biz_a', cloud({ schemes: async () => ({ items: [] }), coupons: fail, loyaltySettings: fail }), localStorage, later);
    expect(got).toEqual({ schemes: [], coupons: [{ code: 'SAVE10' }], loyalty: { enabled: true, redeemValuePaise: 25, minRedeemPoints: 100 }, savedAt: '2026-05-11T06:00:00.000Z' });
    expect(readOffers('biz_a')).toEqual(got);
    // A good read of an empty list is an empty list: only a failure keeps the old one.
    await refreshOffers('biz_a', cloud({ coupons: async () => ({ items: [] }), loyaltySettings: async () => null }), localStorage, later);
    expect(readOffers('biz_a')).toMatchObject({ coupons: [], loyalty: null });
  });
});
