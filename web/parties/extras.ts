// A party's extra details (other names, tags, contact persons, MSME registration, custom fields):
// the form state, its check, and what a new party or an edit sends.
import { markText } from '../i18n/translate';
import { cleanCustomFields } from '../items/product';

export interface ContactPerson {
  name: string;
  phone: string;
  role: string;
}

export interface PartyExtrasForm {
  aliases: string;
  tags: string;
  persons: ContactPerson[];
  msmeType: string;
  udyamNumber: string;
  customFields: Record<string, string>;
}

export const MSME_TYPES: ReadonlyArray<readonly [string, string]> = [
  ['', markText('Not MSME / not known')], ['MICRO', markText('Micro')], ['SMALL', markText('Small')], ['MEDIUM', markText('Medium')],
];
export const MAX_ALIASES = 300;
export const MAX_UDYAM = 19;
export const MAX_PERSONS = 10;
const MAX_TAG = 40;
const MAX_TAGS = 20;

const text = (v: unknown) => (typeof v === 'string' ? v : '');

export function partyExtrasForm(row: Record<string, unknown> | null | undefined): PartyExtrasForm {
  const r = row ?? {};
  const tags = Array.isArray(r.tags) ? r.tags.filter((t): t is string => typeof t === 'string').join(', ') : text(r.tags);
  const persons = Array.isArray(r.contactPersons)
    ? r.contactPersons.filter((p): p is Record<string, unknown> => !!p && typeof p === 'object')
      .map((p) => ({ name: text(p.name), phone: text(p.phone), role: text(p.role) }))
    : [];
  const custom: Record<string, string> = {};
  if (r.customFields && typeof r.customFields === 'object') {
    for (const [k, v] of Object.entries(r.customFields as Record<string, unknown>)) if (typeof v === 'string' || typeof v === 'number') custom[k] = String(v);
  }
  return { aliases: text(r.aliases), tags, persons, msmeType: text(r.msmeType), udyamNumber: text(r.udyamNumber), customFields: custom };
}

export const EMPTY_EXTRAS: PartyExtrasForm = Object.freeze({ aliases: '', tags: '', persons: [], msmeType: '', udyamNumber: '', customFields: {} }) as PartyExtrasForm;

const UDYAM = /^UDYAM-[A-Z]{2}-\d{2}-\d{7}$/;
const PERSON_PHONE = /^\+?\d{10,14}$/;
export const UDYAM_MESSAGE = markText('Udyam number looks like UDYAM-GJ-01-0012345.');
export const PERSON_PHONE_MESSAGE = markText('A contact person’s phone needs 10 to 14 digits.');

const keptPersons = (persons: readonly ContactPerson[]) => persons.filter((p) => p.name.trim() || p.phone.trim() || p.role.trim());

export function partyExtrasProblem(f: PartyExtrasForm): string | null {
  const udyam = f.udyamNumber.trim().toUpperCase();
  if (udyam && !UDYAM.test(udyam)) return UDYAM_MESSAGE;
  for (const p of keptPersons(f.persons)) {
    const phone = p.phone.replace(/[\s-]/g, '');
    if (phone && !PERSON_PHONE.test(phone)) return PERSON_PHONE_MESSAGE;
  }
  return null;
}

/** Tags from the typed text: trimmed, each at most 40 characters, no repeats, at most 20. */
export function parseTags(tags: string): string[] {
  const out: string[] = [];
  for (const piece of tags.split(',')) {
    const t = piece.trim().slice(0, MAX_TAG);
    if (t && !out.includes(t) && out.length < MAX_TAGS) out.push(t);
  }
  return out;
}

export function cleanContactPersons(persons: readonly ContactPerson[]): ContactPerson[] {
  return keptPersons(persons).slice(0, MAX_PERSONS).map((p) => ({ name: p.name.trim(), phone: p.phone.replace(/[\s-]/g, ''), role: p.role.trim() }));
}

/** A new party sends only the extra details that are set. */
export function partyExtrasPayload(f: PartyExtrasForm): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  const aliases = f.aliases.trim();
  if (aliases) out.aliases = aliases;
  const tags = parseTags(f.tags);
  if (tags.length) out.tags = tags;
  const persons = cleanContactPersons(f.persons);
  if (persons.length) out.contactPersons = persons;
  if (f.msmeType) out.msmeType = f.msmeType;
  const udyam = f.udyamNumber.trim().toUpperCase();
  if (udyam) out.udyamNumber = udyam;
  const custom = cleanCustomFields(f.customFields);
  if (custom) out.customFields = custom;
  return out;
}

/** An edit sends every extra detail, null when empty. */
export function partyExtrasPatch(f: PartyExtrasForm): Record<string, unknown> {
  const tags = parseTags(f.tags);
  const persons = cleanContactPersons(f.persons);
  return {
    aliases: f.aliases.trim() || null,
    tags: tags.length ? tags : null,
    contactPersons: persons.length ? persons : null,
    msmeType: f.msmeType || null,
    udyamNumber: f.udyamNumber.trim().toUpperCase() || null,
    customFields: cleanCustomFields(f.customFields),
  };
}

const isNothing = (v: unknown) => v === null || v === undefined || v === false || (Array.isArray(v) && v.length === 0);

function same(a: unknown, b: unknown): boolean {
  if (isNothing(a) && isNothing(b)) return true;
  if (isNothing(a) || isNothing(b)) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The entries of a patch whose value differs from the stored record. */
export function changedFields(patch: Record<string, unknown>, stored: Record<string, unknown> | null | undefined): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(patch)) if (!same(v, stored?.[k])) out[k] = v;
  return out;
}
