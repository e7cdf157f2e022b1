import { describe, expect, it } from 'vitest';
import { poweredByLine } from '../../messaging/shareTexts';
import {
  canLookUp, dueOnText, followUpRows, followUpText, garageShopName, garageTabOf, lineText, markBody, regNoTyped, serviceReminderMessage,
  type ServiceDueRow,
} from './garageRules';

const row = (over: Partial<ServiceDueRow> = {}): ServiceDueRow => ({
  regNo: 'GJ01AB1234', customerName: 'Harpreet', customerPhone: '9825012345', dueOn: '2026-03-15', dueBy: 'date', kmEstimated: false,
  overdue: false, dueAtKm: null, lastKm: null, lastKmDay: null, kmLeft: null, invoiceId: 'inv1', invoiceNumber: 'INV-1', lastVisit: '2025-09-15', ...over,
});

describe('the route', () => {
  it.each([
    ['packages', undefined, 'packages'], [undefined, 'GJ01AB1234', 'history'], ['service', 'GJ01AB1234', 'service'],
    [undefined, '  ', 'service'], ['nonsense', undefined, 'service'], ['staff', undefined, 'staff'],
  ] as const)('tab %j with number %j opens %j', (tab, regNo, want) => expect(garageTabOf(tab, regNo)).toBe(want));
});

describe('the service reminder', () => {
  const footer = `\n${poweredByLine()}`;
  it.each([
    ['due by km with the km already done: no "Or at"',
      row({ dueBy: 'km', kmEstimated: true, overdue: true, dueAtKm: 42000, lastKm: 142300, kmLeft: -100300 }),
      'Namaste Harpreet, your vehicle GJ01AB1234 has done 1,42,300 km and is due for service at 42,000 km. Please book your service. Thank you — Singh Auto'],
    ['overdue by day, with a due km still ahead',
      row({ overdue: true, dueOn: '2026-03-01', dueAtKm: 120000, lastKm: 110000, kmLeft: 10000 }),
      'Namaste Harpreet, the service of your vehicle GJ01AB1234 was due on 2026-03-01. Or at 1,20,000 km, whichever comes first. Please book your service. Thank you — Singh Auto'],
    ['due on a day, no name',
      row({ customerName: ' ' }),
      'Namaste Customer, your vehicle GJ01AB1234 is due for service on 2026-03-15. Please book your service. Thank you — Singh Auto'],
    ['due by km, km left unknown',
      row({ dueBy: 'km', kmEstimated: true, dueAtKm: 5000, lastKm: null, kmLeft: null }),
      'Namaste Harpreet, your vehicle GJ01AB1234 is due for service on 2026-03-15. Or at 5,000 km, whichever comes first. Please book your service. Thank you — Singh Auto'],
  ])('%s', (_what, r, want) => expect(serviceReminderMessage(r, 'Singh Auto')).toBe(want + footer));
  it('names the shop by trade name, legal name or "our shop"', () => {
    expect(garageShopName({ tradeName: ' ', legalName: 'Singh Auto Pvt Ltd' })).toBe('Singh Auto Pvt Ltd');
    expect(garageShopName(null)).toBe('our shop');
  });
});

describe('follow-up', () => {
  const rows = [row({ regNo: 'A' }), row({ regNo: 'B', mark: { status: 'REMINDED', remindCount: 1 } }), row({ regNo: 'C', mark: { status: 'BOOKED', remindCount: 1, bookedOn: '2026-03-20' } })];
  it.each([['all', 'ABC'], ['none', 'A'], ['reminded', 'B'], ['booked', 'C']] as const)('filter %s keeps %s', (f, want) =>
    expect(followUpRows(rows, f).map((r) => r.regNo).join('')).toBe(want));
  it('says how far the follow-up is', () => {
    expect(followUpText(undefined)).toBe('Not reminded yet');
    expect(followUpText({ status: 'REMINDED', remindCount: 1 })).toBe('Reminded');
    expect(followUpText({ status: 'REMINDED', remindCount: 3 })).toBe('Reminded 3 times');
    expect(followUpText({ status: 'BOOKED', bookedOn: '2026-03-20' })).toBe('Booked in for 2026-03-20');
    expect(dueOnText(row({ dueBy: 'km', kmEstimated: true }))).toBe('About 2026-03-15');
    expect(dueOnText(row())).toBe('2026-03-15');
  });
  it('sends the odometer digits as km, never with a clear, and the day only with a booking', () => {
    const r = row();
    expect(markBody(r, 'REMINDED', '45,210 km')).toEqual({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'REMINDED', kmNow: 45210 });
    expect(markBody(r, 'CLEARED', '45210')).toEqual({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'CLEARED' });
    expect(markBody(r, 'BOOKED', '', '2026-03-20')).toEqual({ regNo: 'GJ01AB1234', invoiceId: 'inv1', status: 'BOOKED', bookedOn: '2026-03-20' });
    expect(markBody(r, 'REMINDED', '123456789')).not.toHaveProperty('kmNow');
  });
});

describe('the vehicle number box', () => {
  it.each([['GJ1', false], ['GJ 01', true], ['gj-0', false], ['ab12', true], ['', false]] as const)('%j can be shown: %j', (t, want) =>
    expect(canLookUp(t)).toBe(want));
  it('types in capitals, at most 20 characters', () => {
    expect(regNoTyped('gj01 ab 1234')).toBe('GJ01 AB 1234');
    expect(regNoTyped('x'.repeat(25))).toHaveLength(20);
  });
  it('writes a line as description × quantity and unit, without needless zeros', () => {
    expect(lineText({ description: 'Engine oil', quantity: '3.500', unit: 'LTR' })).toBe('Engine oil × 3.5 LTR');
    expect(lineText({ description: 'Labour', quantity: '1.000', unit: null })).toBe('Labour × 1');
  });
});
