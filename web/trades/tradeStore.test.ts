import { describe, expect, it, vi } from 'vitest';
import {
  getRegistrationType, getTrade, getTradeSections, onTradeKeysChange, setRegistrationType, setTrade, setTradeSections,
} from './tradeStore';

describe('the stored trade keys', () => {
  it('the trade is read through the normaliser', () => {
    expect(getTrade()).toBeNull();
    setTrade('general');
    expect(localStorage.getItem('morvanta.trade')).toBe('general');
    expect(getTrade()).toBe('other');
    setTrade('grocery');
    expect(getTrade()).toBeNull();
    setTrade('pharmacy');
    expect(getTrade()).toBe('pharmacy');
    setTrade(null);
    expect(localStorage.getItem('morvanta.trade')).toBeNull();
    setTrade('');
    expect(localStorage.getItem('morvanta.trade')).toBeNull();
  });

  it.each([
    ['["agri","optical"]', ['agri', 'optical']],
    ['[]', []],
    ['[1,2]', null],
    ['["a",2]', null],
    ['{"a":"b"}', null],
    ['"agri"', null],
    ['not json', null],
  ])('stored sections %s read as %j', (text, want) => {
    localStorage.setItem('morvanta.tradeSections', text);
    expect(getTradeSections()).toEqual(want);
  });

  it('sections: an empty list is kept as a list, null removes the key', () => {
    setTradeSections([]);
    expect(localStorage.getItem('morvanta.tradeSections')).toBe('[]');
    setTradeSections(['delivery']);
    expect(getTradeSections()).toEqual(['delivery']);
    setTradeSections(null);
    expect(localStorage.getItem('morvanta.tradeSections')).toBeNull();
  });

  it('the registration type is kept as given; an empty value removes it', () => {
    setRegistrationType('composition');
    expect(getRegistrationType()).toBe('composition');
    setRegistrationType('');
    expect(getRegistrationType()).toBeNull();
  });

  it('storage that cannot be read or written gives the defaults and no error', () => {
    setTrade('kirana');
    const read = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('SecurityError'); });
    expect(getTrade()).toBeNull();
    expect(getTradeSections()).toBeNull();
    expect(getRegistrationType()).toBeNull();
    read.mockRestore();
    const write = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('QuotaExceededError'); });
    expect(() => setTrade('retail')).not.toThrow();
    write.mockRestore();
    expect(getTrade()).toBe('kirana');
  });

  it('tells its listeners only when a key really changes', () => {
    const heard = vi.fn();
    const off = onTradeKeysChange(heard);
    setTrade('kirana');
    setTrade('kirana');
    setTradeSections(['delivery']);
    setTradeSections(['delivery']);
    setRegistrationType('regular');
    expect(heard).toHaveBeenCalledTimes(3);
    off();
    setTrade('retail');
    expect(heard).toHaveBeenCalledTimes(3);
  });
});
