// The vehicles a spare part fits, as the item form edits them: the key a choice of make, model and
// years makes, the list with one switch for every vehicle, how a key reads on its chip, and the
// newer part that replaces this one, picked from the items on this computer.
import { markText, translate } from '../../i18n/translate';
import { FITS_ALL, fitmentText, parseFitment, type CatalogueMake } from '../../trades/vehicles';
import type { Product } from '../product';

export const FIRST_FIT_YEAR = 1995;

/** The years offered: this year down to 1995. */
export function fitYears(thisYear: number): number[] {
  const out: number[] = [];
  for (let y = thisYear; y >= FIRST_FIT_YEAR; y--) out.push(y);
  return out;
}

/** The key of a make and model, with the years when either is given (an empty side for the other). */
export function fitmentKey(make: string, model: string, from: string, to: string): string {
  return fitmentText(make, model, from.trim() || null, to.trim() || null);
}

/** The list with the key added once. */
export function withFitment(fits: readonly string[], key: string): string[] {
  return fits.includes(key) ? [...fits] : [...fits, key];
}

export function withFitsAll(fits: readonly string[], on: boolean): string[] {
  const rest = fits.filter((f) => f !== FITS_ALL);
  return on ? [FITS_ALL, ...rest] : rest;
}

/** A chip's words: the catalogue's make and model names, then the years in brackets. */
export function fitmentLabel(key: string, catalogue: readonly CatalogueMake[]): string {
  if (key === FITS_ALL) return translate(markText('All vehicles'));
  const f = parseFitment(key);
  const make = f ? catalogue.find((m) => m.id === f.make) : undefined;
  const model = f && make ? make.models.find(([id]) => id === f.model) : undefined;
  if (!f || !make || !model) return key.split('@')[0]!;
  const years = f.from !== null || f.to !== null ? ` (${f.from ?? ''}-${f.to ?? ''})` : '';
  return `${make.name} ${model[1]}${years}`;
}

/** The fitments of a stored part as the form holds them: texts only, no blanks. */
export function fitsOf(autoPart: Readonly<Record<string, unknown>>): string[] {
  return Array.isArray(autoPart.fits) ? autoPart.fits.filter((f): f is string => typeof f === 'string' && f !== '') : [];
}

type Row = Pick<Product, 'id' | 'serverId' | 'name' | 'autoPart' | 'deletedAt' | 'isActive'>;

/** The id a picked item is kept by: its server id when it has one. */
export const partRef = (p: Row): string => p.serverId || String(p.id ?? '');

const matches = (p: Row, q: string) => p.name.toLowerCase().includes(q)
  || [p.autoPart?.partNo, p.autoPart?.oemNo, ...(p.autoPart?.otherNos ?? [])].some((n) => !!n && n.toLowerCase().includes(q));

/** Up to 6 live items matching the search by name or part number, the item itself left out. */
export function replacementChoices<R extends Row>(rows: readonly R[], search: string, selfIds: readonly string[]): R[] {
  const q = search.trim().toLowerCase();
  if (!q) return [];
  return rows.filter((p) => !p.deletedAt && p.isActive !== false && !selfIds.includes(String(p.id)) && !(p.serverId && selfIds.includes(p.serverId))
    && matches(p, q)).slice(0, 6);
}

/** The chosen part's name, by server or local id. */
export function replacementName(rows: readonly Row[], ref: string): string | null {
  if (!ref) return null;
  return rows.find((p) => p.serverId === ref || String(p.id) === ref)?.name ?? null;
}
