import { beforeEach, describe, expect, it } from 'vitest';
import { counterFamiliesOf, defaultCounterConfig, deskActionsOf, hasCounterScreen, sanitiseCounterConfig } from './config';
import { configKey, effectiveConfig, readStored, refreshCounterConfig, type RefreshCalls } from './configStore';
import { isCounterBusy, onCounterIdle, setCounterBusy } from './busy';
import { ApiError } from '../cloud/errors';

const clean = (rules: Record<string, unknown>, trade = 'kirana', layout: Record<string, unknown> = {}) =>
  sanitiseCounterConfig({ v: 1, layout, rules }, trade, [])!;

describe('cleaning the counter configuration field by field', () => {
  it.each([
    ['payModes', ['UPI'], ['CASH', 'UPI']],
    ['payModes', [], ['CASH']],
    ['payModes', ['CREDIT', 'CASH', 'BOGUS', 'UPI'], ['CASH', 'UPI', 'CREDIT']],
    ['payModes', 'CASH', ['CASH', 'UPI', 'CARD', 'CREDIT']],
    ['quickCashPaise', [0, 100000001, 500, 1000, 2000, 3000, 4000, 5000, 6000], [500, 1000, 2000, 3000, 4000, 5000]],
    ['autoLockSeconds', 3601, 0],
    ['autoLockSeconds', 2.5, 0],
    ['autoLockSeconds', 3600, 3600],
    ['discountCapBps', 10000, 10000],
    ['discountCapBps', -1, 1000],
    ['managerPinFor', ['deleteLine', 'void', 'nope'], ['void', 'deleteLine']],
    ['managerPinFor', [], []],
    ['askCustomer', 'sometimes', 'optional'],
  ])('%s of %j reads as %j', (field, value, want) => {
    expect((clean({ [field]: value }).rules as unknown as Record<string, unknown>)[field]).toEqual(want);
  });

  it('keeps the other fields when one is wrong, and cuts the idle line to 80', () => {
    const c = clean({ discountCapBps: 'ten', lockAfterBill: true, customerScreen: { on: true, showDues: 'x', idleLine: 'a'.repeat(90) } });
    expect(c.rules.discountCapBps).toBe(1000);
    expect(c.rules.lockAfterBill).toBe(true);
    expect(c.rules.customerScreen).toEqual({ on: true, showDues: false, idleLine: 'a'.repeat(80) });
  });

  it('layout: tablesFirst only for restaurants, desk actions of the trade, id lists and colours', () => {
    expect(clean({}, 'kirana', { tablesFirst: true }).layout.tablesFirst).toBe(false);
    expect(clean({}, 'restaurant', {}).layout.tablesFirst).toBe(true);
    expect(clean({}, 'restaurant', { deskActions: ['tables', 'tables', 'bogus'] }).layout.deskActions).toEqual(['tables']);
    expect(clean({}, 'restaurant', { deskActions: ['bogus'] }).layout.deskActions).toEqual(['tables']);
    expect(clean({}, 'kirana', { favourites: ['a', 'a'] }).layout.favourites).toEqual([]);
    expect(clean({}, 'kirana', { favourites: ['p_1', 'p-2'] }).layout.favourites).toEqual(['p_1', 'p-2']);
    expect(clean({}, 'kirana', { hidden: ['bad id'] }).layout.hidden).toEqual([]);
    expect(clean({}, 'kirana', { categoryColours: { a: 'c3', b: 'c9', 'c d': 'c1' } }).layout.categoryColours).toEqual({ a: 'c3' });
    expect(clean({}, 'kirana', { family: 'weight' }).layout.family).toBe('scan');
    expect(clean({}, 'kirana', { family: 'tiles' }).layout.categories).toBe('top');
  });

  it('trade tables: families, desk jobs, no counter screen', () => {
    expect(counterFamiliesOf('jewellery')).toEqual(['weight']);
    expect(counterFamiliesOf('transport')).toEqual(['desk']);
    expect(deskActionsOf('transport')).toEqual(['lorryReceipts', 'newBill', 'bills', 'payment']);
    expect(counterFamiliesOf('general')).toEqual(['scan', 'tiles', 'search']);
    expect(counterFamiliesOf('kirana', ['sweets'])).toEqual(['tiles', 'scan']);
    expect(counterFamiliesOf('automobile', ['workshop'])).toEqual(['desk']);
    expect(hasCounterScreen('nothing')).toBe(false);
    expect(defaultCounterConfig('nothing')).toBeNull();
    expect(sanitiseCounterConfig({}, 'nothing')).toBeNull();
    const pharmacy = defaultCounterConfig('pharmacy')!;
    expect([pharmacy.layout.family, pharmacy.rules.askCustomer, pharmacy.rules.payModes.length]).toEqual(['search', 'always', 4]);
    expect(defaultCounterConfig('restaurant')!.rules.payModes).toEqual(['CASH', 'UPI', 'CARD']);
  });
});

