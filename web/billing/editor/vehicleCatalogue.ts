// The vehicle catalogue: a small built-in list of makes, models and colours joined with the shop's
// own list, the suggestions the vehicle fields offer, the vehicle a bill names in its header, and
// whether a spare part's fitments cover that vehicle.
import type { VehicleListEntry } from './vehicleList';

export interface CatalogueMake { id: string; name: string; kind: '2W' | '3W' | '4W'; models: [string, string][] }

/** Lower case, letters and digits only, words joined by a hyphen: "Splendor Plus" is "splendor-plus". */
export const slugOf = (name: string): string => name.trim().toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');

const BUILT_IN: readonly { name: string; kind: CatalogueMake['kind']; models: readonly string[] }[] = [
  { name: 'Hero', kind: '2W', models: ['Splendor Plus', 'HF Deluxe', 'Passion Pro', 'Glamour', 'Destini 125'] },
  { name: 'Honda', kind: '2W', models: ['Activa 6G', 'Shine', 'Unicorn', 'Dio', 'SP 125'] },
  { name: 'TVS', kind: '2W', models: ['Jupiter', 'Apache RTR 160', 'XL100', 'Ntorq 125', 'Raider 125'] },
  { name: 'Bajaj', kind: '2W', models: ['Pulsar 150', 'Platina 100', 'CT 110', 'Avenger 220'] },
  { name: 'Royal Enfield', kind: '2W', models: ['Classic 350', 'Bullet 350', 'Hunter 350'] },
  { name: 'Maruti Suzuki', kind: '4W', models: ['Alto K10', 'Wagon R', 'Swift', 'Dzire', 'Baleno', 'Ertiga', 'Brezza'] },
  { name: 'Hyundai', kind: '4W', models: ['i10 Nios', 'i20', 'Creta', 'Venue', 'Verna'] },
  { name: 'Tata', kind: '4W', models: ['Tiago', 'Nexon', 'Punch', 'Altroz'] },
  { name: 'Mahindra', kind: '4W', models: ['Bolero', 'Scorpio N', 'XUV700', 'Thar'] },
  { name: 'Bajaj Auto', kind: '3W', models: ['RE Compact', 'Maxima'] },
];

const BUILT_IN_COLOURS = ['Black', 'White', 'Silver', 'Grey', 'Red', 'Blue', 'Brown', 'Green', 'Yellow', 'Orange'];

const entryId = (e: VehicleListEntry): string => e.slug || slugOf(e.name);
/** A shop model's make, as its entry names it ("make" or the first part of "make/model"). */
const makeOfEntry = (e: VehicleListEntry): string => (e.make ?? (e.parent ?? '').split('/')[0] ?? '').trim();

export function vehicleCatalogue(entries: readonly VehicleListEntry[]): CatalogueMake[] {
  const makes: CatalogueMake[] = BUILT_IN.map((m) => ({ id: slugOf(m.name), name: m.name, kind: m.kind, models: m.models.map((n) => [slugOf(n), n] as [string, string]) }));
  const find = (text: string) => makes.find((m) => m.id === slugOf(text) || m.name.toLowerCase() === text.trim().toLowerCase());
  for (const e of entries) if (e.level === 'MAKE' && !find(e.name)) makes.push({ id: entryId(e), name: e.name.trim(), kind: e.kind ?? '2W', models: [] });
  for (const e of entries) {
    if (e.level !== 'MODEL') continue;
    const make = find(makeOfEntry(e));
    if (make && !make.models.some(([id]) => id === entryId(e))) make.models.push([entryId(e), e.name.trim()]);
  }
  return makes;
}

const distinct = (names: readonly string[]): string[] => {
  const seen = new Set<string>();
  return names.filter((n) => { const k = n.trim().toLowerCase(); if (!k || seen.has(k)) return false; seen.add(k); return true; });
};

export function vehicleColours(entries: readonly VehicleListEntry[]): string[] {
  return distinct([...BUILT_IN_COLOURS, ...entries.filter((e) => e.level === 'COLOUR').map((e) => e.name.trim())]);
}

export function vehicleVariants(entries: readonly VehicleListEntry[], make: string, model: string): string[] {
  const mk = slugOf(make), md = slugOf(model);
  return distinct(entries.filter((e) => e.level === 'VARIANT' && slugOf(makeOfEntry(e)) === mk && slugOf(e.model ?? (e.parent ?? '').split('/')[1] ?? '') === md)
    .map((e) => e.name.trim()));
}

export interface VehicleSuggestions { makes: string[]; models: string[]; variants: string[]; colours: string[] }

/** The makes; the named make's models (every make's when it is not found); its variants; the colours. */
export function vehicleSuggestions(make: string, entries: readonly VehicleListEntry[], model: string): VehicleSuggestions {
  const cat = vehicleCatalogue(entries);
  const found = cat.find((m) => m.id === slugOf(make) || m.name.toLowerCase() === make.trim().toLowerCase());
  return {
    makes: cat.map((m) => m.name),
    models: distinct((found ? [found] : cat).flatMap((m) => m.models.map(([, n]) => n))),
    variants: found ? vehicleVariants(entries, found.name, model) : [],
    colours: vehicleColours(entries),
  };
}

export interface BillVehicle { makes: string[]; model: string | null; year: number | null }

/** The vehicle a bill's header names: its make (as catalogue ids), model and year; none without a make. */
export function billVehicle(header: Readonly<Record<string, unknown>> | null | undefined, entries: readonly VehicleListEntry[]): BillVehicle | null {
  const text = (k: string) => (typeof header?.[k] === 'string' ? (header[k] as string).trim() : '');
  const make = text('vehicleMake');
  if (!make) return null;
  const cat = vehicleCatalogue(entries);
  const found = cat.filter((m) => m.id === slugOf(make) || m.name.toLowerCase() === make.toLowerCase());
  const makes = [...new Set([slugOf(make), ...found.map((m) => m.id)])];
  const model = text('vehicleModel');
  const modelId = model ? (found.flatMap((m) => m.models).find(([id, n]) => id === slugOf(model) || n.toLowerCase() === model.toLowerCase())?.[0] ?? slugOf(model)) : null;
  const y = Number(header?.vehicleYear);
  return { makes, model: modelId, year: Number.isInteger(y) && y > 0 ? y : null };
}

export const FITS_ALL = '*';

export interface Fitment { make: string; model: string; from: number | null; to: number | null }

/** "make/model", optionally "@from-to" with either side empty; none when unreadable or "*". */
export function parseFitment(key: string): Fitment | null {
  const m = /^([^/@]+)\/([^/@]+)(?:@(\d{4})?-(\d{4})?)?$/.exec(key.trim());
  if (!m) return null;
  return { make: m[1], model: m[2], from: m[3] ? Number(m[3]) : null, to: m[4] ? Number(m[4]) : null };
}

export function partFits(autoPart: { fits?: readonly string[] } | null | undefined, vehicle: BillVehicle | null): boolean {
  const fits = autoPart?.fits ?? [];
  if (!vehicle || !fits.length) return false;
  if (fits.includes(FITS_ALL)) return true;
  return fits.some((key) => {
    const f = parseFitment(key);
    if (!f || !vehicle.makes.includes(f.make)) return false;
    if (vehicle.model && f.model !== vehicle.model) return false;
    if (vehicle.year === null) return true;
    return (f.from === null || vehicle.year >= f.from) && (f.to === null || vehicle.year <= f.to);
  });
}
