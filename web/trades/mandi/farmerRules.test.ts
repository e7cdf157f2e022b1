import { describe, expect, it } from 'vitest';
import { farmerFigures, payoutLine, signedMoney, voucherFileName } from './farmerRules';
import { payAmountOf } from './MandiPayForm';
import type { MandiFarmer } from './types';

const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
const farmer = (over: Partial<MandiFarmer> = {}): MandiFarmer => ({ name: 'Ramesh', lotsToSettle: [], advanceLeftPaise: 0, duePaise: 0, ...over });
const labels = (f: MandiFarmer) => Object.fromEntries(farmerFigures(f, money));

describe('the farmer page', () => {
  it('labels his whole account and the earlier balance by who owes whom, without a sign', () => {
    const entry = { date: '2026-12-17', kind: 'PATTI', amountPaise: 0, balancePaise: 0 };
    expect(labels(farmer({ khata: { entries: [entry], balancePaise: 0 } }))['His whole account: you owe him']).toBe('₹0.00');
    expect(labels(farmer({ khata: { entries: [entry], balancePaise: -20000 } }))['His whole account: he owes you']).toBe('₹200.00');
    expect(Object.keys(labels(farmer({ khata: { entries: [], balancePaise: 0 } })))).not.toContain('His whole account: you owe him');
    expect(Object.keys(labels(farmer({ earlier: { remainingPaise: 0, canPay: false } }))).some((k) => k.startsWith('Earlier'))).toBe(false);
    expect(labels(farmer({ earlier: { remainingPaise: -5000, canPay: false } }))['Earlier balance (he owes you)']).toBe('₹50.00');
    expect(labels(farmer({ earlier: { remainingPaise: 5000, canPay: true } }))['Earlier balance (you owe him)']).toBe('₹50.00');
    expect(Object.keys(labels(farmer({ creditToRecover: { paise: 0 } })))).not.toContain('Buyers’ credits to take off his next patti');
  });
  it.each([
    [null, null],
    [{}, null],
    [{ accountLast4: '9012' }, 'A/c ••••9012'],
    [{ upiId: 'ramesh@upi', bankName: 'SBI', accountLast4: '9012', ifsc: 'SBIN0001234', accountName: 'Ramesh Patel' }, 'UPI ramesh@upi · SBI · A/c ••••9012 · IFSC SBIN0001234 · Ramesh Patel'],
  ])('payout %j reads %j', (p, want) => expect(payoutLine(p)).toBe(want));
  it('reads amounts without grouping commas, signs the khata, and names vouchers safely', () => {
    expect([payAmountOf('1,000'), payAmountOf('1000'), payAmountOf('0'), payAmountOf('0.01'), payAmountOf('12.345')]).toEqual([null, 100000, null, 1, null]);
    expect([signedMoney(-250, money), signedMoney(0, money), signedMoney(250, money)]).toEqual(['− ₹2.50', '₹0.00', '₹2.50']);
    expect(voucherFileName('ADV/1 x')).toBe('ADV-1-x.pdf');
  });
});
