// Vehicles and part fitment: the built-in catalogue of makes, models and colours joined with the
// shop's own list, the vehicle a bill names, whether a part's fitments cover it, and part numbers
// matched loosely (case, punctuation and leading zeros do not count).
import type { VehicleListEntry } from '../billing/editor/vehicleList';
import { partNoKey } from '../cloud/keys/codeKeys';
import { partNoEquals, partNumbersOf } from '../items/partNo';
import type { AutoPart } from '../items/product';
import { daysBetween, isDayText } from './rules/days';

export { partNoKey, partNumbersOf };
export type VehicleKind = '2W' | '3W' | '4W';
export interface CatalogueMake { id: string; name: string; kind: VehicleKind; models: [string, string][] }

const m = (id: string, name: string, kind: VehicleKind, models: string): CatalogueMake => ({
  id, name, kind, models: models.split(', ').map((pair) => { const at = pair.indexOf(' '); return [pair.slice(0, at), pair.slice(at + 1)]; }),
});

export const VEHICLE_MAKES: readonly CatalogueMake[] = Object.freeze([
  m('hero', 'Hero', '2W', 'splendor-plus Splendor Plus, hf-deluxe HF Deluxe, passion-pro Passion Pro, glamour Glamour, super-splendor Super Splendor, xtreme-160r Xtreme 160R, destini-125 Destini 125, pleasure-plus Pleasure Plus, maestro-edge Maestro Edge'),
  m('honda-2w', 'Honda (2W)', '2W', 'activa Activa, activa-125 Activa 125, dio Dio, shine Shine, sp-125 SP 125, unicorn Unicorn, livo Livo, hornet-2 Hornet 2.0'),
  m('tvs', 'TVS', '2W', 'jupiter Jupiter, xl100 XL100, apache-rtr-160 Apache RTR 160, raider-125 Raider 125, ntorq-125 Ntorq 125, star-city-plus Star City Plus, sport Sport, radeon Radeon, iqube iQube'),
  m('bajaj', 'Bajaj', '2W', 'pulsar-150 Pulsar 150, pulsar-ns200 Pulsar NS200, platina-100 Platina 100, ct-100 CT 100, avenger Avenger, discover-125 Discover 125, chetak Chetak'),
  m('suzuki-2w', 'Suzuki (2W)', '2W', 'access-125 Access 125, burgman-street Burgman Street, gixxer Gixxer'),
  m('yamaha', 'Yamaha', '2W', 'fz-s FZ-S, r15 R15, fascino-125 Fascino 125, ray-zr Ray ZR, mt-15 MT-15'),
  m('royal-enfield', 'Royal Enfield', '2W', 'classic-350 Classic 350, bullet-350 Bullet 350, hunter-350 Hunter 350, meteor-350 Meteor 350, himalayan Himalayan'),
  m('ola', 'Ola Electric', '2W', 's1-pro S1 Pro, s1-air S1 Air'),
  m('bajaj-3w', 'Bajaj (3W)', '3W', 're RE auto rickshaw, maxima Maxima'),
  m('piaggio', 'Piaggio', '3W', 'ape Ape'),
  m('maruti', 'Maruti Suzuki', '4W', 'alto Alto, alto-k10 Alto K10, wagon-r Wagon R, swift Swift, dzire Dzire, baleno Baleno, celerio Celerio, s-presso S-Presso, eeco Eeco, ertiga Ertiga, brezza Brezza, ciaz Ciaz, fronx Fronx, grand-vitara Grand Vitara'),
  m('hyundai', 'Hyundai', '4W', 'santro Santro, grand-i10 Grand i10, i20 i20, aura Aura, venue Venue, verna Verna, creta Creta, exter Exter'),
  m('tata', 'Tata', '4W', 'tiago Tiago, tigor Tigor, punch Punch, altroz Altroz, nexon Nexon, harrier Harrier, safari Safari, ace Ace'),
  m('mahindra', 'Mahindra', '4W', 'bolero Bolero, bolero-pikup Bolero Pik-Up, scorpio Scorpio, scorpio-n Scorpio-N, xuv300 XUV300, xuv700 XUV700, thar Thar'),
  m('toyota', 'Toyota', '4W', 'innova Innova, innova-crysta Innova Crysta, fortuner Fortuner, glanza Glanza, etios Etios'),
  m('honda-4w', 'Honda (car)', '4W', 'city City, amaze Amaze, jazz Jazz, wr-v WR-V'),
  m('kia', 'Kia', '4W', 'seltos Seltos, sonet Sonet, carens Carens'),
  m('renault', 'Renault', '4W', 'kwid Kwid, triber Triber'),
].map((x) => Object.freeze(x)));

