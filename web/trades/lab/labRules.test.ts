import { describe, expect, it } from 'vitest';
import { canRelease, changedResults, findTests, intakeBody, oneOffOf, phoneOk, type IntakeForm, type LabTest } from './labRules';
import { slipFileName } from '../tickets/ticketRules';

const form = (f: Partial<IntakeForm>): IntakeForm => ({
  customer: null, walkIn: 'Asha Patel', age: '', gender: '', phone: '', referredBy: '', notes: '', picked: ['Haemoglobin'], oneOffs: [], ...f,
});

describe('the intake', () => {
  it('sends the listed tests by name, then the one-off tests with their price, and only the texts typed', () => {
    expect(intakeBody(form({ age: ' 54 ', gender: 'FEMALE', phone: '+91 98250 11111', referredBy: 'Dr. Shah',
      picked: ['Haemoglobin', 'Urine routine'], oneOffs: [{ name: 'Thyroid (TSH)', ratePaise: 45000 }] }))).toEqual({
      patientName: 'Asha Patel', patientAge: '54', gender: 'FEMALE', phone: '+91 98250 11111', referredBy: 'Dr. Shah',
      tests: [{ name: 'Haemoglobin' }, { name: 'Urine routine' }, { name: 'Thyroid (TSH)', ratePaise: 45000 }],
    });
    expect(intakeBody(form({ customer: { id: 'ct1', name: 'Mehta' }, walkIn: 'ignored' })))
      .toEqual({ patientName: 'Mehta', contactId: 'ct1', tests: [{ name: 'Haemoglobin' }] });
  });
  it.each([
    ['no name', { walkIn: '  ' }],
    ['no test', { picked: [] }],
    ['a phone of 5 digits', { phone: '98250' }],
    ['a phone with letters', { phone: '98250 1111x' }],
    ['a phone of 21 characters', { phone: '9'.repeat(21) }],
  ] as const)('holds back %s', (_, f) => expect(intakeBody(form(f))).toBeNull());
  it('reads phones', () => {
    expect(['', '+91 98250 11111', '(079) 2656-1234', '123456'].map(phoneOk)).toEqual([true, true, true, true]);
  });
  it('adds a one-off test only with a name and a price that parses, and not twice', () => {
    const f = { picked: ['Haemoglobin'], oneOffs: [{ name: 'Vitamin D', ratePaise: 90000 }] };
    expect(oneOffOf(' Thyroid ', '1,250.50', f)).toEqual({ name: 'Thyroid', ratePaise: 125050 });
    expect([oneOffOf('', '100', f), oneOffOf('Thyroid', '', f), oneOffOf('Thyroid', '12.345', f), oneOffOf('Thyroid', '20,000,001', f),
      oneOffOf('vitamin d', '100', f), oneOffOf('HAEMOGLOBIN', '100', f)]).toEqual([null, null, null, null, null, null]);
  });
  it('finds tests by a part of the name in any case', () => {
    const list = [{ name: 'Blood sugar (fasting)', ratePaise: 1 }, { name: 'Urine routine', ratePaise: 1 }];
    expect(findTests(list, 'SUGAR').map((t) => t.name)).toEqual(['Blood sugar (fasting)']);
    expect(findTests(list, ' ')).toHaveLength(2);
  });
});

describe('results and release', () => {
  const test = (name: string, result: string | null, flag: string | null = null): LabTest =>
    ({ name, sample: 'Blood', ratePaise: 100, result, flag, unit: null, range: null });
  const three = [test('Hb', '11.2', 'LOW'), test('Sugar', '92'), test('TSH', null)];
  it('sends only the tests changed, each as shown', () => {
    expect(changedResults(three, { Hb: { result: '11.2', flag: 'LOW' }, Sugar: { result: '92', flag: 'HIGH' }, TSH: { result: ' 2.1 ', flag: '' } }))
      .toEqual([{ name: 'Sugar', result: '92', flag: 'HIGH' }, { name: 'TSH', result: '2.1', flag: '' }]);
  });
  it('releases only with every result saved and nothing unsaved', () => {
    expect(canRelease(three, {})).toBe(false);
    expect(canRelease(three, { TSH: { result: '2.1', flag: '' } })).toBe(false);
    const saved = [...three.slice(0, 2), test('TSH', '2.1')];
    expect(canRelease(saved, {})).toBe(true);
    expect(canRelease(saved, { Hb: { result: '11.5', flag: 'LOW' } })).toBe(false);
    expect(canRelease([], {})).toBe(false);
  });
  it('names slips after the number, slashes made "-"', () => {
    expect(slipFileName('LAB/2026-27/0007')).toBe('LAB-2026-27-0007.pdf');
  });
});
