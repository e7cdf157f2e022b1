import { describe, expect, it } from 'vitest';
import { tradeProfile } from '../../trades/tradeProfile';
import { exchangeOf, layoutChoices } from './invoiceViewRules';

const bill = (tradeFields: Record<string, unknown>, totalPaise = 300_000, balanceDuePaise = 300_000) => ({ tradeFields, totalPaise, balanceDuePaise });

describe('the old item taken in exchange', () => {
  it.each([
    ['old gold worth more than the bill', { oldValuePaise: 500_000, oldWt: '5.2' }, 300_000, 300_000, { value: 500_000, gold: true, settle: 300_000, excess: 200_000 }],
    ['an old item worth less, part paid already', { oldItemPaise: 80_000 }, 300_000, 50_000, { value: 80_000, gold: false, settle: 50_000, excess: 0 }],
    ['rupees typed with paise', { oldItemRs: ' 1500.50 ' }, 300_000, 300_000, { value: 150_050, settle: 150_050, excess: 0 }],
    ['a value in paise that is not whole falls to the next field', { oldValuePaise: 12.5, oldItemRs: '100' }, 300_000, 300_000, { value: 10_000 }],
    ['a bill already settled', { oldValuePaise: 10_000 }, 300_000, 0, { settle: 0, excess: 0 }],
  ])('%s', (_n, fields, total, due, want) => {
    expect(exchangeOf(bill(fields, total, due))).toMatchObject(want);
  });

  it.each([
    ['nothing taken in', {}],
    ['rupees with three decimals', { oldItemRs: '12.345' }],
    ['ten digits of rupees', { oldItemRs: '1234567890' }],
    ['a negative value', { oldValuePaise: -500 }],
  ])('%s is no exchange', (_n, fields) => {
    expect(exchangeOf(bill(fields))).toBeNull();
  });

  it('names the old model in the payment reference, cut to 120 characters', () => {
    expect(exchangeOf(bill({ oldItemPaise: 100, oldModel: ' Activa 2015 ' }))?.reference).toBe('Exchange: Activa 2015');
    expect(exchangeOf(bill({ oldItemPaise: 100, oldModel: 'x'.repeat(200) }))?.reference).toHaveLength(120);
    expect(exchangeOf(bill({ oldItemPaise: 100, oldModel: '  ' }))?.reference).toBe('Exchange');
  });
});

describe('the print layouts of one bill', () => {
  it('offers what the trade allows, and always the one in use and the default', () => {
    const kirana = tradeProfile('kirana');
    const offered = layoutChoices(kirana, 'CLASSICAL', 'CLASSICAL');
    expect(offered).toContain('MINIMAL');
    expect(offered).not.toContain('AUTO_WORKSHOP');
    expect(layoutChoices(kirana, 'AUTO_WORKSHOP', 'PHARMACY')).toEqual(expect.arrayContaining(['AUTO_WORKSHOP', 'PHARMACY']));
  });
});
