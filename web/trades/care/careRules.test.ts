import { describe, expect, it } from 'vitest';
import { billable, intakeBody, isDayText, personOf, visitDays, visitsOf, type CareVisit, type IntakeForm, type Procedure } from './careRules';
import { slipFileName } from '../tickets/ticketRules';

const LIST: Procedure[] = [{ section: 'dental', name: 'Root canal', ratePaise: 350000 }];
const form = (f: Partial<IntakeForm>): IntakeForm => ({
  customer: null, walkIn: 'Asha Patel', phone: '', age: '', animalName: '', species: '', breed: '', animalAge: '', problem: '',
  procedure: '', price: '', tooth: '', firstDay: '2026-01-30', every: '7', times: '1', ...f,
});

describe('visit days', () => {
  it('count on the calendar', () => {
    expect(visitDays('2026-01-30', 2, 3)).toEqual(['2026-01-30', '2026-02-01', '2026-02-03']);
    expect(visitDays('2024-02-28', 1, 2)).toEqual(['2024-02-28', '2024-02-29']);
  });
  it('read only real days', () => {
    expect(isDayText('2026-02-29')).toBe(false);
    expect(isDayText('2024-02-29')).toBe(true);
    expect(isDayText('2026-1-5')).toBe(false);
  });
});

describe('the intake', () => {
  it('sends the walk-in, the texts typed and one visit per day, the price only when typed', () => {
    expect(intakeBody('dental', form({ phone: ' 98250 ', problem: 'Decay', procedure: 'root canal', tooth: '36', times: '2', every: '7' }), LIST)).toEqual({
      section: 'dental', patientName: 'Asha Patel', phone: '98250', diagnosis: 'Decay',
      visits: [{ plannedOn: '2026-01-30', procedure: 'root canal', toothNo: '36' }, { plannedOn: '2026-02-06', procedure: 'root canal', toothNo: '36' }],
    });
    expect(intakeBody('dental', form({ customer: { id: 'ct1', name: 'Mehta' }, walkIn: '' }), LIST)).toEqual({ section: 'dental', patientName: 'Mehta', contactId: 'ct1' });
    expect(intakeBody('vet', form({ animalName: 'Moti', species: 'DOG', animalAge: '3', age: '40' }), LIST))
      .toEqual({ section: 'vet', patientName: 'Asha Patel', ageText: '3', animalName: 'Moti', species: 'DOG' });
  });
  it.each([
    ['no name', 'dental', { walkIn: ' ' }],
    ['vet without kind', 'vet', { animalName: 'Moti' }],
    ['vet without animal', 'vet', { species: 'DOG' }],
    ['unlisted without price', 'dental', { procedure: 'Braces' }],
    ['41 visits', 'dental', { procedure: 'Root canal', times: '41' }],
    ['every 366 days', 'dental', { procedure: 'Root canal', every: '366' }],
    ['no times', 'dental', { procedure: 'Root canal', times: '0' }],
    ['bad price', 'dental', { procedure: 'Braces', price: '12.345' }],
    ['bad first day', 'dental', { procedure: 'Root canal', firstDay: '2026-02-30' }],
  ] as const)('holds back %s', (_, section, f) => expect(intakeBody(section, form(f), LIST)).toBeNull());
  it('takes an unlisted procedure with its price, commas allowed', () => {
    expect(intakeBody('physio', form({ procedure: 'Traction', price: '1,200' }), LIST)?.visits).toEqual([{ plannedOn: '2026-01-30', procedure: 'Traction', ratePaise: 120000 }]);
  });
  it('needs a procedure to plan more visits', () => {
    expect(visitsOf(form({}), LIST, true)).toBeNull();
    expect(visitsOf(form({}), LIST, false)).toBe('none');
    expect(visitsOf(form({ procedure: 'Root canal', times: '3', every: '2' }), LIST, true))
      .toEqual({ procedure: 'Root canal', startOn: '2026-01-30', everyDays: 2, times: 3 });
  });
});

describe('shown and billed', () => {
  const v = (status: string, invoiceId: string | null = null) => ({ status, invoiceId }) as CareVisit;
  it('bills done visits not yet billed', () => {
    expect([v('DONE'), v('DONE', 'in1'), v('SKIPPED'), v('PLANNED')].map(billable)).toEqual([true, false, false, false]);
  });
  it('names an animal with its owner', () => {
    expect(personOf({ patientName: 'Ravi', animalName: 'Moti' })).toBe('Moti (Ravi)');
    expect(personOf({ patientName: 'Asha', animalName: null })).toBe('Asha');
  });
  it('makes slip names from numbers', () => {
    expect(slipFileName('LAB/26-27/0007')).toBe('LAB-26-27-0007.pdf');
    expect(slipFileName('AWB 12')).toBe('AWB-12.pdf');
  });
});
