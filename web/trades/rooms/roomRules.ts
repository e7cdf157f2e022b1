// The rooms desk's own rules: a room's tariff draft and its checks, the booking form's checks and
// the body it sends, a room's capacity, moving a day by whole days, and the message to the guest.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { isDayText, nightsBetween } from '../rules/days';
import { ID_PROOF_KINDS, type IdProofKind, type StayStatus } from '../rules/stays';

export type MealPlan = 'CP' | 'MAP' | 'AP';
export type StaySource = 'WALK_IN' | 'PHONE' | 'WEBSITE' | 'OTA' | 'AGENT' | 'COMPANY' | 'OTHER';
export type RatePlanKind = 'WEEKEND' | 'SEASON';

export interface RatePlan { label: string; kind: RatePlanKind; ratePaise: number; from?: string; to?: string }
export interface Room {
  id: string; number: string; roomType?: string | null; floor?: string | null; maxGuests?: number | null; beds?: number | null;
  isActive?: boolean; housekeeping?: 'CLEAN' | 'DIRTY'; serviceItemId?: string | null; tariffName?: string | null; tariffPaise?: number | null;
  includedGuests?: number | null; extraPersonPaise?: number | null; mealCpPaise?: number | null; mealMapPaise?: number | null;
  mealApPaise?: number | null; ratePlans?: RatePlan[] | null;
}

export const STAY_SOURCES: readonly { value: StaySource; word: string }[] = [
  { value: 'WALK_IN', word: markText('Walk-in') }, { value: 'PHONE', word: markText('Phone call') },
  { value: 'WEBSITE', word: markText('Own website') }, { value: 'OTA', word: markText('Booking site (OTA)') },
  { value: 'AGENT', word: markText('Travel agent') }, { value: 'COMPANY', word: markText('Company') }, { value: 'OTHER', word: markText('Other') },
];
export const ID_PROOF_WORDS: Readonly<Record<IdProofKind, string>> = {
  AADHAAR: markText('Aadhaar'), PASSPORT: markText('Passport'), DRIVING_LICENCE: markText('Driving licence'),
  VOTER_ID: markText('Voter ID'), PAN: markText('PAN card'), OTHER: markText('Other ID'),
};
export const MEAL_PLANS: readonly { value: MealPlan; word: string; field: 'mealCpPaise' | 'mealMapPaise' | 'mealApPaise' }[] = [
  { value: 'CP', word: markText('Breakfast (CP)'), field: 'mealCpPaise' },
  { value: 'MAP', word: markText('Breakfast + one meal (MAP)'), field: 'mealMapPaise' },
  { value: 'AP', word: markText('All meals (AP)'), field: 'mealApPaise' },
];
export const STATUS_PILLS: Readonly<Record<StayStatus, { word: string; tone: string }>> = {
  BOOKED: { word: markText('Booked'), tone: 'warning' }, CHECKED_IN: { word: markText('Checked in'), tone: 'warning' },
  CHECKED_OUT: { word: markText('Checked out'), tone: 'neutral' }, CANCELLED: { word: markText('Cancelled'), tone: 'neutral' },
  NO_SHOW: { word: markText('No-show'), tone: 'neutral' },
};
export const STATUS_ACTIONS: Readonly<Partial<Record<StayStatus, string>>> = {
  CHECKED_IN: markText('Check in'), CHECKED_OUT: markText('Check out'), CANCELLED: markText('Cancel booking'), NO_SHOW: markText('Mark no-show'),
};

export const sourceWord = (s: string | null | undefined) => translate(STAY_SOURCES.find((x) => x.value === s)?.word ?? markText('Walk-in'));
export const mealWord = (m: string | null | undefined) => { const p = MEAL_PLANS.find((x) => x.value === m); return p ? translate(p.word) : ''; };
export const nightsText = (n: number) => (n === 1 ? translateWith('{0} night', n) : translateWith('{0} nights', n));
export const bedsText = (n: number) => (n === 1 ? translateWith('{0} bed', n) : translateWith('{0} beds', n));

/** Guests a room can take: the larger of its guests and its beds. */
export function capacityOf(room: Pick<Room, 'maxGuests' | 'beds'> | null | undefined): number {
  return Math.max(room?.maxGuests ?? 0, room?.beds ?? 1, 1);
}