describe('stored copy and refresh', () => {
  beforeEach(() => localStorage.clear());
  const calls = (config: () => Promise<unknown>, devices: unknown = { devices: [{ isThisInstall: true, storeId: 's1', label: 'Till 2' }] }): RefreshCalls => ({
    devices: async () => devices,
    stores: async () => [{ id: 's1', name: 'Station Road' }],
    config,
  });

  it('stores the cloud copy under the new store key, keeps a pending copy and shows it', async () => {
    localStorage.setItem(configKey('b', 's1', 'dev'), JSON.stringify({ config: {}, version: 1, pending: { rules: { discountCapBps: 500 } } }));
    const r = await refreshCounterConfig('b', 'dev', 'kirana', [], calls(async () => ({ config: { rules: { discountCapBps: 2000 } }, version: 4, scope: 'store' })));
    expect(r.state).toBe('fresh');
    expect(localStorage.getItem('vq.pos.store.b')).toBe('s1');
    expect(localStorage.getItem('vq.pos.counterName.b')).toBe('Till 2');
    expect(localStorage.getItem('vq.pos.storeName.b')).toBe('Station Road');
    const kept = readStored(configKey('b', 's1', 'dev'), 'kirana', [])!;
    expect(kept.version).toBe(4);
    expect(effectiveConfig(kept, 'kirana', [])!.rules.discountCapBps).toBe(500);
    expect(effectiveConfig({ ...kept, pending: null }, 'kirana', [])!.rules.discountCapBps).toBe(2000);
  });

  it.each([
    [new ApiError(404, 'none'), 'older'],
    [new ApiError(503, 'down'), 'offline'],
    [new TypeError('fetch failed'), 'offline'],
    [new ApiError(403, 'No access'), 'refused'],
  ])('a failure %s reads as %s and keeps the stored copy', async (err, state) => {
    const r = await refreshCounterConfig('b', 'dev', 'kirana', [], calls(async () => { throw err; }, []));
    expect(r.state).toBe(state);
    if (state === 'refused') expect(r.error).toBe('No access');
  });

  it('a stored copy without a number version counts as absent; the defaults come instead', () => {
    localStorage.setItem('k', JSON.stringify({ config: { rules: { discountCapBps: 1 } } }));
    expect(readStored('k', 'kirana', [])).toBeNull();
    localStorage.setItem('k', '{broken');
    expect(readStored('k', 'kirana', [])).toBeNull();
    expect(effectiveConfig(null, 'kirana', [])!.rules.discountCapBps).toBe(1000);
  });

  it('the busy flag tells only a change from busy to idle', () => {
    let n = 0;
    const off = onCounterIdle(() => { n += 1; });
    setCounterBusy(false);
    setCounterBusy(true);
    expect(isCounterBusy()).toBe(true);
    setCounterBusy(true);
    setCounterBusy(false);
    setCounterBusy(false);
    off();
    expect(n).toBe(1);
  });
});
