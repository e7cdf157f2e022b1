import { describe, expect, it } from 'vitest';
import {
  bookingMessage, capacityOf, checkRoomDraft, isRoomTariff, last4Of, newStayDraft, roomDraft, rupeesDraft, shiftDay, staySaveable, stayPayload,
  type Room, type StayDraft,
} from './roomRules';

const room: Room = { id: 'r1', number: '101', beds: 1, maxGuests: 2 };
const dorm: Room = { id: 'd1', number: 'D1', beds: 6, maxGuests: 2 };
const draft = (patch: Partial<StayDraft> = {}): StayDraft => ({ ...newStayDraft('2026-12-10', 'r1'), contactId: 'c1', ...patch });

describe('tariff draft', () => {
  it('shows paise as rupees with two decimals, dropping only ".00"', () => {
    expect([rupeesDraft(150000), rupeesDraft(150050), rupeesDraft(150005), rupeesDraft(null)]).toEqual(['1500', '1500.50', '1500.05', '']);
    const d = roomDraft({ beds: 4, extraPersonPaise: 50000 });
    expect([d.beds, d.includedGuests, d.extraPerson, d.mealCp]).toEqual(['4', '2', '500', '']);
  });
  it.each([
    [{ beds: '0' }, 'Beds must be a number from 1 to 100'],
    [{ beds: '101' }, 'Beds must be a number from 1 to 100'],
    [{ beds: '1.5' }, 'Beds must be a number from 1 to 100'],
    [{ includedGuests: '51' }, 'Guests the price includes must be a number from 1 to 50'],
    [{ mealCp: '12.345' }, 'A price is not a valid amount'],
    [{ plans: [{ label: 'Weekend', kind: 'WEEKEND', rate: '', from: '', to: '' }] }, 'A price is not a valid amount'],
    [{ plans: [{ label: ' ', kind: 'SEASON', rate: '100', from: '', to: '' }] }, 'Give each rate plan a name'],
    [{ plans: [{ label: 'Diwali', kind: 'SEASON', rate: '100', from: '2026-12-20', to: '' }] }, 'Give each season a first and a last night'],
    [{ plans: [{ label: 'Diwali', kind: 'SEASON', rate: '100', from: '2026-12-31', to: '2026-12-20' }] }, 'A season cannot end before it starts'],
  ] as const)('refuses %o', (patch, problem) => {
    expect(checkRoomDraft({ ...roomDraft(null), ...patch } as never)).toEqual({ problem });
  });
  it('builds the body: a dormitory keeps its included guests, no plan sends null, a season keeps its nights', () => {
    const none = checkRoomDraft({ ...roomDraft(null), beds: '8' });
    expect(none).toEqual({ body: { beds: 8, includedGuests: 2, extraPersonPaise: null, mealCpPaise: null, mealMapPaise: null, mealApPaise: null, ratePlans: null } });
    const plans = checkRoomDraft({ ...roomDraft(null), mealAp: '450.5', plans: [
      { label: ' Weekend ', kind: 'WEEKEND', rate: '2500', from: 'x', to: 'y' },
      { label: 'Diwali', kind: 'SEASON', rate: '4000', from: '2026-11-01', to: '2026-11-05' }] });
    expect(plans).toMatchObject({ body: { mealApPaise: 45050, ratePlans: [
      { label: 'Weekend', kind: 'WEEKEND', ratePaise: 250000 }, { label: 'Diwali', kind: 'SEASON', ratePaise: 400000, from: '2026-11-01', to: '2026-11-05' }] } });
    expect((plans as { body: { ratePlans: object[] } }).body.ratePlans[0]).not.toHaveProperty('from');
  });
  it('takes only room services as tariffs', () => {
    expect([isRoomTariff({ sacCode: '996311' }), isRoomTariff({ sacCode: '9963 11' }), isRoomTariff({ sacCode: '998311' }), isRoomTariff({})]).toEqual([true, true, false, false]);
  });
});

describe('booking form', () => {
  it('starts today to tomorrow with one guest, or from the prefill', () => {
    expect(newStayDraft('2026-12-31')).toMatchObject({ checkInOn: '2026-12-31', checkOutOn: '2027-01-01', guests: '1', source: 'WALK_IN' });
    expect(newStayDraft('2026-12-10', '', { guest: { id: 'g' }, outDay: '2026-12-14', guests: 3 })).toMatchObject({ contactId: 'g', checkOutOn: '2026-12-14', guests: '3' });
  });
  it('counts a dormitory at its beds and moves days on the date alone', () => {
    expect([capacityOf(room), capacityOf(dorm), capacityOf(null)]).toEqual([2, 6, 1]);
    expect([shiftDay('2026-01-31', 1), shiftDay('2026-03-01', -1), shiftDay(shiftDay('2024-02-28', 1), -1)]).toEqual(['2026-02-01', '2026-02-28', '2024-02-28']);
  });
  it.each([
    ['a ready booking', {}, room, true],
    ['check-out on the check-in day', { checkOutOn: '2026-12-10' }, room, true],
    ['check-out before check-in', { checkOutOn: '2026-12-09' }, room, false],
    ['no guest', { contactId: null }, room, false],
    ['51 guests', { guests: '51' }, room, false],
    ['an ID kind without 4 characters', { idProofType: 'AADHAAR', idProofLast4: '12' }, room, false],
    ['4 characters without a kind', { idProofLast4: '1234' }, room, false],
    ['an agent without a name', { source: 'AGENT' }, room, false],
    ['7 beds of a 6-bed dormitory', { beds: '7' }, dorm, false],
    ['6 beds of a 6-bed dormitory', { beds: '6' }, dorm, true],
  ] as const)('%s: saveable is %s', (_what, patch, r, ok) => {
    expect(staySaveable(draft(patch as Partial<StayDraft>), r)).toBe(ok);
  });
  it('sends what the form says: names only for an agent or site, the ID upper-cased, beds 1 for a room', () => {
    const body = stayPayload(draft({ source: 'OTA', sourceName: ' Goibibo ', sourceRef: ' X1 ', idProofType: 'PAN', idProofLast4: 'ab1c', beds: '3', guests: '2' }), room);
    expect(body).toMatchObject({ source: 'OTA', sourceName: 'Goibibo', sourceRef: 'X1', idProofType: 'PAN', idProofLast4: 'AB1C', beds: 1, guests: 2, mealPlan: null, groupId: null });
    expect(body).not.toHaveProperty('notes');
    expect(body).not.toHaveProperty('confirmWarnings');
    const walkIn = stayPayload(draft({ sourceName: 'stale', notes: 'Late arrival' }), dorm, { confirmWarnings: true, extraLines: [] });
    expect(walkIn).toMatchObject({ sourceName: '', notes: 'Late arrival', confirmWarnings: true, beds: 1 });
    expect(walkIn).not.toHaveProperty('idProofType');
    expect(walkIn).not.toHaveProperty('extraLines');
    expect(last4Of('ab-12 3x')).toBe('AB12');
  });
});

describe('message to the guest', () => {
  it('names the guest, the shop, the room, the nights and the advance', () => {
    const text = bookingMessage({ guest: ' ', shop: '', room: '101', inDay: '2026-12-10', outDay: '2026-12-13', nights: 3, number: 'ST-0001',
      advancePaise: 100000, dateText: (d) => d });
    expect(text).toBe('Namaste Guest, your room is booked at our lodge: room 101, 2026-12-10 to 2026-12-13 (3 nights). Booking no. ST-0001. Advance received: ₹1,000.00. Thank you — our lodge');
  });
});
