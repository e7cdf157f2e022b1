import { describe, expect, it } from 'vitest';
import { eventProblem, materialsFromRows, measurementsFromRows, printJobProblem, tailoringProblem, type EventForm, type PrintForm } from './formRules';

const event = (over: Partial<EventForm> = {}): EventForm => ({
  venue: ' Rang Hall ', slot: 'EVENING', guests: '400', basis: 'PLATE', rate: '850', days: '', balanceDueOn: '', deposit: '',
  instalments: [], vendors: [], allowDoubleBooking: false, ...over,
});
const print = (over: Partial<PrintForm> = {}): PrintForm => ({
  sizeText: 'A4', paperKind: 'Art paper', gsm: '130', colours: '4+0', qty: '5000', plates: '8', setup: '1200', proofs: [], ...over,
});

describe('measurements', () => {
  it('keeps one Chest with the later value, skips blank values, and names each problem', () => {
    expect(measurementsFromRows([{ name: 'Chest', value: '40' }, { name: 'chest', value: '41' }, { name: 'Waist', value: ' ' }]))
      .toEqual({ value: { Chest: '41' }, problem: null });
    expect(measurementsFromRows([{ name: ' ', value: '40' }]).problem).toBe('name');
    expect(measurementsFromRows([{ name: 'x'.repeat(41), value: '40' }]).problem).toBe('long');
    expect(measurementsFromRows(Array.from({ length: 31 }, (_, i) => ({ name: `m${i}`, value: '1' }))).problem).toBe('many');
    expect(measurementsFromRows([])).toEqual({ value: null, problem: null });
  });
});

describe('tailoring', () => {
  it.each([
    [{ trialDate: '2025-03-10', pieces: '', rate: '' }, null],
    [{ trialDate: '2025-03-11', pieces: '', rate: '' }, 'The trial is on or before the delivery day'],
    [{ trialDate: '2025-02-30', pieces: '', rate: '' }, 'The trial day must be a real day'],
    [{ trialDate: '', pieces: '2', rate: '' }, 'Give both the pieces and the rate for the karigar, or neither'],
    [{ trialDate: '', pieces: '0', rate: '250' }, 'The pieces must be a whole number above 0'],
    [{ trialDate: '', pieces: '2', rate: '2,00,000' }, 'Type the rate per piece in rupees, like 250 or 250.50'],
  ])('%j promised 2025-03-10 gives %j', (f, want) => {
    expect(tailoringProblem(f, '2025-03-10').problem).toBe(want);
  });
  it('sends pieces and the rate in paise', () => {
    expect(tailoringProblem({ trialDate: '', pieces: '2', rate: '250.50' }, '').body).toEqual({ trialDate: null, karigarPieces: 2, karigarRatePaise: 25050 });
  });
});

describe('event', () => {
  it.each<[Partial<EventForm>, string | null]>([
    [{}, null],
    [{ guests: '0' }, 'A per-plate rate needs the number of guests'],
    [{ guests: '4.5' }, 'Guests must be a whole number'],
    [{ basis: 'DAY', days: '61' }, 'Days must be a whole number from 1 to 60'],
    [{ rate: '' }, 'Give the rate'],
    [{ balanceDueOn: '2025-03-11' }, 'The balance is due on or before the event day'],
    [{ instalments: [{ dueOn: '2025-03-01', amount: '0', note: '' }] }, 'Instalment 1: type the amount'],
    [{ vendors: [{ vendor: 'Caterer', what: '', amount: '100', paid: '101' }] }, 'Vendor 1: what is paid cannot be more than the amount'],
  ])('%j gives %j', (over, want) => {
    expect(eventProblem(event(over), '2025-03-10').problem).toBe(want);
  });
  it('sends a vendor paid nothing as 0 and the rate with its basis', () => {
    const b = eventProblem(event({ vendors: [{ vendor: 'Sound', what: 'DJ', amount: '5000', paid: '' }] }), '2025-03-10').body!;
    expect(b.vendorCosts).toEqual([{ vendor: 'Sound', what: 'DJ', amountPaise: 500000, paidPaise: 0 }]);
    expect(b).toMatchObject({ venue: 'Rang Hall', guests: 400, rateBasis: 'PLATE', ratePaise: 85000 });
    expect(b.allowDoubleBooking).toBeUndefined();
  });
});

describe('print job and materials', () => {
  it('sends colours typed with blanks as 4+4 and names the first problem', () => {
    expect((printJobProblem(print({ colours: '4 + 4' })).body!.printJob as { colours: string }).colours).toBe('4+4');
    expect(printJobProblem(print({ gsm: '5' })).problem).toBe('Paper weight is a whole number from 10 to 2000 GSM');
    expect(printJobProblem(print({ colours: 'four' })).problem).toBe('Colours are written like 4+0 (front + back), 4+4 or 1+1');
    expect(printJobProblem(print({ proofs: [{ state: 'SENT', on: '2025-13-01', note: '' }] })).problem).toBe('Proof 1: the day must be a real day');
  });
  it('skips empty material rows and refuses a row without its item or quantity', () => {
    expect(materialsFromRows([{ productId: null, name: '', quantity: '' }, { productId: 'p1', name: 'Ink', quantity: '0.25' }]))
      .toEqual({ value: [{ productId: 'p1', quantity: '0.25' }], problem: null });
    expect(materialsFromRows([{ productId: null, name: '', quantity: '2' }]).problem).toBe('Pick the paper or ink from your items');
    expect(materialsFromRows([{ productId: 'p1', name: 'Ink', quantity: '0' }]).problem).toBe('Type how much was used, more than zero (up to 3 decimals)');
  });
});