export const VEHICLE_COLOURS: readonly string[] = ['White', 'Black', 'Silver', 'Grey', 'Red', 'Blue', 'Green', 'Yellow', 'Orange', 'Brown', 'Maroon', 'Gold'];
export const FITS_ALL = '*';
export const MECHANIC_TAG = 'mechanic';

/** Lower case, letters and digits only, words joined by a hyphen: "Splendor Plus" is "splendor-plus". */
export const slugOf = (name: string): string => name.trim().toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');

// An entry added on this computer may name its make and model instead of carrying slugs.
const slugOfEntry = (e: VehicleListEntry) => e.slug || slugOf(e.name);
const parentOf = (e: VehicleListEntry) => e.parent
  ?? (e.make ? `${slugOf(e.make)}${e.level === 'VARIANT' && e.model ? `/${slugOf(e.model)}` : ''}` : '');

export function vehicleCatalogue(entries: readonly VehicleListEntry[]): CatalogueMake[] {
  const makes: CatalogueMake[] = VEHICLE_MAKES.map((x) => ({ ...x, models: x.models.map(([id, n]) => [id, n] as [string, string]) }));
  for (const e of entries) {
    if (e.level === 'MAKE' && !makes.some((x) => x.id === slugOfEntry(e))) makes.push({ id: slugOfEntry(e), name: e.name.trim(), kind: e.kind || '2W', models: [] });
  }
  for (const e of entries) {
    if (e.level !== 'MODEL') continue;
    const make = makes.find((x) => x.id === parentOf(e));
    if (make && !make.models.some(([id]) => id === slugOfEntry(e))) make.models.push([slugOfEntry(e), e.name.trim()]);
  }
  return makes;
}

const distinct = (names: readonly string[]): string[] => {
  const seen = new Set<string>();
  return names.filter((n) => { const k = n.trim().toLowerCase(); if (!k || seen.has(k)) return false; seen.add(k); return true; });
};

export function vehicleColours(entries: readonly VehicleListEntry[]): string[] {
  return distinct([...VEHICLE_COLOURS, ...entries.filter((e) => e.level === 'COLOUR').map((e) => e.name.trim())]);
}

/** The shop's variants of a make and model, both given as slugs. */
export function vehicleVariants(entries: readonly VehicleListEntry[], make: string, model: string): string[] {
  const parent = `${make}/${model}`;
  return distinct(entries.filter((e) => e.level === 'VARIANT' && parentOf(e) === parent).map((e) => e.name.trim()));
}

const plainKey = (text: string) => text.toLowerCase().replace(/[^a-z0-9]/g, '');
/** Also drops "(2W)" and the like, so "Honda (2W)" is named by the word Honda. */
const searchKey = (text: string) => plainKey(text.replace(/\([^)]*\)/g, ''));

export function findMakeModel(catalogue: readonly CatalogueMake[], makeText: string, modelText: string): { make: CatalogueMake; model: [string, string] | null } | null {
  const mk = plainKey(makeText);
  const make = mk ? catalogue.find((x) => plainKey(x.name) === mk || plainKey(x.id) === mk) : undefined;
  if (!make) return null;
  const md = plainKey(modelText);
  return { make, model: (md && make.models.find(([id, n]) => plainKey(n) === md || plainKey(id) === md)) || null };
}

export interface VehicleSuggestions { makes: string[]; models: string[]; variants: string[]; colours: string[] }

/** The makes; the named make's models (every make's when it is not found); its variants; the colours. */
export function vehicleSuggestions(make: string, entries: readonly VehicleListEntry[], model: string): VehicleSuggestions {
  const cat = vehicleCatalogue(entries);
  const found = findMakeModel(cat, make, model);
  return {
    makes: cat.map((x) => x.name),
    models: distinct((found ? [found.make] : cat).flatMap((x) => x.models.map(([, n]) => n))),
    variants: found ? vehicleVariants(entries, found.make.id, found.model?.[0] ?? slugOf(model)) : [],
    colours: vehicleColours(entries),
  };
}

export interface BillVehicle { makes: string[]; model: string | null; year: number | null }

/** The vehicle named by a bill's make, model and year texts: the longest model the texts hold decides. */
export function vehicleFromText(catalogue: readonly CatalogueMake[], makeText: string, modelText: string, yearText: string | number | null = ''): BillVehicle | null {
  const key = searchKey(`${makeText ?? ''} ${modelText ?? ''}`);
  if (!key) return null;
  let best: { make: string; model: string; len: number } | null = null;
  for (const make of catalogue) {
    for (const [id, name] of make.models) {
      for (const k of [searchKey(name), searchKey(id)]) {
        if (k && key.includes(k) && (!best || k.length > best.len)) best = { make: make.id, model: id, len: k.length };
      }
    }
  }
  let makes = catalogue.filter((x) => [searchKey(x.name), searchKey(x.id)].some((k) => k && key.includes(k))).map((x) => x.id);
  if (best) {
    const model = best.model;
    makes = [...new Set(makes.filter((id) => catalogue.some((x) => x.id === id && x.models.some(([mid]) => mid === model))))];
    if (!makes.length) makes = [best.make];
  }
  if (!best && !makes.length) return null;
  const y = String(yearText ?? '').trim();
  const year = /^\d{4}$/.test(y) && Number(y) >= 1950 && Number(y) <= 2100 ? Number(y) : null;
  return { makes, model: best?.model ?? null, year };
}

