import { describe, expect, it } from 'vitest';
import {
  approvalBody, approvalProblem, cancelJobProblem, isJobLate, jobFileStem, jobKindsFor, jobLabelsFor, jobMoneyLines, jobReadyMessage,
  jobReceivedMessage, labourText, nextJobStatuses, type JobOrder, type JobStatus,
} from './jobRules';

const money = (p: number) => `₹${(p / 100).toFixed(2)}`;
const day = (d: string) => d;
const job = (over: Partial<JobOrder> = {}): JobOrder => ({
  id: 'jo1', number: 'JC/24-25/7', status: 'READY', receivedAt: '2025-01-02T10:00:00Z', contactId: 'c1', customerName: 'Asha',
  itemName: 'Mixer grinder', problem: 'Does not start', ...over,
});

describe('job moves', () => {
  it.each<[JobStatus, boolean, JobStatus[]]>([
    ['RECEIVED', false, ['IN_PROGRESS', 'READY', 'DELIVERED', 'CANCELLED']],
    ['RECEIVED', true, ['IN_PROGRESS', 'READY', 'DELIVERED']],
    ['IN_PROGRESS', false, ['READY', 'DELIVERED', 'CANCELLED']],
    ['READY', false, ['DELIVERED', 'CANCELLED']],
    ['READY', true, ['DELIVERED']],
    ['DELIVERED', false, []],
    ['CANCELLED', false, []],
  ])('from %s (billed %s) offers %j', (from, billed, want) => {
    expect(nextJobStatuses(from, billed)).toEqual(want);
  });

  it.each<[JobStatus, boolean, string, string | null]>([
    ['IN_PROGRESS', true, 'changed mind', 'This job has a bill. Cancel the bill first'],
    ['RECEIVED', false, '   ', 'Say why the job is cancelled'],
    ['READY', false, 'changed mind', null],
    ['DELIVERED', false, 'x', 'This job is already delivered'],
    ['CANCELLED', false, 'x', 'This job is cancelled'],
  ])('cancelling from %s (billed %s, reason %j) gives %j', (status, hasBill, reason, want) => {
    expect(cancelJobProblem(status, { hasBill, reason })).toBe(want);
  });
});

describe('lateness', () => {
  it.each<[JobStatus, string | null, boolean, boolean]>([
    ['IN_PROGRESS', '2025-03-09', false, true],
    ['IN_PROGRESS', '2025-03-10', false, false],
    ['READY', '2025-03-01', false, false],
    ['READY', '2025-03-01', true, true],
    ['DELIVERED', '2025-03-01', true, false],
    ['RECEIVED', null, true, false],
  ])('%s promised %s (late until delivered %s) is late: %s', (status, due, untilDelivered, want) => {
    expect(isJobLate(status, due, '2025-03-10', untilDelivered)).toBe(want);
  });
});

describe('approvals and time worked', () => {
  const ok = { kind: 'EXTRA', decision: 'APPROVED', how: 'PHONE', by: 'Mr Shah', note: 'Clutch plate', amountPaise: 250000 };
  it.each<[Record<string, unknown>, string | null]>([
    [{}, null],
    [{ kind: 'OTHER' }, 'Say what was approved: the estimate or extra work'],
    [{ decision: '' }, 'Say whether the customer agreed or refused'],
    [{ how: 'EMAIL' }, 'Say how the customer told you'],
    [{ by: '  ' }, 'Write the name of the person who agreed'],
    [{ note: ' ' }, 'Say what the extra work is'],
    [{ amountPaise: -1 }, 'The extra amount must be in whole paise, not negative'],
    [{ amountPaise: 10.5 }, 'The extra amount must be in whole paise, not negative'],
    [{ kind: 'ESTIMATE', note: '' }, null],
  ])('%j gives %j', (change, want) => {
    expect(approvalProblem({ ...ok, ...change })).toBe(want);
  });
  it('sends no note or amount for the estimate even when typed', () => {
    expect(approvalBody({ ...ok, kind: 'ESTIMATE' })).toEqual({ kind: 'ESTIMATE', decision: 'APPROVED', how: 'PHONE', by: 'Mr Shah' });
    expect(approvalBody(ok)).toMatchObject({ note: 'Clutch plate', amountPaise: 250000 });
  });
  it.each([[0, '0 min'], [60, '1 h'], [95, '1 h 35 min'], [40.4, '40 min'], [-5, '0 min']])('%s minutes read %s', (m, want) => {
    expect(labourText(m)).toBe(want);
  });
});

