import { describe, expect, it } from 'vitest';
import { afterPaint, beforePaint, currentBusiness } from './businessEffects';
import { annualReturnFiled } from '../../sales/returns/annualReturn';

describe('the open shop on this computer', () => {
  it('stores its trade, sections and registration type, and the teal palette', () => {
    localStorage.setItem('vq.palette:shop-1', 'rose');
    beforePaint({ id: 'shop-1', industryType: 'general', tradeSections: ['sweets'], registrationType: 'composition' }, 'shop-1');
    expect(localStorage.getItem('morvanta.trade')).toBe('other');
    expect(localStorage.getItem('morvanta.tradeSections')).toBe('["sweets"]');
    expect(localStorage.getItem('morvanta.registrationType')).toBe('composition');
    expect(localStorage.getItem('vq.palette.current')).toBe('teal');
    expect(localStorage.getItem('vq.palette:shop-1')).toBeNull();
    expect(document.documentElement.getAttribute('data-palette')).toBe('teal');
  });

  it('an unknown trade removes the stored one; no shop keeps it', () => {
    localStorage.setItem('morvanta.trade', 'kirana');
    beforePaint(null, null);
    expect(localStorage.getItem('morvanta.trade')).toBe('kirana');
    beforePaint({ id: 'b', industryType: 'spaceships' }, null);
    expect(localStorage.getItem('morvanta.trade')).toBeNull();
  });

  it('keeps the HSN length only when it is 4 or 6, and the annual-return record', () => {
    afterPaint({ id: 'b', gstProfile: { hsnDigits: 6 }, annualReturnFiled: { '2024-25': true } });
    expect(localStorage.getItem('morvanta.hsnDigits.b')).toBe('6');
    expect(annualReturnFiled()).toEqual({ '2024-25': true });
    afterPaint({ id: 'b', gstProfile: { hsnDigits: 8 } });
    expect(localStorage.getItem('morvanta.hsnDigits.b')).toBeNull();
    expect(annualReturnFiled()).toEqual({});
  });

  it('the current shop is the chosen one, else the first', () => {
    const list = [{ id: 'a' }, { id: 'b' }];
    expect(currentBusiness(list, 'b')?.id).toBe('b');
    expect(currentBusiness(list, 'zz')?.id).toBe('a');
    expect(currentBusiness([], 'a')).toBeNull();
  });
});