/** The day n calendar days after (before, when negative) a YYYY-MM-DD day, on the date alone. */
export function shiftDay(day: string, n: number): string {
  const [y, m, d] = day.split('-').map(Number);
  return new Date(Date.UTC(y, m - 1, d + n)).toISOString().slice(0, 10);
}

// ---- the tariff draft of a room ----

export interface RoomDraft {
  beds: string; includedGuests: string; extraPerson: string; mealCp: string; mealMap: string; mealAp: string;
  plans: { label: string; kind: RatePlanKind; rate: string; from: string; to: string }[];
}

/** Paise as typed rupees: two decimals, a trailing ".00" dropped. */
export function rupeesDraft(paise: number | null | undefined): string {
  if (paise === null || paise === undefined || !Number.isFinite(paise)) return '';
  const whole = Math.floor(paise / 100), frac = paise % 100;
  return frac === 0 ? String(whole) : `${whole}.${String(frac).padStart(2, '0')}`;
}

export function roomDraft(room: Partial<Room> | null | undefined): RoomDraft {
  return {
    beds: String(room?.beds ?? 1), includedGuests: String(room?.includedGuests ?? 2),
    extraPerson: rupeesDraft(room?.extraPersonPaise), mealCp: rupeesDraft(room?.mealCpPaise),
    mealMap: rupeesDraft(room?.mealMapPaise), mealAp: rupeesDraft(room?.mealApPaise),
    plans: (room?.ratePlans ?? []).map((p) => ({ label: p.label, kind: p.kind, rate: rupeesDraft(p.ratePaise), from: p.from ?? '', to: p.to ?? '' })),
  };
}

const RUPEES = /^(\d{1,9})(?:\.(\d{1,2}))?$/;
/** A typed rupee amount in paise; null when it is not one. */
export function rupeesToPaise(text: string): number | null {
  const m = RUPEES.exec(text.trim());
  return m ? Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0')) : null;
}

export type DraftBody = Pick<Room, 'beds' | 'includedGuests' | 'extraPersonPaise' | 'mealCpPaise' | 'mealMapPaise' | 'mealApPaise' | 'ratePlans'>;

/** The tariff part of a room's body, or the first problem of the draft. */
export function checkRoomDraft(d: RoomDraft): { problem: string } | { body: DraftBody } {
  const count = (t: string, digits: number, hi: number) => (new RegExp(`^\\d{1,${digits}}$`).test(t.trim()) && Number(t) >= 1 && Number(t) <= hi ? Number(t) : null);
  const beds = count(d.beds, 3, 100);
  if (beds === null) return { problem: translate('Beds must be a number from 1 to 100') };
  const included = count(d.includedGuests, 2, 50);
  if (included === null) return { problem: translate('Guests the price includes must be a number from 1 to 50') };
  const prices: (number | null)[] = [];
  for (const t of [d.extraPerson, d.mealCp, d.mealMap, d.mealAp]) {
    if (t.trim() === '') { prices.push(null); continue; }
    const p = rupeesToPaise(t);
    if (p === null) return { problem: translate('A price is not a valid amount') };
    prices.push(p);
  }
  const plans: RatePlan[] = [];
  for (const p of d.plans) {
    if (!p.label.trim()) return { problem: translate('Give each rate plan a name') };
    const rate = rupeesToPaise(p.rate);
    if (rate === null) return { problem: translate('A price is not a valid amount') };
    if (p.kind === 'SEASON') {
      if (!isDayText(p.from) || !isDayText(p.to)) return { problem: translate('Give each season a first and a last night') };
      if (p.to < p.from) return { problem: translate('A season cannot end before it starts') };
      plans.push({ label: p.label.trim(), kind: p.kind, ratePaise: rate, from: p.from, to: p.to });
    } else plans.push({ label: p.label.trim(), kind: p.kind, ratePaise: rate });
  }
  return { body: { beds, includedGuests: included, extraPersonPaise: prices[0], mealCpPaise: prices[1], mealMapPaise: prices[2], mealApPaise: prices[3],
    ratePlans: plans.length ? plans : null } };
}

/** A room service: its SAC code, without spaces, begins 9963. */
export function isRoomTariff(service: { sacCode?: unknown } | null | undefined): boolean {
  return typeof service?.sacCode === 'string' && service.sacCode.replace(/\s/g, '').startsWith('9963');
}

