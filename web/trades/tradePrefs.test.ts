import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const shop = vi.hoisted(() => ({ id: 'shop-1' as string | null }));
vi.mock('../cloud/session', () => ({
  currentBusinessId: () => shop.id,
  onSessionChange: () => () => {},
}));

import {
  addTradeListener, cleanTradePrefs, fieldOnWith, prefOnWith, readTradePrefs, refreshTradePrefs, saveTradePrefs,
  tradePrefsKey, writeTradePrefs,
} from './tradePrefs';
import { setTradePrefsCloud, type TradePrefsCloud } from './tradeCloud';
import { tradeProfile } from './tradeProfile';
import { TRADES } from './trades';

function fakeCloud(over: Partial<TradePrefsCloud> = {}): TradePrefsCloud {
  return {
    getBusinessPreferences: vi.fn(async () => ({ tradePrefs: {} })),
    updateTradePrefs: vi.fn(async () => ({})),
    ...over,
  };
}

beforeEach(() => { shop.id = 'shop-1'; });
afterEach(() => { setTradePrefsCloud(null); });

describe('cleaning and storing toggle values', () => {
  it.each([
    [{ a: true, b: false, c: 'true', d: 1, e: null }, { a: true, b: false }],
    [[true, false], {}],
    ['{"a":true}', {}],
    [null, {}],
    [new Date(), {}],
    [Object.assign(Object.create(null), { a: true }), { a: true }],
  ])('cleanTradePrefs(%j)', (v, want) => {
    expect(cleanTradePrefs(v)).toEqual(want);
  });

  it('keeps values per shop, under the bare key when no shop is current', () => {
    expect(tradePrefsKey('shop-1')).toBe('morvanta.tradePrefs.shop-1');
    expect(tradePrefsKey(null)).toBe('morvanta.tradePrefs');
    writeTradePrefs({ 'pay.CARD': false });
    expect(localStorage.getItem('morvanta.tradePrefs.shop-1')).toBe('{"pay.CARD":false}');
    expect(readTradePrefs('shop-2')).toEqual({});
    shop.id = null;
    writeTradePrefs({ 'pay.BANK': false });
    expect(localStorage.getItem('morvanta.tradePrefs')).toBe('{"pay.BANK":false}');
  });

  it('reads unreadable or foreign stored text as nothing', () => {
    localStorage.setItem('morvanta.tradePrefs.shop-1', '{not json');
    expect(readTradePrefs()).toEqual({});
    localStorage.setItem('morvanta.tradePrefs.shop-1', '{"pay.CARD":"false","pay.BANK":false}');
    expect(readTradePrefs()).toEqual({ 'pay.BANK': false });
  });

  it('a failed write is dropped, and the listeners still hear of the change', () => {
    const heard = vi.fn();
    const off = addTradeListener(heard);
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('QuotaExceededError'); });
    expect(() => writeTradePrefs({ 'pay.CARD': false })).not.toThrow();
    spy.mockRestore();
    expect(heard).toHaveBeenCalledTimes(1);
    off();
    writeTradePrefs({});
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('is a toggle on', () => {
  it('follows each trade profile default for payment modes and the HSN column', () => {
    for (const t of TRADES) {
      const p = tradeProfile(t);
      expect(prefOnWith(p, {}, 'pay.CARD'), t).toBe(true);
      expect(prefOnWith(p, {}, 'bill.lineHsn'), t).toBe(t !== 'restaurant');
    }
  });

  it.each([
    ['kirana', 'bill.byAmount', true], ['kirana', 'bill.transport', false], ['retail', 'bill.transport', true],
    ['pharmacy', 'item.batch', true], ['pharmacy', 'bill.scheduleHRx', false], ['jewellery', 'bill.oldGold', true],
    ['restaurant', 'bill.freeQty', false], ['restaurant', 'stock.recipes', false], ['other', 'bill.tcs', true],
    ['automobile', 'bill.tcs', false], ['garments', 'item.variants', true], ['retail', 'shop.sellsFood', false],
  ] as const)('%s: %s defaults to %s', (trade, key, want) => {
    expect(prefOnWith(tradeProfile(trade), {}, key)).toBe(want);
  });

  it('a stored value wins over the default; a toggle the profile does not name stays off', () => {
    const kirana = tradeProfile('kirana');
    expect(prefOnWith(kirana, { 'pay.CARD': false }, 'pay.CARD')).toBe(false);
    expect(prefOnWith(kirana, { 'bill.transport': true }, 'bill.transport')).toBe(true);
    expect(prefOnWith(kirana, { 'bill.vehicle': true }, 'bill.vehicle')).toBe(false);
    expect(prefOnWith(kirana, cleanTradePrefs({ 'pay.CARD': 'false' }), 'pay.CARD')).toBe(true);
  });

  it('sections name their own toggles: vehicles brings TCS, rooms brings the inclusive rate off', () => {
    expect(prefOnWith(tradeProfile('automobile', ['vehicles']), {}, 'bill.tcs')).toBe(true);
    const rooms = tradeProfile('restaurant', ['rooms']);
    expect(prefOnWith(rooms, {}, 'room.inclusive')).toBe(false);
    expect(prefOnWith(rooms, { 'room.inclusive': true }, 'room.inclusive')).toBe(true);
    expect(prefOnWith(tradeProfile('restaurant'), { 'room.inclusive': true }, 'room.inclusive')).toBe(false);
  });
});

describe('is a trade field on', () => {
  const building = tradeProfile('retail', ['building']);

  it('a gated field shows only while a toggle that lists it is on', () => {
    expect(fieldOnWith(building, {}, 'line.shadeCode')).toBe(true);
    expect(fieldOnWith(building, {}, 'line.areaSqft')).toBe(true);
    const off = { 'line.area': false };
    expect(['line.areaSqft', 'line.wastagePct', 'line.coverSqft'].map((r) => fieldOnWith(building, off, r))).toEqual([false, false, false]);
    expect(fieldOnWith(building, off, 'line.shadeCode')).toBe(true);
  });

  it('a field listed by no toggle shows whenever the profile lists it', () => {
    const pharmacy = tradeProfile('pharmacy');
    expect(fieldOnWith(pharmacy, {}, 'header.patientName')).toBe(true);
    expect(fieldOnWith(pharmacy, { 'bill.patientMore': false }, 'header.patientPhone')).toBe(false);
    expect(fieldOnWith(pharmacy, { 'bill.patientMore': false }, 'header.patientName')).toBe(true);
  });

  it('a field the profile does not list is off, whatever the toggles say', () => {
    expect(fieldOnWith(tradeProfile('kirana'), { 'bill.vehicle': true }, 'header.vehicleRegNo')).toBe(false);
    expect(fieldOnWith(tradeProfile('other'), {}, 'header.vehicleRegNo')).toBe(false);
  });

  it('a reference that is not a field level is off', () => {
    expect(fieldOnWith(building, {}, 'docs.invoice')).toBe(false);
    expect(fieldOnWith(building, {}, 'shadeCode')).toBe(false);
    expect(fieldOnWith(building, {}, 'templates.allowed')).toBe(false);
  });
});

describe('the cloud copy', () => {
  it('a refresh stores the cloud values, cleaned, and tells every listener', async () => {
    const cloud = fakeCloud({ getBusinessPreferences: vi.fn(async () => ({ partyGstinRequired: true, tradePrefs: { 'pay.CARD': false, junk: 'x' } })) });
    setTradePrefsCloud(cloud);
    const heard = vi.fn();
    const off = addTradeListener(heard);
    await expect(refreshTradePrefs()).resolves.toEqual({ 'pay.CARD': false });
    expect(readTradePrefs()).toEqual({ 'pay.CARD': false });
    expect(heard).toHaveBeenCalledTimes(1);
    off();
  });

  it('a failed refresh keeps the stored copy and tells nobody', async () => {
    writeTradePrefs({ 'pay.BANK': false });
    setTradePrefsCloud(fakeCloud({ getBusinessPreferences: vi.fn(async () => { throw new Error('offline'); }) }));
    const heard = vi.fn();
    const off = addTradeListener(heard);
    await expect(refreshTradePrefs()).resolves.toEqual({ 'pay.BANK': false });
    expect(heard).not.toHaveBeenCalled();
    off();
  });

  it('a refresh that answers after a change of shop is not written into the new shop', async () => {
    let answer!: (v: unknown) => void;
    setTradePrefsCloud(fakeCloud({ getBusinessPreferences: vi.fn(() => new Promise<{ tradePrefs?: unknown }>((r) => { answer = r as never; })) }));
    const pending = refreshTradePrefs();
    shop.id = 'shop-2';
    answer({ tradePrefs: { 'pay.CARD': false } });
    await pending;
    expect(readTradePrefs('shop-2')).toEqual({});
    expect(readTradePrefs('shop-1')).toEqual({});
  });

  it('a save sends the changed toggles and stores the whole set the cloud answers', async () => {
    writeTradePrefs({ 'pay.CARD': false, 'room.inclusive': false });
    const cloud = fakeCloud({ updateTradePrefs: vi.fn(async () => ({ 'room.inclusive': true, 'pay.BANK': false })) });
    setTradePrefsCloud(cloud);
    await expect(saveTradePrefs({ 'room.inclusive': true })).resolves.toEqual({ 'room.inclusive': true, 'pay.BANK': false });
    expect(cloud.updateTradePrefs).toHaveBeenCalledWith({ 'room.inclusive': true });
    expect(readTradePrefs()).toEqual({ 'room.inclusive': true, 'pay.BANK': false });
  });

  it('a failed save reaches the caller and leaves the stored copy as it was', async () => {
    writeTradePrefs({ 'room.inclusive': false });
    setTradePrefsCloud(fakeCloud({ updateTradePrefs: vi.fn(async () => { throw new Error('Your role does not allow this'); }) }));
    await expect(saveTradePrefs({ 'room.inclusive': true })).rejects.toThrow('Your role does not allow this');
    expect(readTradePrefs()).toEqual({ 'room.inclusive': false });
  });
});
