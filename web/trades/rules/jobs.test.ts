import { describe, expect, it } from 'vitest';
import {
  eventForm, eventProblem, jobCancelProblem, jobKindsFor, jobOverdue, nextJobStatuses, printJobForm, printJobProblem,
  tailoringForm, tailoringProblem, type EventForm, type PrintJobForm,
} from './jobs';

describe('job card statuses', () => {
  it.each([
    ['RECEIVED', false, ['IN_PROGRESS', 'READY', 'DELIVERED', 'CANCELLED']],
    ['IN_PROGRESS', false, ['READY', 'DELIVERED', 'CANCELLED']],
    ['IN_PROGRESS', true, ['READY', 'DELIVERED']],
    ['READY', true, ['DELIVERED']],
    ['DELIVERED', false, []],
    ['CANCELLED', false, []],
  ] as const)('%s (bill %s) moves to %j', (status, bill, want) => {
    expect(nextJobStatuses(status, bill)).toEqual(want);
  });

  it('says why a job may not be cancelled', () => {
    expect([
      jobCancelProblem('READY', 'CANCELLED', { hasBill: true, reason: 'x' }),
      jobCancelProblem('RECEIVED', 'CANCELLED', { hasBill: false, reason: ' ' }),
      jobCancelProblem('IN_PROGRESS', 'CANCELLED', { hasBill: false, reason: 'changed mind' }),
      jobCancelProblem('DELIVERED', 'CANCELLED', { hasBill: false }),
      jobCancelProblem('CANCELLED', 'CANCELLED', { hasBill: false }),
    ]).toEqual(['This job has a bill. Cancel the bill first', 'Say why the job is cancelled', null, 'This job is already delivered', 'This job is cancelled']);
  });

  it.each([
    ['IN_PROGRESS', '2026-03-09', false, true],
    ['IN_PROGRESS', '2026-03-10', false, false],
    ['READY', '2026-03-01', false, false],
    ['READY', '2026-03-01', true, true],
    ['DELIVERED', '2026-03-01', true, false],
    ['RECEIVED', null, true, false],
  ] as const)('%s promised %s (late until delivered %s): overdue %s', (status, day, late, want) => {
    expect(jobOverdue(status, day, '2026-03-10', late)).toBe(want);
  });

  it('gives the job kinds of a trade and its sections', () => {
    expect(jobKindsFor('garments', [])).toEqual(['TAILOR']);
    expect(jobKindsFor('services', ['printing', 'events', 'tailoring'])).toEqual(['TAILOR', 'EVENT', 'PRINT']);
    expect(jobKindsFor('services', ['salon'])).toEqual([]);
    expect(jobKindsFor('grocery', ['tailoring'])).toEqual([]);
  });
});

describe('tailoring details', () => {
  const form = (over: Partial<ReturnType<typeof tailoringForm>>) => ({ trial: '', pieces: '', rate: '', ...over });
  it.each([
    [{ trial: '2026-02-30' }, 'The trial day must be a real day'],
    [{ trial: '2026-03-21' }, 'The trial is on or before the delivery day'],
    [{ pieces: '4' }, 'Give both the pieces and the rate for the karigar, or neither'],
    [{ rate: '250' }, 'Give both the pieces and the rate for the karigar, or neither'],
    [{ pieces: '0', rate: '250' }, 'The pieces must be a whole number above 0'],
    [{ pieces: '10001', rate: '250' }, 'The pieces must be a whole number above 0'],
    [{ pieces: '2.5', rate: '250' }, 'The pieces must be a whole number above 0'],
    [{ pieces: '4', rate: '250.505' }, 'Type the rate per piece in rupees, like 250 or 250.50'],
    [{ pieces: '4', rate: '100000.01' }, 'Type the rate per piece in rupees, like 250 or 250.50'],
  ])('%j: %s', (over, want) => {
    expect(tailoringProblem(form(over), '2026-03-20')).toEqual({ problem: want, body: null });
  });

  it('sends the details, and reads them back as texts', () => {
    const ok = tailoringProblem(form({ trial: '2026-03-20', pieces: '10000', rate: '100000' }), '2026-03-20');
    expect(ok).toEqual({ problem: null, body: { trialDate: '2026-03-20', karigarPieces: 10000, karigarRatePaise: 1_00_00_000 } });
    expect(tailoringProblem(form({}), null).body).toEqual({ trialDate: null, karigarPieces: null, karigarRatePaise: null });
    expect(tailoringForm({ trialDate: '2026-03-20', karigarPieces: 3, karigarRatePaise: 25050 })).toEqual({ trial: '2026-03-20', pieces: '3', rate: '250.50' });
    expect(tailoringForm(null)).toEqual({ trial: '', pieces: '', rate: '' });
  });
});

