import { describe, expect, it } from 'vitest';
import {
  asksBookAnyway, blankLine, bookingOfTag, cleanTag, customerMessages, defaultTimes, draftSaveable, estimatePeriods, inputOfMoment, momentOfInput, newDraft,
  offeredServices, overItems, periodsText, recoveryOf, rentalBody, repeatedLines, timesProblem, withDay, type LineDraft, type RentalDraft, type StockRow,
} from './rentalRules';

const line = (serviceItemId: string, quantity: string, vendorName = ''): LineDraft => ({ ...blankLine(), serviceItemId, quantity, vendorName });
const draft = (over: Partial<RentalDraft> = {}): RentalDraft => ({
  ...newDraft(Date.parse('2026-05-01T04:10:00Z')), contactId: 'ct_1', lines: [line('tent', '2')], ...over,
});

describe('the rent estimate', () => {
  it.each([
    ['DAY', '2026-05-01T10:00', '2026-05-02T13:00', '3', 1],
    ['DAY', '2026-05-01T10:00', '2026-05-02T13:00', '2', 2],
    ['DAY', '2026-05-01T10:00', '2026-05-03T10:00', '0', 2],
    ['DAY', '2026-05-01T10:00', '2026-05-03T10:01', '0', 3],
    ['DAY', '2026-05-01T10:00', '2026-05-02T13:00', '', 2],
    ['HOUR', '2026-05-01T10:00', '2026-05-01T11:01', '0', 2],
    ['HOUR', '2026-05-01T10:00', '2026-05-01T10:30', '0', 1],
    ['FLAT', '2026-05-01T10:00', '2026-05-09T10:00', '0', 1],
    ['DAY', '2026-05-02T10:00', '2026-05-01T10:00', '0', null],
    ['HOUR', '2026-05-01T10:00', '2026-05-01T10:00', '0', null],
    ['DAY', '2026-05-01', '2026-05-03T10:00', '0', null],
  ] as const)('%s from %s to %s with grace %s: %s', (basis, out, back, grace, want) => {
    expect(estimatePeriods(basis, out, back, grace)).toBe(want);
  });

  it('words the count by its basis', () => {
    expect([periodsText('DAY', 1), periodsText('DAY', 3), periodsText('HOUR', 1), periodsText('HOUR', 2), periodsText('FLAT', 1)])
      .toEqual(['1 day', '3 days', '1 hour', '2 hours', 'One booking']);
  });

  it('reads and writes India-time moments; a new booking goes out at the next whole hour for a day', () => {
    expect(momentOfInput('2026-05-01T10:00')).toBe('2026-05-01T10:00:00+05:30');
    expect(momentOfInput('2026-13-01T10:00')).toBeNull();
    expect(inputOfMoment('2026-05-01T04:30:00Z')).toBe('2026-05-01T10:00');
    expect(defaultTimes(Date.parse('2026-05-01T04:10:00Z'))).toEqual({ outAt: '2026-05-01T10:30', dueBackAt: '2026-05-02T10:30' });
    expect(withDay('2026-05-01T10:30', '2026-06-09')).toBe('2026-06-09T10:30');
    expect(timesProblem({ outAt: '2026-05-02T10:00', dueBackAt: '2026-05-01T10:00' })).toBe('The due-back time must be after it goes out');
  });
});

describe('overbooking and the lines', () => {
  const stock: StockRow[] = [{ serviceItemId: 'tent', name: 'Tent', ratePaise: 150000, ownedQty: '5', freeQty: '3' },
    { serviceItemId: 'chair', name: 'Chair', ratePaise: 1000, ownedQty: null, freeQty: null }];
  it.each([
    ['4 of 3 free', [line('tent', '4')], ['tent']],
    ['3 of 3 free', [line('tent', '3')], []],
    ['the same 4 from a vendor', [line('tent', '4', 'Patel Tent House')], []],
    ['2 and 1.5 on two lines, one from a vendor', [line('tent', '2'), line('tent', '1.5', 'Patel')], []],
    ['an item not counted', [line('chair', '400')], []],
  ])('%s', (_what, lines, want) => {
    expect([...overItems(lines, stock)]).toEqual(want);
  });

  it('allows one item twice only from different vendors', () => {
    expect([...repeatedLines([line('tent', '1'), line('tent', '1', 'Patel ')])]).toEqual([]);
    expect([...repeatedLines([line('tent', '1', 'Patel'), line('tent', '1', ' patel')])]).toEqual([1]);
    expect([...repeatedLines([line('tent', '1'), line('tent', '2')])]).toEqual([1]);
    expect(draftSaveable(draft({ lines: [line('tent', '1'), line('tent', '2')] }))).toBe(false);
  });

  it('offers the counted items, else every service not named as a charge', () => {
    const services = [{ id: 'tent', name: 'Tent' }, { id: 'chair', name: 'Chair' }, { id: 'fee', name: 'Late fee' }];
    expect(offeredServices(services, stock.slice(0, 1), [], false).map((s) => s.id)).toEqual(['tent']);
    expect(offeredServices(services, stock.slice(0, 1), ['chair'], false).map((s) => s.id)).toEqual(['tent', 'chair']);
    expect(offeredServices(services, [], [], false).map((s) => s.id)).toEqual(['tent', 'chair']);
    expect(offeredServices(services, [], [], true)).toHaveLength(3);
  });
});

