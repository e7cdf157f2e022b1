import { describe, expect, it } from 'vitest';
import {
  latestPayments, overdueFromLocal, payerNameOf, paymentSourceWord, reminderBlockers, reminderRuleLabel, reminderText,
} from './collectionRules';

const DAY = 86_400_000;
// 17 Dec 2026, 02:00 in India (16 Dec, 20:30 UTC).
const TWO_AM_INDIA = Date.UTC(2026, 11, 16, 20, 30);
const NOON_INDIA = Date.UTC(2026, 11, 17, 6, 30);

const contacts = [
  { id: 'ct_1', serverId: 'ct_1', displayName: 'Mehta Caterers', phone: '9876543210' },
  { id: 'loc_2', serverId: 'srv_2', displayName: 'Jain Sweets', phone: '' },
];
const bill = (contactId: string, dueDate: string, rupees: number, status = 'ISSUED') => ({ id: `${contactId}-${dueDate}-${status}`, contactId, dueDate, status, balanceDuePaise: rupees * 100 });

describe('customers to chase, from the bills on this computer', () => {
  it('adds a customer\'s overdue bills into one row, days late from the oldest', () => {
    const rows = overdueFromLocal([bill('ct_1', '2026-12-07', 500), bill('ct_1', '2026-12-14', 700)], contacts, NOON_INDIA);
    expect(rows).toEqual([{ id: 'ct_1', displayName: 'Mehta Caterers', phone: '9876543210', outstandingPaise: 120_000, daysLate: 10, invoiceCount: 2 }]);
  });

  it.each([
    ['due yesterday, issued', bill('ct_1', '2026-12-16', 100), true],
    ['due yesterday, part paid', bill('ct_1', '2026-12-16', 100, 'PARTIALLY_PAID'), true],
    ['due yesterday, marked overdue', bill('ct_1', '2026-12-16', 100, 'OVERDUE'), true],
    ['due today', bill('ct_1', '2026-12-17', 100), false],
    ['due tomorrow', bill('ct_1', '2026-12-18', 100), false],
    ['due today, as a moment late in the India day', bill('ct_1', '2026-12-17T18:00:00.000Z', 100), false],
    ['due yesterday, cancelled', bill('ct_1', '2026-12-16', 100, 'CANCELLED'), false],
    ['due yesterday, draft', bill('ct_1', '2026-12-16', 100, 'DRAFT'), false],
    ['due yesterday, paid off', { ...bill('ct_1', '2026-12-16', 100), balanceDuePaise: 0 }, false],
    ['due yesterday, no customer', { ...bill('ct_1', '2026-12-16', 100), contactId: null }, false],
    ['no due date', { ...bill('ct_1', '2026-12-16', 100), dueDate: null }, false],
  ])('%s: counted %s, at 02:00 and at noon India time', (_what, row, counted) => {
    for (const now of [TWO_AM_INDIA, NOON_INDIA]) expect(overdueFromLocal([row], contacts, now)!.length, new Date(now).toISOString()).toBe(counted ? 1 : 0);
  });

  it('names a customer by the local or cloud id, else "Customer"; largest sum first; nothing until both stores are read', () => {
    const rows = overdueFromLocal([bill('srv_2', '2026-12-01', 50), bill('ct_9', '2026-12-01', 900), bill('ct_1', '2026-12-01', 300)], contacts, NOON_INDIA)!;
    expect(rows.map((r) => [r.displayName, r.phone, r.outstandingPaise, r.daysLate])).toEqual([
      ['Customer', null, 90_000, 16], ['Mehta Caterers', '9876543210', 30_000, 16], ['Jain Sweets', null, 5_000, 16],
    ]);
    expect(overdueFromLocal(undefined, contacts, NOON_INDIA)).toBeUndefined();
    expect(overdueFromLocal([], undefined, NOON_INDIA)).toBeUndefined();
    expect(overdueFromLocal([bill('ct_1', '2026-12-16', 1)], contacts, NOON_INDIA + 30 * DAY)![0].daysLate).toBe(31);
  });
});

describe('receipts kept on this computer', () => {
  it('keeps the eight newest, a receipt without a time last', () => {
    const rows = Array.from({ length: 10 }, (_, i) => ({ id: `p${i}`, receivedAt: `2026-12-${String(i + 1).padStart(2, '0')}T10:00:00Z` }));
    const got = latestPayments([{ id: 'none' }, ...rows])!;
    expect(got.map((p) => p.id)).toEqual(['p9', 'p8', 'p7', 'p6', 'p5', 'p4', 'p3', 'p2']);
    expect(latestPayments(undefined)).toBeUndefined();
  });

  it.each([
    [{ payerName: ' Ravi ' }, contacts, 'Ravi'],
    [{ contactId: null }, contacts, 'Walk-in'],
    [{ contactId: 'srv_2' }, undefined, '—'],
    [{ contactId: 'srv_2' }, contacts, 'Jain Sweets'],
    [{ contactId: 'gone' }, contacts, 'Customer'],
  ])('%j is from %#', (payment, list, name) => expect(payerNameOf(payment, list)).toBe(name));

  // BANK is how the cloud's receipts name a bank transfer; BANK_TRANSFER reads the same.
  it.each([['CASH', 'Cash'], ['UPI', 'UPI'], ['BANK', 'Bank transfer'], ['BANK_TRANSFER', 'Bank transfer'], ['CHEQUE', 'Cheque'], ['CARD', 'Card'],
    ['OTHER', 'other'], ['GIFT_CARD', 'gift card'], ['constructor', 'constructor'], [undefined, '']])(
    'source %s reads %s', (code, word) => expect(paymentSourceWord(code)).toBe(word));
});

describe('automatic reminders', () => {
  const on = { receivableRemindersEnabled: true, customerReminderConsentRequired: true };
  it.each([
    ['on, consent required, 3 agreed', on, { grantedCount: 3 }, 0],
    ['on, consent required, none agreed', on, { grantedCount: 0 }, 1],
    ['on, consent required, no summary', on, null, 1],
    ['on, consent not required', { ...on, customerReminderConsentRequired: false }, null, 0],
    ['off, consent required, none agreed', { ...on, receivableRemindersEnabled: false }, { grantedCount: 0 }, 2],
  ])('%s: %i blockers', (_what, controls, consent, count) => {
    const got = reminderBlockers(controls, consent);
    expect(got).toHaveLength(count);
    if (count === 1) expect(got[0]).toMatch(/^No customer has agreed/);
  });

  it.each([
    ['ON_DUE', 0, 'On the due date'], ['BEFORE_DUE', 1, '1 day before due'], ['BEFORE_DUE', 3, '3 days before due'],
    ['AFTER_DUE', 1, '1 day after due'], ['AFTER_DUE', 3, '3 days after due'],
  ])('a rule %s %i reads "%s"', (offsetKind, offsetDays, label) => expect(reminderRuleLabel({ offsetKind, offsetDays })).toBe(label));

  it('writes the reminder with and without the bill and its day', () => {
    expect(reminderText({ name: 'Mehta Caterers', amount: '₹1,200.00', shop: 'Asha Stores' }))
      .toBe('Dear Mehta Caterers, this is a gentle reminder that ₹1,200.00 is pending. Please pay at your convenience. Thank you — Asha Stores');
    expect(reminderText({ name: 'Ravi', amount: '₹50.00', shop: 'us', invoice: 'INV/7', dueDate: '05 Dec 2026' }))
      .toBe('Dear Ravi, this is a gentle reminder that ₹50.00 is pending for invoice INV/7, due on 05 Dec 2026. Please pay at your convenience. Thank you — us');
  });
});