describe('event details', () => {
  const blank: EventForm = eventForm(null);
  const f = (over: Partial<EventForm>): EventForm => ({ ...blank, ...over });
  const vendor = (v: Partial<EventForm['vendors'][number]>) => ({ vendor: 'Decor Co', what: '', amount: '5000', paid: '', ...v });
  it.each([
    [{ guests: '2.5' }, 'Guests must be a whole number'],
    [{ days: '0' }, 'Days must be a whole number from 1 to 60'],
    [{ days: '61' }, 'Days must be a whole number from 1 to 60'],
    [{ rate: '850.505' }, 'Type the rate in rupees, like 850 or 850.50'],
    [{ basis: 'DAY' }, 'Give the rate'],
    [{ basis: 'PLATE', rate: '850' }, 'A per-plate rate needs the number of guests'],
    [{ basis: 'PLATE', rate: '850', guests: '0' }, 'A per-plate rate needs the number of guests'],
    [{ balanceDueOn: '2026-05-02' }, 'The balance is due on or before the event day'],
    [{ balanceDueOn: 'soon' }, 'The balance is due on or before the event day'],
    [{ deposit: 'ten' }, 'Type the deposit in rupees'],
    [{ steps: [{ dueOn: '2026-04-01', amount: '100', note: '' }, { dueOn: '', amount: '100', note: '' }] }, 'Instalment 2: pick the day'],
    [{ steps: [{ dueOn: '2026-04-01', amount: '0', note: '' }] }, 'Instalment 1: type the amount'],
    [{ vendors: [vendor({ vendor: ' ' })] }, 'Vendor 1: give the name'],
    [{ vendors: [vendor({}), vendor({ amount: '' })] }, 'Vendor 2: type the amount'],
    [{ vendors: [vendor({ paid: '5000.01' })] }, 'Vendor 1: what is paid cannot be more than the amount'],
    [{ vendors: [vendor({ paid: 'half' })] }, 'Vendor 1: what is paid cannot be more than the amount'],
  ] as const)('%j: %s', (over, want) => {
    expect(eventProblem(f(over as Partial<EventForm>), '2026-05-01')).toEqual({ problem: want, body: null });
  });

  it('sends a trimmed body, the rate only with a basis and empty lists as null', () => {
    const full = eventProblem(f({
      venue: ' Lawn 2 ', guests: '300', slot: 'EVENING', basis: 'PLATE', rate: '850.50', days: '2', balanceDueOn: '2026-05-01',
      deposit: '10000', steps: [{ dueOn: '2026-04-01', amount: '50000', note: ' ' }],
      vendors: [vendor({ what: ' Flowers ', paid: '' })], double: true,
    }), '2026-05-01');
    expect(full.body).toEqual({
      venue: 'Lawn 2', guests: 300, eventSlot: 'EVENING', eventDays: 2, rateBasis: 'PLATE', ratePaise: 85050,
      balanceDueOn: '2026-05-01', depositPaise: 1000000, advancePlan: [{ dueOn: '2026-04-01', amountPaise: 5000000, note: null }],
      vendorCosts: [{ vendor: 'Decor Co', what: 'Flowers', amountPaise: 500000, paidPaise: 0 }], allowDoubleBooking: true,
    });
    expect(eventProblem(f({ rate: '850' }), null).body).toMatchObject({ ratePaise: null, rateBasis: null, advancePlan: null, vendorCosts: null });
    expect(eventForm({ venue: 'Hall', guests: 50, ratePaise: 85000, advancePlan: [{ dueOn: '2026-04-01', amountPaise: 100, note: null }], allowDoubleBooking: true }))
      .toMatchObject({ venue: 'Hall', guests: '50', rate: '850', steps: [{ dueOn: '2026-04-01', amount: '1', note: '' }], double: false });
  });
});

describe('print job details', () => {
  const blank: PrintJobForm = printJobForm(null);
  const f = (over: Partial<PrintJobForm>): PrintJobForm => ({ ...blank, ...over });
  it.each([
    [{ gsm: '9' }, 'Paper weight is a whole number from 10 to 2000 GSM'],
    [{ gsm: '2001' }, 'Paper weight is a whole number from 10 to 2000 GSM'],
    [{ qty: '0' }, 'Quantity must be a whole number above 0'],
    [{ qty: '1.5' }, 'Quantity must be a whole number above 0'],
    [{ plates: '1001' }, 'Plates must be a whole number'],
    [{ colours: '4-0' }, 'Colours are written like 4+0 (front + back), 4+4 or 1+1'],
    [{ colours: '123+1' }, 'Colours are written like 4+0 (front + back), 4+4 or 1+1'],
    [{ setup: '₹500' }, 'Type the plates and setup charge in rupees, like 500 or 500.50'],
    [{ proofs: [{ state: 'SENT', on: '2026-03-01', note: '' }, { state: 'APPROVED', on: '3 March', note: '' }] }, 'Proof 2: the day must be a real day'],
  ] as const)('%j: %s', (over, want) => {
    expect(printJobProblem(f(over as Partial<PrintJobForm>))).toEqual({ problem: want, body: null });
  });

  it('sends trimmed texts, empty numbers and proof days as null', () => {
    const r = printJobProblem(f({ size: ' A4 ', gsm: '130', colours: ' 4 + 0 ', qty: '1000', plates: '0', setup: '500.50',
      proofs: [{ state: 'CHANGES', on: '', note: ' logo bigger ' }] }));
    expect(r.body).toEqual({ printJob: { sizeText: 'A4', paperGsm: 130, paperKind: '', colours: '4 + 0', printQty: 1000, plates: 0,
      setupChargePaise: 50050, proofs: [{ state: 'CHANGES', on: null, note: 'logo bigger' }] } });
    expect(printJobProblem(blank).body?.printJob).toMatchObject({ paperGsm: null, printQty: null, plates: null, setupChargePaise: null, proofs: [] });
    expect(printJobForm({ printJob: { paperGsm: 300, colours: '4+4', setupChargePaise: 50000, proofs: [{ state: 'SENT', on: null, note: null }] } }))
      .toMatchObject({ gsm: '300', colours: '4+4', setup: '500', proofs: [{ state: 'SENT', on: '', note: '' }] });
  });
});
