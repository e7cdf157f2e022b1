// The courier rate chart's zones as the cloud keeps them and as a form types them, with the checks
// that turn the typed form back into zones. Problem texts carry the zone's own name and are not
// translated.
import { kgTrimmed, parseKg, parseRupees, rupeesTrimmed } from '../desk/amounts';

export interface CourierSlab { upToGrams: number; ratePaise: number }
export interface CourierZone { name: string; slabs: CourierSlab[]; extraStepGrams: number | null; extraStepPaise: number | null }

export interface ZoneFormSlab { upToKg: string; price: string }
export interface ZoneForm { name: string; slabs: ZoneFormSlab[]; extraKg: string; extraPrice: string }

export function zonesToForm(zones: readonly CourierZone[]): ZoneForm[] {
  return zones.map((z) => ({
    name: z.name,
    slabs: z.slabs.map((s) => ({ upToKg: kgTrimmed(s.upToGrams), price: rupeesTrimmed(s.ratePaise) })),
    extraKg: z.extraStepGrams == null ? '' : kgTrimmed(z.extraStepGrams),
    extraPrice: z.extraStepPaise == null ? '' : rupeesTrimmed(z.extraStepPaise),
  }));
}

/** Zone by zone in order; the first problem ends the check. */
export function formToZones(form: readonly ZoneForm[]): { zones: CourierZone[] } | { problem: string } {
  const zones: CourierZone[] = [];
  for (const f of form) {
    const name = f.name.trim();
    if (!name) return { problem: 'Every zone needs a name' };
    if (f.slabs.length === 0) return { problem: `The zone ${name} needs at least one weight slab` };
    const slabs: CourierSlab[] = [];
    for (const s of f.slabs) {
      const upToGrams = parseKg(s.upToKg);
      if (upToGrams === null) return { problem: `Zone ${name}: type each slab's weight in kg, like 0.5` };
      const ratePaise = parseRupees(s.price);
      if (ratePaise === null) return { problem: `Zone ${name}: type each slab's price in rupees` };
      slabs.push({ upToGrams, ratePaise });
    }
    const kg = f.extraKg.trim();
    const price = f.extraPrice.trim();
    if (!kg !== !price) return { problem: `Zone ${name}: give both the extra weight step and its price, or neither` };
    let extraStepGrams: number | null = null;
    let extraStepPaise: number | null = null;
    if (kg) {
      extraStepGrams = parseKg(kg);
      extraStepPaise = parseRupees(price);
      if (extraStepGrams === null || extraStepPaise === null) return { problem: `Zone ${name}: check the extra weight step and its price` };
    }
    zones.push({ name, slabs, extraStepGrams, extraStepPaise });
  }
  const seen = new Set<string>();
  for (const z of zones) {
    const key = z.name.toLowerCase();
    if (seen.has(key)) return { problem: `The zone ${z.name} is listed twice` };
    seen.add(key);
  }
  return { zones };
}
