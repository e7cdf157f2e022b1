import { describe, expect, it } from 'vitest';
import {
  isChargeName, nextRentalStatuses, nextStayStatuses, rentalCancelProblem, rentalPeriods, returnQtyProblem,
  stayCancelProblem, stayWarnings, thousandthsText, toThousandths, type StayStatus,
} from './stays';

describe('room stays', () => {
  it.each([
    ['BOOKED', false, ['CHECKED_IN', 'NO_SHOW', 'CANCELLED']],
    ['BOOKED', true, ['CHECKED_IN']],
    ['CHECKED_IN', false, ['CHECKED_OUT']],
    ['CHECKED_OUT', false, []],
    ['NO_SHOW', false, []],
    ['CANCELLED', false, []],
  ] as const)('%s (bill %s) moves to %j', (status, bill, want) => {
    expect(nextStayStatuses(status, bill)).toEqual(want);
  });

  it.each([
    ['BOOKED', true, 'flood', 'This stay has a bill. Cancel the bill first'],
    ['BOOKED', false, '   ', 'Say why the booking is cancelled'],
    ['BOOKED', false, 'Guest fell ill', null],
    ['CHECKED_IN', false, 'x', 'The guest is in the room: check them out instead'],
    ['CHECKED_OUT', false, 'x', 'This guest has already checked out'],
    ['NO_SHOW', false, 'x', 'This booking was marked no-show'],
    ['CANCELLED', false, 'x', 'This booking is cancelled'],
  ] as const)('cancelling a %s stay (bill %s, reason %j)', (status, hasBill, reason, want) => {
    expect(stayCancelProblem(status, 'CANCELLED', { hasBill, reason })).toBe(want);
  });

  const base = { checkInOn: '2026-03-10', today: '2026-03-10', status: 'BOOKED' as StayStatus };
  it.each([
    ['nothing to warn of', {}, []],
    ['more guests than the room takes', { maxGuests: 2, guests: 3 }, [{ code: 'OVER_CAPACITY' }]],
    ['a room without a most-guests figure', { maxGuests: 0, guests: 9 }, []],
    ['a new stay booked in the past, not yet arrived', { isNew: true, checkInOn: '2026-03-07' }, [{ code: 'BOOKED_IN_PAST', days: 3 }, { code: 'NOT_ARRIVED', days: 3 }]],
    ['checking in without an ID proof', { atCheckIn: true }, [{ code: 'NO_ID_PROOF' }]],
    ['in the room with an ID proof', { status: 'CHECKED_IN', idProofType: 'AADHAAR' }, []],
    ['in the room, past check-in, no proof', { status: 'CHECKED_IN', checkInOn: '2026-03-01' }, [{ code: 'NO_ID_PROOF' }]],
    ['all four, in order', { maxGuests: 1, guests: 2, isNew: true, atCheckIn: true, checkInOn: '2026-03-09' },
      [{ code: 'OVER_CAPACITY' }, { code: 'BOOKED_IN_PAST', days: 1 }, { code: 'NO_ID_PROOF' }, { code: 'NOT_ARRIVED', days: 1 }]],
    ['a check-in day still ahead', { isNew: true, checkInOn: '2026-03-12' }, []],
  ] as const)('%s', (_name, over, want) => {
    expect(stayWarnings({ ...base, ...over })).toEqual(want);
  });
});

describe('rental bookings', () => {
  it('moves and refuses cancelling as the booking stands', () => {
    expect(nextRentalStatuses('BOOKED', false)).toEqual(['OUT', 'CANCELLED']);
    expect(nextRentalStatuses('BOOKED', true)).toEqual(['OUT']);
    expect(nextRentalStatuses('OUT', false)).toEqual(['RETURNED']);
    expect(nextRentalStatuses('RETURNED', false)).toEqual([]);
    expect([
      rentalCancelProblem('BOOKED', null, { hasBill: true, reason: 'x' }),
      rentalCancelProblem('BOOKED', null, { hasBill: false }),
      rentalCancelProblem('BOOKED', null, { hasBill: false, reason: 'rain' }),
      rentalCancelProblem('OUT', null, { hasBill: false }),
      rentalCancelProblem('RETURNED', null, { hasBill: false }),
      rentalCancelProblem('CANCELLED', null, { hasBill: false }),
    ]).toEqual([
      'This booking has a bill. Cancel the bill first', 'Say why the booking is cancelled', null,
      'The goods are out: record the return instead', 'This booking is already returned', 'This booking is cancelled',
    ]);
  });

  const from = '2026-03-01T10:00:00+05:30';
  it.each([
    ['DAY', '2026-03-03T12:30:00+05:30', 3, 2],
    ['DAY', '2026-03-03T12:30:00+05:30', 2, 3],
    ['DAY', '2026-03-03T12:30:00+05:30', 0, 3],
    ['DAY', '2026-03-03T12:30:00+05:30', 2.9, 3], // only whole grace hours count
    ['DAY', '2026-03-03T12:30:00+05:30', 99, 2], // grace is at most 23 hours
    ['DAY', '2026-03-03T10:00:00+05:30', 0, 2],
    ['DAY', from, 0, 1],
    ['HOUR', '2026-03-01T11:01:00+05:30', 0, 2],
    ['HOUR', from, 0, 1],
    ['HOUR', '2028-03-01T10:00:00+05:30', 0, 9999],
    ['FLAT', 'never', 0, 1],
    ['DAY', '2026-02-28T10:00:00+05:30', 0, null],
    ['HOUR', 'not a time', 0, null],
  ] as const)('%s to %s with %s grace hours: %s', (basis, to, grace, want) => {
    expect(rentalPeriods(basis, from, to, grace)).toBe(want);
  });

  it('reads quantities as thousandths and checks a return adds up', () => {
    expect(['12', '12.5', '0.001', '99999.999', '123456', '1.2345', '-1', '', ' 7 '].map(toThousandths))
      .toEqual([12000, 12500, 1, 99999999, null, null, null, null, 7000]);
    expect([12000, 12500, 1, 0, -250].map(thousandthsText)).toEqual(['12', '12.5', '0.001', '0', '-0.25']);
    expect(returnQtyProblem('10', '7', '2', '1.5')).toBe('Back + damaged + missing must be 10');
    expect(returnQtyProblem('10.5', '7', '2', '1.5')).toBeNull();
    expect(returnQtyProblem('10', '7', 'two', '1')).toBe('Type the quantities as numbers');
    expect(returnQtyProblem('10', '10', '', '0')).toBe('Type the quantities as numbers');
  });

  it.each([
    ['Late fee', true], ['Latefee per day', true], ['DAMAGE charge', true], ['Loading', true], ['Transport', true],
    ['Labour', true], ['labor', true], ['Penalty', true],
    ['Tent', false], ['Damaged-goods bin', false], ['Transporter chairs', false], ['Collaboration', false],
  ])('%s is a charge: %s', (name, want) => {
    expect(isChargeName(name)).toBe(want);
  });
});