/** The vehicle a bill's header names (vehicleMake, vehicleModel, vehicleYear). */
export function billVehicle(header: Readonly<Record<string, unknown>> | null | undefined, entries: readonly VehicleListEntry[]): BillVehicle | null {
  const text = (k: string) => (typeof header?.[k] === 'string' || typeof header?.[k] === 'number' ? String(header[k]) : '');
  return vehicleFromText(vehicleCatalogue(entries), text('vehicleMake'), text('vehicleModel'), text('vehicleYear'));
}

export interface Fitment { make: string; model: string; from: number | null; to: number | null }

export function fitmentText(make: string, model: string, from?: number | string | null, to?: number | string | null): string {
  const f = from ?? '', t = to ?? '';
  return `${make}/${model}${f !== '' || t !== '' ? `@${f}-${t}` : ''}`;
}

const FITMENT = /^([a-z0-9-]+)\/([a-z0-9-]+)(?:@(\d{4})?-(\d{4})?)?$/;

/** "make/model", optionally "@from-to" with either year left out; none for "*" and for anything else. */
export function parseFitment(text: string): Fitment | null {
  const x = FITMENT.exec(text);
  if (!x) return null;
  return { make: x[1], model: x[2], from: x[3] ? Number(x[3]) : null, to: x[4] ? Number(x[4]) : null };
}

type Fitted = { fits?: readonly string[] } | null | undefined;
const covers = (f: Fitment, year: number | null | undefined) => year === null || year === undefined
  || ((f.from === null || year >= f.from) && (f.to === null || year <= f.to));

export function fitsExactly(part: Fitted, make: string, model: string, year?: number | null): boolean {
  return (part?.fits ?? []).some((t) => {
    if (t === FITS_ALL) return true;
    const f = parseFitment(t);
    return !!f && f.make === make && f.model === model && covers(f, year);
  });
}

export function partFits(part: Fitted, vehicle: BillVehicle | null | undefined): boolean {
  if (!vehicle) return false;
  return (part?.fits ?? []).some((t) => {
    if (t === FITS_ALL) return true;
    const f = parseFitment(t);
    return !!f && vehicle.makes.includes(f.make) && (vehicle.model === null || f.model === vehicle.model) && covers(f, vehicle.year);
  });
}

/** The parts that fit the vehicle first, each group in its own order. */
export function fittingFirst<P extends { autoPart?: Fitted }>(parts: readonly P[], vehicle: BillVehicle | null | undefined): P[] {
  if (!vehicle) return [...parts];
  const fit = parts.filter((p) => partFits(p.autoPart, vehicle));
  return [...fit, ...parts.filter((p) => !fit.includes(p))];
}

export function matchesPartNo(search: string | null | undefined, part: AutoPart | null | undefined): boolean {
  const k = partNoKey(search);
  return k.length >= 3 && partNumbersOf(part).some((n) => partNoKey(n).includes(k));
}

export const samePartNo = partNoEquals;

/** "a, b, , a" is ["a", "b"]: trimmed, no empties, no repeats, at most 20. */
export function splitList(text: string | null | undefined): string[] {
  return [...new Set((text ?? '').split(',').map((s) => s.trim()).filter(Boolean))].slice(0, 20);
}

/** The warranty's last day (a 31st sold on runs to the month's last day) and the days left to it. */
export function warrantyEnd(saleDay: string, months: number | null | undefined, today: string): { endsOn: string; daysLeft: number } | null {
  if (typeof months !== 'number' || !Number.isFinite(months) || months <= 0 || !isDayText(saleDay)) return null;
  const [y, mo, d] = saleDay.split('-').map(Number);
  const target = y * 12 + (mo - 1) + Math.trunc(months);
  const ty = Math.floor(target / 12), tm = target % 12;
  const last = new Date(Date.UTC(ty, tm + 1, 0)).getUTCDate();
  const endsOn = `${String(ty).padStart(4, '0')}-${String(tm + 1).padStart(2, '0')}-${String(Math.min(d, last)).padStart(2, '0')}`;
  return { endsOn, daysLeft: daysBetween(today, endsOn) ?? 0 };
}