// ---- the booking form ----

export interface StayDraft {
  contactId: string | null; roomId: string; checkInOn: string; checkOutOn: string; guests: string; beds: string;
  mealPlan: MealPlan | ''; source: StaySource; sourceName: string; sourceRef: string;
  idProofType: IdProofKind | ''; idProofLast4: string; notes: string; billToContactId: string | null;
}

export function newStayDraft(today: string, roomId = '', start?: { guest?: { id?: string }; outDay?: string; guests?: number } | null): StayDraft {
  const out = start?.outDay && isDayText(start.outDay) && start.outDay >= today ? start.outDay : shiftDay(today, 1);
  return {
    contactId: start?.guest?.id ?? null, roomId, checkInOn: today, checkOutOn: out,
    guests: start?.guests && start.guests >= 1 && start.guests <= 50 ? String(start.guests) : '1', beds: '1', mealPlan: '',
    source: 'WALK_IN', sourceName: '', sourceRef: '', idProofType: '', idProofLast4: '', notes: '', billToContactId: null,
  };
}

export const guestsValid = (t: string) => /^\d{1,2}$/.test(t) && Number(t) >= 1 && Number(t) <= 50;
export const bedsValid = (t: string, roomBeds: number) => /^\d{1,3}$/.test(t) && Number(t) >= 1 && Number(t) <= roomBeds;
/** Keeps letters and digits only, at most 4, upper-cased. */
export const last4Of = (t: string) => t.replace(/[^A-Za-z0-9]/g, '').slice(0, 4).toUpperCase();
const needsName = (s: StaySource) => s === 'OTA' || s === 'AGENT';

export function staySaveable(d: StayDraft, room: Room | null | undefined): boolean {
  if (!d.contactId || !d.roomId || !room) return false;
  if (nightsBetween(d.checkInOn, d.checkOutOn) === null || !guestsValid(d.guests)) return false;
  const idOk = d.idProofType === '' ? d.idProofLast4 === '' : /^[A-Z0-9]{4}$/.test(d.idProofLast4);
  if (!idOk) return false;
  const roomBeds = room.beds ?? 1;
  if (roomBeds > 1 && !bedsValid(d.beds, roomBeds)) return false;
  return !needsName(d.source) || d.sourceName.trim() !== '';
}

/** The body of a booking save. */
export function stayPayload(d: StayDraft, room: Room, opts: { extraLines?: unknown[] | null; confirmWarnings?: boolean } = {}): Record<string, unknown> {
  const body: Record<string, unknown> = {
    source: d.source, sourceName: needsName(d.source) ? d.sourceName.trim() : '', sourceRef: needsName(d.source) ? d.sourceRef.trim() : '',
    groupId: null, billToContactId: d.billToContactId, contactId: d.contactId, roomId: d.roomId, guests: Number(d.guests),
    checkInOn: d.checkInOn, checkOutOn: d.checkOutOn, beds: (room.beds ?? 1) > 1 ? Number(d.beds) : 1, mealPlan: d.mealPlan || null,
  };
  if (d.idProofType) { body.idProofType = d.idProofType; body.idProofLast4 = d.idProofLast4.toUpperCase(); }
  if (d.notes.trim()) body.notes = d.notes;
  if (opts.extraLines && opts.extraLines.length) body.extraLines = opts.extraLines;
  if (opts.confirmWarnings) body.confirmWarnings = true;
  return body;
}

export { ID_PROOF_KINDS };

// ---- telling the guest ----

export function bookingMessage(p: {
  guest: string | null | undefined; shop: string | null | undefined; room: string | null | undefined; inDay: string; outDay: string;
  nights: number; number: string; advancePaise: number; dateText: (day: string) => string;
}): string {
  const shop = p.shop?.trim() || translate('our lodge');
  const parts = [translateWith('Namaste {0}, your room is booked at {1}: room {2}, {3} to {4} ({5}). Booking no. {6}.',
    p.guest?.trim() || translate('Guest'), shop, p.room || '—', p.dateText(p.inDay), p.dateText(p.outDay), nightsText(p.nights), p.number)];
  if (p.advancePaise > 0) parts.push(translateWith('Advance received: {0}.', formatMoney(p.advancePaise)));
  parts.push(translateWith('Thank you — {0}', shop));
  return parts.join(' ');
}
