import { describe, expect, it } from 'vitest';
import {
  APP_ORDER_REF, bookingBody, bookingProblem, bookingStartTime, bookingTiming, canStartQueueOrder, compareNatural,
  deliveryAppName, guestFlagText, isLate, riseWatcher, sortAreas, sortTables, tableLabel, type BookingForm, type QueueForm,
} from './floorRules';

describe('the order of tables', () => {
  it.each([
    ['T2', 'T10', -1],
    ['t2', 'T2', 0],
    ['T02', 'T2', 0],
    ['T9', 'T09a', -1],
    ['Garden 1', 'Garden', 1],
    ['A10', 'B1', -1],
    ['10', '9', 1],
    ['Table 2b', 'Table 2a', 1],
  ])('%s against %s is %i', (a, b, want) => {
    expect(Math.sign(compareNatural(a, b))).toBe(want);
  });

  it('areas by their order then name; tables by area, own order, name, with tables of no or an unknown area last', () => {
    const areas = [{ id: 'r', name: 'Roof', sortOrder: 2 }, { id: 'h', name: 'Hall', sortOrder: 1 }, { id: 'g', name: 'Garden', sortOrder: 1 }];
    expect(sortAreas(areas).map((a) => a.id)).toEqual(['g', 'h', 'r']);
    const tables = [
      { id: '1', name: 'T10', areaId: 'h', sortOrder: 0 }, { id: '2', name: 'T2', areaId: 'h', sortOrder: 0 },
      { id: '3', name: 'R1', areaId: 'r', sortOrder: 0 }, { id: '4', name: 'X1', areaId: null, sortOrder: 0 },
      { id: '5', name: 'G9', areaId: 'g', sortOrder: 1 }, { id: '6', name: 'G10', areaId: 'g', sortOrder: 0 },
      { id: '7', name: 'Old', areaId: 'gone', sortOrder: -5 },
    ];
    expect(sortTables(tables, areas).map((t) => t.name)).toEqual(['G10', 'G9', 'T2', 'T10', 'R1', 'Old', 'X1']);
    expect(tableLabel(tables[0], areas)).toBe('T10 · Hall');
    expect(tableLabel(tables[3], areas)).toBe('X1');
  });
});

describe('guests and apps', () => {
  it.each([
    [{ foodPref: 'jain' }, 'JAIN'],
    [{ foodPref: 'veg', allergy: 'peanuts,  cashew\nmilk' }, 'ALLERGY: peanuts cashew milk'],
    [{ foodPref: 'jain', allergy: 'onion' }, 'JAIN, ALLERGY: onion'],
    [{ allergy: 'x'.repeat(100) }, `ALLERGY: ${'x'.repeat(71)}`],
    [{}, ''],
  ])('guest flag of %j', (tradeFields, want) => {
    expect(guestFlagText({ tradeFields })).toBe(want);
  });

  it('names an app by its own name, else its usual one, else its code; checks app order numbers', () => {
    const apps = [{ platform: 'SWIGGY', displayName: 'Swiggy Bandra' }, { platform: 'ZOMATO', displayName: '' }];
    expect(['SWIGGY', 'ZOMATO', 'OTHERAPP', 'ONDC'].map((p) => deliveryAppName(p, apps))).toEqual(['Swiggy Bandra', 'Zomato', 'Other app', 'ONDC']);
    expect(['ZX-1029', '#44/a_b', 'A'.repeat(40)].every((r) => APP_ORDER_REF.test(r))).toBe(true);
    expect(['', 'A'.repeat(41), 'ऑर्डर', '12;3'].some((r) => APP_ORDER_REF.test(r))).toBe(false);
  });
});

describe('the floor at a moment', () => {
  it.each([
    [0, 0, false], [0, 500, false], [60, 59, false], [60, 60, true], [15, 90, true],
  ])('wait alert %i, open %i min: late %s', (alert, minutes, want) => {
    expect(isLate(minutes, alert)).toBe(want);
  });

  // A booking at 20:00 India time on 10 May 2026 (14:30 UTC).
  const AT = '2026-05-10T20:00:00+05:30';
  const ist = (hhmm: string) => Date.parse(`2026-05-10T${hhmm}:00+05:30`);
  it.each([
    ['18:29', null], ['18:30', 'held'], ['20:00', 'held'], ['20:30', 'held'], ['20:31', 'late'],
  ])('a booking at 20:00 at %s is %s', (time, want) => {
    expect(bookingTiming(AT, ist(time))).toBe(want);
  });

  it('a rise above the last count sounds once; the first count, a fall and a steady count do not', () => {
    const rose = riseWatcher();
    expect([2, 2, 3, 5, 1, 2, 2].map(rose)).toEqual([false, false, true, true, false, true, false]);
  });
});

describe('the floor forms', () => {
  const form = (over: Partial<QueueForm>): QueueForm => ({ kind: 'DELIVERY', name: '', phone: '', address: '', person: '', source: 'STAFF', appRef: '', ...over });
  it.each([
    ['our own delivery without an address', form({ phone: '9876543210' }), false],
    ['our own delivery without a phone', form({ address: 'MG Road' }), false],
    ['our own delivery with both', form({ phone: '9876543210', address: 'MG Road' }), true],
    ['an app delivery with neither', form({ source: 'SWIGGY' }), true],
    ['an app delivery with a bad order number', form({ source: 'ZOMATO', appRef: 'no;way' }), false],
    ['a takeaway with nothing', form({ kind: 'TAKEAWAY' }), true],
  ])('%s: %s', (_what, f, want) => {
    expect(canStartQueueOrder(f)).toBe(want);
  });

  const booking = (over: Partial<BookingForm>): BookingForm => ({ guestName: 'Meera', phone: '', partySize: '2', when: '2026-05-10T20:00', tableId: '', note: '', ...over });
  it.each([
    [{ guestName: '  ' }, "Type the guest's name"],
    [{ partySize: '0' }, 'How many people?'],
    [{ partySize: '1000' }, 'How many people?'],
    [{ partySize: 'two' }, 'How many people?'],
    [{ when: '' }, 'Pick the date and time'],
    [{ guestName: '', partySize: '0', when: '' }, "Type the guest's name"],
    [{}, null],
  ])('booking %j: %s', (over, want) => {
    expect(bookingProblem(booking(over))).toBe(want);
  });

  it('sends the picked India time with its offset, blanks as null; starts two hours ahead in India time', () => {
    expect(bookingBody(booking({ phone: ' ', note: 'Birthday', tableId: 't1', partySize: '04' }))).toEqual({
      guestName: 'Meera', phone: null, partySize: 4, reservedFor: '2026-05-10T20:00:00+05:30', tableId: 't1', note: 'Birthday',
    });
    expect(bookingStartTime(Date.parse('2026-05-10T23:10:30+05:30'))).toBe('2026-05-11T01:10');
  });
});
