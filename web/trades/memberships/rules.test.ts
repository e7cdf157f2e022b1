import { describe, expect, it } from 'vitest';
import { deliveryWeekday } from '../delivery/marks';
import { issueInBatches } from './DueTabs';
import {
  batchesOf, bpsText, checkPlan, collectionFileName, deskTabs, emptyPlanForm, enrolmentDetailText, enrolmentLine, feeDueReminderText,
  formFields, fromDeliveryWeekday, memberSections, percentToBps, planBody, renewalReminderText, toDeliveryWeekday, validityText, type PlanForm,
} from './rules';

const WORDS = { list: 'Members', plans: 'Membership plans' };

describe('sections and tabs', () => {
  it('keeps only the membership sections, in their order; a salon or rental shop has none', () => {
    expect(memberSections(['subscription', 'salon', 'gym'])).toEqual(['gym', 'subscription']);
    expect(memberSections(['salon', 'rental'])).toEqual([]);
    expect(memberSections(null)).toEqual([]);
  });
  it('offers the collection tab only to a cable or internet operator', () => {
    expect(deskTabs(['gym', 'subscription'], WORDS).map((t) => t.key)).toEqual(['list', 'plans', 'due', 'fees', 'collection']);
    expect(deskTabs(['coaching'], WORDS).map((t) => t.key)).toEqual(['list', 'plans', 'due', 'fees']);
  });
  it('shows the others on a plan only for a plan of more than one, or when written', () => {
    const keys = (seats: number, v: Record<string, string> | null) => formFields('gym', seats, v).map((f) => f.key);
    expect(keys(1, null)).not.toContain('familyMembers');
    expect(keys(2, null)).toContain('familyMembers');
    expect(keys(1, { familyMembers: 'Rita' })).toContain('familyMembers');
    expect(formFields('subscription', 1, null).map((f) => f.key)).toEqual(['accountNo', 'deviceSerial', 'connectionAddress']);
    expect(formFields('coaching', 1, null).map((f) => f.key)).toEqual(['studentName', 'guardianPhone']);
  });
});

describe('texts under names and reminders', () => {
  const fields = { memberNo: 'GYM-0007', studentName: ' ', classBatch: 'Std 10', accountNo: 'AC9', area: 'Ward 4' };
  it('joins the filled fields', () => {
    expect(enrolmentLine(fields)).toBe('GYM-0007 · Std 10 · AC9 · Ward 4');
    expect(enrolmentDetailText(fields)).toBe('Member no. GYM-0007 · Class / batch: Std 10 · Account no. AC9');
    expect(enrolmentLine(null)).toBe('');
  });
  it.each([
    [{ validTill: '2026-08-29', nextDueOn: null, status: 'ACTIVE', billingMode: 'pack' }, 'Valid till 2026-08-29'],
    [{ validTill: '2026-08-29', nextDueOn: null, status: 'EXPIRED', billingMode: 'pack' }, 'Ended 2026-08-29'],
    [{ validTill: null, nextDueOn: '2026-06-01T00:00:00+05:30', status: 'ACTIVE', billingMode: 'recurring' }, 'Bill due since 2026-06-01'],
    [{ validTill: null, nextDueOn: '2026-06-02', status: 'ACTIVE', billingMode: 'recurring' }, 'Next bill 2026-06-02'],
    [{ validTill: null, nextDueOn: null, status: 'ACTIVE', billingMode: 'once' }, 'One-time fee'],
    [{ validTill: null, nextDueOn: null, status: 'ACTIVE', billingMode: 'recurring' }, '—'],
  ] as const)('validity %#', (e, want) => expect(validityText(e, '2026-06-02')).toBe(want));
  it('writes the renewal and fee reminders with the shop and the powered-by line', () => {
    const r = renewalReminderText({ customerName: 'Asha', planName: '3-month pack', validTill: '2026-08-29', nextDueOn: null, status: 'ACTIVE', tradeFields: { memberNo: 'GYM-0001' } }, 'Fit Gym');
    expect(r.split('\n')[0]).toBe('Namaste Asha, your 3-month pack ends on 2026-08-29. Please renew to keep it going. Member no. GYM-0001. Thank you — Fit Gym');
    expect(r.split('\n')).toHaveLength(2);
    const f = feeDueReminderText({ invoiceId: 'i', invoiceNumber: 'INV/1', invoiceDate: null, customerName: null, planName: null, balanceDuePaise: 150000,
      tradeFields: null, reminderPhone: null, customerPhone: null, payLink: 'https://pay.example/x' }, 'Fit Gym');
    expect(f.split('\n')[0]).toMatch(/^Namaste Customer, .*₹1,500.00 is due on bill INV\/1\. Pay here: https:\/\/pay\.example\/x Thank you — Fit Gym$/);
  });
});