describe('kinds, words and papers', () => {
  it('gives the kinds of a trade in order', () => {
    expect(jobKindsFor('garments', null)).toEqual(['TAILOR']);
    expect(jobKindsFor('services', ['printing', 'events', 'tailoring'])).toEqual(['TAILOR', 'EVENT', 'PRINT']);
    expect(jobKindsFor('services', [])).toEqual([]);
    expect(jobKindsFor('retail', ['electronics'])).toEqual([]);
  });
  it('names the parts of a job by kind first, then by trade', () => {
    expect(jobLabelsFor('automobile').serial).toBe('Vehicle no.');
    expect(jobLabelsFor('services', 'EVENT').title).toBe('Event bookings');
    expect(jobLabelsFor('services', 'PRINT').title).toBe('Print jobs');
    expect(jobLabelsFor('services').title).toBe('Job orders');
    expect(jobLabelsFor('kirana').item).toBe('Item');
  });
  it('makes a file name of a job number with slashes', () => {
    expect(`${jobFileStem('JC/24-25/7')}.pdf`).toBe('JC-24-25-7.pdf');
  });
});

describe('messages', () => {
  const bill = { id: 'in1', invoiceNumber: 'INV/1', status: 'ISSUED', totalPaise: 150000, balanceDuePaise: 100000 };
  it('speaks of the bill, the advance and the balance; of the estimate once the bill is cancelled', () => {
    expect(jobMoneyLines(job({ invoice: bill, advancePaise: 50000, toPayPaise: 100000 }), money))
      .toEqual(['Bill INV/1: ₹1500.00.', 'Advance paid: ₹500.00.', 'Balance to pay: ₹1000.00.']);
    expect(jobMoneyLines(job({ invoice: { ...bill, balanceDuePaise: 0 }, advancePaise: 150000, toPayPaise: 0 }), money))
      .toEqual(['Bill INV/1: ₹1500.00.', 'Advance paid: ₹1500.00.', 'Nothing more to pay.']);
    expect(jobMoneyLines(job({ invoice: { ...bill, status: 'CANCELLED' }, estimatePaise: 120000 }), money)).toEqual(['Estimate: ₹1200.00.']);
    expect(jobMoneyLines(job({ invoice: { ...bill, invoiceNumber: null } }), money)[0]).toBe('Bill (draft): ₹1500.00.');
  });
  it('writes the received message by kind and trade, leaving out what is not known', () => {
    const repair = jobReceivedMessage(job({ estimatePaise: 80000, dueDate: '2025-03-12' }), 'retail', { tradeName: 'Om Mobiles' }, money, day);
    expect(repair).toBe('Namaste Asha, we have received your Mixer grinder for repair. Job no. JC/24-25/7. What is wrong: Does not start. '
      + 'Estimate: ₹800.00. Ready by 2025-03-12. Thank you — Om Mobiles');
    expect(jobReceivedMessage(job({ kind: 'EVENT', itemName: 'Reception', problem: '' }), 'services', { legalName: 'Utsav Halls' }, money, day))
      .toBe('Namaste Asha, your booking for Reception is confirmed. Booking no. JC/24-25/7. Thank you — Utsav Halls');
    expect(jobReadyMessage(job({ customerName: '' }), null, money)).toBe('Namaste Customer, your Mixer grinder is ready for pickup. Job no. JC/24-25/7. Thank you — our shop');
  });
});

describe('jobs near their promised day', () => {
  it('groups open jobs not yet ready: late by day then number, today and tomorrow as the board has them', async () => {
    const { nearDueGroups } = await import('./jobRules');
    const item = (number: string, dueDate: string | null, status = 'RECEIVED') => ({ id: number, number, itemName: 'Card', dueDate, status });
    const g = nearDueGroups([item('J10', '2025-03-08'), item('J9', '2025-03-08'), item('J2', '2025-03-01'), item('J3', '2025-03-10', 'IN_PROGRESS'),
      item('J4', '2025-03-11'), item('J5', '2025-03-09', 'READY'), item('J6', null), item('J7', '2025-03-12')], '2025-03-10', '2025-03-11');
    expect(g.late.map((i) => i.number)).toEqual(['J2', 'J9', 'J10']);
    expect(g.today.map((i) => i.number)).toEqual(['J3']);
    expect(g.tomorrow.map((i) => i.number)).toEqual(['J4']);
  });
});

describe('opening artwork', () => {
  it.each([
    ['https://files.quorvel.example/a/b.pdf?sig=1', 'https://api.quorvel.example/api/v1', true],
    ['https://quorvel.example/x.png', 'https://api.quorvel.example/api/v1', true],
    ['http://files.quorvel.example/a.pdf', 'https://api.quorvel.example/api/v1', false],
    ['https://quorvel.example.evil.test/a.pdf', 'https://api.quorvel.example/api/v1', false],
    ['https://user:pw@files.quorvel.example/a.pdf', 'https://api.quorvel.example/api/v1', false],
    ['javascript:alert(1)', 'https://api.quorvel.example/api/v1', false],
    ['http://127.0.0.1:8787/api/v1/job-orders/j/artwork/file?t=x', 'http://127.0.0.1:8787/api/v1', true],
    ['https://127.0.0.2/a.pdf', 'http://127.0.0.1:8787/api/v1', false],
    ['not a url', 'https://api.quorvel.example/api/v1', false],
  ])('%s from the cloud at %s may be opened: %s', async (address, api, want) => {
    const { isCloudFileAddress } = await import('./jobRules');
    expect(isCloudFileAddress(address, api)).toBe(want);
  });
});