describe('saving a booking', () => {
  it.each([
    ['a whole booking', {}, true],
    ['no customer', { contactId: null }, false],
    ['back before out', { dueBackAt: '2026-04-30T10:00' }, false],
    ['grace 24', { graceHours: '24' }, false],
    ['no item', { lines: [blankLine()] }, false],
    ['a quantity of 0', { lines: [line('tent', '0')] }, false],
    ['a vendor cost without a vendor', { lines: [{ ...line('tent', '1'), vendorCost: '100' }] }, false],
    ['a charge without a service', { charges: [{ serviceItemId: '', quantity: '1', amount: '', description: '' }] }, false],
    ['an instalment of 0', { plan: [{ dueOn: '2026-05-01', amount: '0' }] }, false],
    ['an ID kind with 3 characters', { idProofType: 'AADHAAR', idProofLast4: '123' }, false],
    ['an ID kind with 4', { idProofType: 'AADHAAR', idProofLast4: '12ab' }, true],
  ] as const)('%s: %s', (_what, over, want) => {
    expect(draftSaveable(draft(over as Partial<RentalDraft>))).toBe(want);
  });

  it('sends the typed moments with +05:30, trims, upper-cases the ID and books anyway only when asked', () => {
    const body = rentalBody(draft({
      outAt: '2026-05-01T10:00', dueBackAt: '2026-05-03T10:00', graceHours: '2', siteAddress: '  Town hall ', idProofType: 'PAN', idProofLast4: '12ab',
      lines: [{ ...line('tent', ' 2 '), vendorName: ' Patel ', vendorCost: '250.5', description: 'white' }],
      charges: [{ serviceItemId: 'loading', quantity: '1', amount: '300', description: '' }],
    }), true);
    expect(body).toEqual({
      contactId: 'ct_1', rateBasis: 'DAY', graceHours: 2, outAt: '2026-05-01T10:00:00+05:30', dueBackAt: '2026-05-03T10:00:00+05:30',
      lines: [{ serviceItemId: 'tent', quantity: '2', description: 'white', vendorName: 'Patel', vendorCostPaise: 25050 }],
      idProofType: 'PAN', idProofLast4: '12AB', siteAddress: 'Town hall', chargeLines: [{ serviceItemId: 'loading', quantity: '1', unitPricePaise: 30000 }],
      allowOverbook: true,
    });
    expect(rentalBody(draft(), false)).not.toHaveProperty('allowOverbook');
    expect(asksBookAnyway('Only 1 of Tent are free on these dates. Book anyway to go ahead.')).toBe(true);
    expect(asksBookAnyway('Could not save')).toBe(false);
  });
});

describe('the tag and the money', () => {
  it('finds the one booking whose number is the tag, typed in any case with spaces and hyphens', () => {
    const rows = [{ number: 'RNT/2627/12' }, { number: 'RNT/2627/1' }];
    expect(bookingOfTag(rows, cleanTag(' rnt/26-27/ 12\u0007'))).toBe(rows[0]);
    expect(bookingOfTag(rows, 'RNT/2627/9')).toBeNull();
    expect(bookingOfTag([...rows, { number: 'rnt/26-27/12' }], 'RNT/2627/12')).toBeNull();
  });

  it('keeps the damage recovery within the deposit held', () => {
    expect([recoveryOf('', 200000), recoveryOf('2000', 200000), recoveryOf('2500', 200000), recoveryOf('12.345', 200000)])
      .toEqual([0, 200000, null, null]);
  });
});

describe('telling the customer', () => {
  it('joins the confirmation by single spaces, with the deposit only when taken', () => {
    const r = { customerName: 'Mehta Caterers', number: 'RNT/2627/4', outAt: 'A', dueBackAt: 'B', depositPaise: 500000,
      lines: [{ serviceItemId: 't', name: 'Tent', quantity: '2', ratePaise: 1 }, { serviceItemId: 'c', name: '', quantity: '40', ratePaise: 1 }] };
    const m = customerMessages(r, '', (at) => `[${at}]`, (p) => `Rs ${p / 100}`);
    expect(m.confirmed).toBe('Namaste Mehta Caterers, your booking RNT/2627/4 is confirmed: Tent × 2, Item × 40. Goes out [A], due back [B]. '
      + 'Deposit received: Rs 5000. Thank you — our shop');
    expect(customerMessages({ ...r, customerName: '', depositPaise: 0 }, 'Ganesh Tent House', String, String).dueBack)
      .toBe('Namaste Customer, a reminder: the items of booking RNT/2627/4 are due back on B. Thank you — Ganesh Tent House');
  });
});