describe('percent and the plan form', () => {
  it.each([['12.5', 1250], ['12.05', 1205], ['100', 10000], ['100.5', null], ['1000', null], ['', null], ['5.123', null]] as const)('percent %s', (t, want) =>
    expect(percentToBps(t)).toBe(want));
  it('writes basis points back without needless decimals', () => {
    expect([1000, 1250, 1205, 5].map(bpsText)).toEqual(['10', '12.5', '12.05', '0.05']);
  });
  const form = (over: Partial<PlanForm>): PlanForm => ({ ...emptyPlanForm('coaching'), name: 'Term 1', serviceItemId: 'sv1', fee: '5000', ...over });
  it('refuses a term with only its end, sessions on a monthly plan, and a joining service without its fee', () => {
    expect(checkPlan(form({ cycle: 'ONE_TIME', termTill: '2026-09-30' })).bad.termTill).toBe(true);
    expect(checkPlan(form({ section: 'gym', cycle: 'MONTHLY', sessions: '10' })).bad.sessions).toBe(true);
    expect(checkPlan(form({ section: 'gym', cycle: 'MONTHLY', days: '30', sessions: '10' })).ok).toBe(true);
    expect(checkPlan(form({ joiningServiceItemId: 'sv2' })).bad.joiningFee).toBe(true);
    expect(checkPlan(form({ joiningFee: '500' })).bad.joiningFee).toBe(true);
    expect(checkPlan(form({ days: '3661' })).bad.days).toBe(true);
  });
  it('sends a term plan without days and a gym plan with its seats', () => {
    const term = planBody(form({ cycle: 'ONE_TIME', termFrom: '2026-06-01', termTill: '2026-09-30', days: '30', sibling: '10' }));
    expect(term).toMatchObject({ durationDays: null, termFrom: '2026-06-01', termTill: '2026-09-30', siblingDiscountBps: 1000, pricePaise: 500000, seats: 1 });
    expect(planBody(form({ section: 'gym', seats: 4, days: '90', sessions: '10', sibling: '10' }))).toMatchObject({ seats: 4, durationDays: 90, sessions: 10, siblingDiscountBps: 0 });
  });
});

describe('bulk issue', () => {
  it('sends 60 drafts as 25, 25 and 10 in order', async () => {
    const ids = Array.from({ length: 60 }, (_, i) => `in${i}`);
    expect(batchesOf(ids).map((b) => b.length)).toEqual([25, 25, 10]);
    const sent: string[][] = [];
    const progress: number[] = [];
    const r = await issueInBatches(ids, async (b) => { sent.push(b); return { issued: b.length, failed: [] }; }, (n) => progress.push(n));
    expect(sent.flat()).toEqual(ids);
    expect(progress).toEqual([25, 50, 60]);
    expect(r).toEqual({ issued: 60, failed: [] });
  });
  it('stops at a failed request and keeps the first batch and one failure with its message', async () => {
    const ids = Array.from({ length: 60 }, (_, i) => `in${i}`);
    let n = 0;
    const r = await issueInBatches(ids, async (b) => { if (++n === 2) throw new Error('Server busy'); return { issued: b.length, failed: [] }; }, () => {});
    expect(n).toBe(2);
    expect(r).toEqual({ issued: 25, failed: [{ invoiceId: null, reason: 'Server busy' }] });
  });
});

describe('the collection file and week days', () => {
  it('names the file by month and area', () => {
    expect(collectionFileName('2026-06', null)).toBe('collection-2026-06.csv');
    expect(collectionFileName('2026-06', 'Ward 4 / East')).toBe('collection-2026-06-Ward_4_East.csv');
  });
  it('turns the delivery round\'s 1 (Monday) to 7 (Sunday) into the desk\'s 0 to 6 and back', () => {
    expect(fromDeliveryWeekday(deliveryWeekday('2026-12-14'))).toBe(0);  // a Monday
    expect(fromDeliveryWeekday(deliveryWeekday('2026-12-20'))).toBe(6);  // a Sunday
    for (let d = 1; d <= 7; d++) expect(toDeliveryWeekday(fromDeliveryWeekday(d))).toBe(d);
    expect(() => fromDeliveryWeekday(0)).toThrow(RangeError);
    expect(() => toDeliveryWeekday(7)).toThrow(RangeError);
  });
});
