import { describe, expect, it } from 'vitest';
import { toPaise } from '../shell/format';
import {
  billDateNote, cashDayLimitReached, cashReachesDayLimit, cashWarningOf, cashWarningText, compositionLapsedNotice, compositionWarning,
  isCashLoanTooBig, isReasonLongEnough, needsFiledMonthCheck, pureAgentOf, pureAgentProblem, pureAgentTotal, registrationWarning, ruleBreachText, ruleRefusalOf,
} from './warnings';

describe('rule overrides', () => {
  it('a reason counts its letters after trimming: 9 with blanks around is short, 10 is enough', () => {
    expect(isReasonLongEnough('   123456789   ')).toBe(false);
    expect(isReasonLongEnough(' 1234567890 ')).toBe(true);
  });

  it('reads refusals: a known rule, an unknown rule is no override, a sent-bill cancel may forbid the override', () => {
    expect(ruleRefusalOf({ code: 'RULE_OVERRIDE_NEEDED', ruleCode: 'FSSAI_MISSING' })).toMatchObject({ ruleCode: 'FSSAI_MISSING', canOverride: true });
    expect(ruleRefusalOf({ code: 'RULE_OVERRIDE_NEEDED', ruleCode: 'NOT_A_RULE' })).toBeNull();
    expect(ruleRefusalOf({ code: 'CANCEL_AFTER_SENT', canOverride: false })).toMatchObject({ ruleCode: 'CANCEL_AFTER_SENT', canOverride: false });
    expect(ruleRefusalOf({ code: 'CANCEL_AFTER_SENT', redLine: 'Server says no' })?.redLine).toBe('Server says no');
    expect(ruleRefusalOf({ code: 'RULE_OVERRIDE_NEEDED', ruleCode: 'TABLE_GOODS_RATE', redLine: ' ' })?.redLine).toMatch(/^This breaks the rule that a packaged drink/);
    expect(ruleBreachText('CANCEL_AFTER_SENT')).toBe('This breaks the rule that a bill your customer already holds is changed only by a credit note (CGST Act s.34). You are responsible.');
  });
});

describe('cash limits', () => {
  it('Rs 1,99,999 so far and Rs 1 more reaches the day limit; no new cash never does', () => {
    expect(cashReachesDayLimit(19_999_900, 100)).toBe(true);
    expect(cashReachesDayLimit(20_000_000, 0)).toBe(false);
    expect(cashDayLimitReached(20_000_000, 0)).toBe(true);
    expect([isCashLoanTooBig(1_999_999), isCashLoanTooBig(2_000_000)]).toEqual([false, true]);
  });

  it('a cash warning is read only with a code and both amounts', () => {
    expect(cashWarningOf({ cashWarning: { code: 'CASH_RECEIPT_LINE', todayPaise: 5 } })).toBeNull();
    const w = cashWarningOf({ cashWarning: { code: 'CASH_RECEIPT_LINE', todayPaise: 15_000_000, limitPaise: 20_000_000 } });
    expect(cashWarningText(w, (p) => `Rs ${p / 100}`)).toMatch(/^Cash taken from this customer today is now Rs 150000\. Cash of Rs 200000 or more/);
    expect(cashWarningText({ code: 'OTHER', todayPaise: 1, limitPaise: 1 }, String)).toBeNull();
  });
});

describe('registration, composition and bill dates', () => {
  it('a composition shop billing from 24 to 27 is warned of the other state; through an app, of the app instead', () => {
    expect(compositionWarning({ registrationType: 'composition', viaApp: false, sellerState: '24', placeOfSupply: '27' })).toMatch(/another state/);
    expect(compositionWarning({ registrationType: 'composition', viaApp: true, sellerState: '24', placeOfSupply: '27' })).toMatch(/delivery app/);
    expect(compositionWarning({ registrationType: 'regular', viaApp: true, sellerState: '24', placeOfSupply: '27' })).toBeNull();
    expect(registrationWarning({ registrationType: 'unregistered', interState: true, viaApp: false, hasGoods: true })).toMatch(/CGST Act s\.24\(i\)/);
    expect(registrationWarning({ registrationType: 'unregistered', interState: true, viaApp: false, hasGoods: false })).toBeNull();
  });

  it('a lapse in the last financial year gives no notice in the new one', () => {
    expect(compositionLapsedNotice('2026-03-31', '2026-04-02', (d) => d)).toBeNull();
    expect(compositionLapsedNotice('2026-04-10', '2026-12-02', (d) => d)).toMatch(/^Your turnover went over the composition limit on 2026-04-10\./);
  });

  it.each([
    ['2026-05-16', '', '2026-05-15', true, /after today/],
    ['2026-05-10', '2026-05-01', '2026-05-15', true, /due date is before/],
    ['2026-03-31', '', '2026-05-15', false, /last financial year/],
    ['2026-04-05', '', '2026-05-15', false, /more than 30 days/],
    ['2026-03-31', '', '2026-04-02', false, /last financial year/],
    ['2026-05-01', '2026-05-01', '2026-05-15', false, null],
  ])('bill dated %s, due %s, today %s: blocks %s', (bill, due, today, block, text) => {
    const n = billDateNote(bill, due, today);
    expect(n.block).toBe(block);
    if (text) expect(n.note).toMatch(text); else expect(n.note).toBeNull();
  });

  it('only a past calendar month asks whether its return is filed', () => {
    expect([needsFiledMonthCheck('2026-04-30', '2026-05-02'), needsFiledMonthCheck('2026-05-01', '2026-05-02'), needsFiledMonthCheck('2026-06-01', '2026-05-02')])
      .toEqual([true, false, false]);
  });
});

describe('charges paid on the customer\'s behalf', () => {
  it('need a vehicle dealer, a receipt number, and a receipt amount equal to the charge', () => {
    const c = { pureAgent: true, receiptNo: 'RTO-4411', receiptAmount: '1500', amount: '1500' };
    expect(pureAgentProblem(c, false, toPaise)).toMatch(/vehicle dealer/);
    expect(pureAgentProblem({ ...c, receiptNo: 'ab' }, true, toPaise)).toMatch(/receipt number/);
    expect(pureAgentProblem({ ...c, receiptAmount: '15.5' }, true, toPaise)).toMatch(/amount on the receipt\.$/);
    expect(pureAgentProblem({ ...c, receiptAmount: '1400' }, true, toPaise)).toMatch(/not the amount charged/);
    expect(pureAgentProblem(c, true, toPaise)).toBeNull();
    expect(pureAgentOf({ isCharge: true, landDeductionPaise: 150000, description: 'Receipt no. RTO-4411' })).toEqual({ pureAgent: true, receiptNo: 'RTO-4411' });
    expect(pureAgentTotal([{ pureAgent: true, amountPaise: 150000 }, { amountPaise: 5000 }])).toBe(150000);
  });
});
