// A trade's fields on a document: which header fields fall in which section, which line fields the
// grid keeps, what the chosen item fills in, and the suggestion lists of the header sections.
import type { TradeFieldDef } from '../../trades/fieldTypes';

export type Values = Record<string, unknown>;

export const has = (v: unknown): boolean => v !== undefined && v !== null && v !== '' && v !== false && !(Array.isArray(v) && v.length === 0);

const orNothing = (v: Values): Values | undefined => (Object.keys(v).length ? v : undefined);

/** Only the plan's line fields stay on a line. */
export function keepLineFields(values: Values | null | undefined, fields: readonly TradeFieldDef[]): Values | undefined {
  if (!values) return undefined;
  const keys = new Set(fields.map((f) => f.key));
  return orNothing(Object.fromEntries(Object.entries(values).filter(([k]) => keys.has(k))));
}

export const ITEM_DERIVED = [
  'partNo', 'warrantyTill', 'warrantyMonths', 'warrantyAuto', 'freeServices', 'coverSqft', 'finish', 'madeSize', 'lensType', 'frameSize',
  'frameColour', 'frameMaterial', 'ratings', 'isiNo', 'tintBase', 'tintColorants',
  'metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'stoneValue', 'huid', 'wastage', 'makingDisc',
  'ratePaise', 'metalPaise', 'makingPaise', 'stonePaise', 'wastagePaise', 'makingDiscPaise',
] as const;

/** A line whose item changes first loses what the old item filled in. */
export function dropItemDerived(values: Values | null | undefined): Values | undefined {
  if (!values) return undefined;
  const drop = new Set<string>(ITEM_DERIVED);
  return orNothing(Object.fromEntries(Object.entries(values).filter(([k]) => !drop.has(k))));
}

export function dropWarranty(values: Values | null | undefined): Values | null {
  if (!values) return null;
  const { warrantyTill: _t, warrantyMonths: _m, warrantyAuto: _a, ...rest } = values;
  return Object.keys(rest).length ? rest : null;
}

/** A hand edit of the warranty date stops it following the item. */
export function markWarrantyEdited(old: Values | null | undefined, next: Values): Values {
  return (old?.warrantyTill ?? '') !== (next.warrantyTill ?? '') ? { ...next, warrantyAuto: false } : next;
}

export function addMonths(day: string, months: number): string {
  const [y, m, d] = day.split('-').map(Number);
  const target = new Date(Date.UTC(y, m - 1 + months, 1));
  const last = new Date(Date.UTC(target.getUTCFullYear(), target.getUTCMonth() + 1, 0)).getUTCDate();
  target.setUTCDate(Math.min(d, last));
  return target.toISOString().slice(0, 10);
}

const textOf = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' ? String(v) : '');

/** The one finish an item offers, when it offers exactly one. */
export function onlyFinish(text: unknown): string | null {
  const all = textOf(text).split(/,|;|\/|\||\s+or\s+/i).map((s) => s.trim().slice(0, 40)).filter(Boolean);
  const distinct = [...new Set(all)].slice(0, 8);
  return distinct.length === 1 ? distinct[0] : null;
}

const JEWEL_FIELDS = ['metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'stoneValue', 'huid', 'wastage', 'makingDisc'];

export interface DefaultsItem {
  autoPart?: { partNo?: string; warrantyMonths?: number } | null;
  tradeFields?: Values | null;
}

/**
 * The line fields a chosen item fills in that the line does not hold yet: nothing when nothing was
 * added, the current values unchanged when nothing new applies.
 */
export function lineTradeDefaults(fields: readonly TradeFieldDef[], item: DefaultsItem | null | undefined, billDay: string,
  current: Values | null | undefined, reset = false): Values | undefined {
  if (!item) return current ?? undefined;
  const on = new Set(fields.map((f) => f.key));
  const out: Values = { ...(current ?? {}) };
  const it = item.tradeFields ?? {};
  const unset = (k: string) => on.has(k) && !has(out[k]);
  let added = false;
  const put = (k: string, v: unknown) => { if (has(v) && unset(k)) { out[k] = v; added = true; } };
  if (!reset) put('partNo', textOf(item.autoPart?.partNo).toUpperCase());
  if (has(it.metal)) for (const k of JEWEL_FIELDS) put(k, it[k]);
  const months = Number(item.autoPart?.warrantyMonths ?? it.warrantyMonths);
  const auto = out.warrantyAuto === true || (!has(out.warrantyTill) && out.warrantyAuto !== false);
  if (on.has('warrantyTill') && months > 0 && auto && billDay) {
    out.warrantyMonths = months; out.warrantyAuto = true; out.warrantyTill = addMonths(billDay, months); added = true;
  }
  for (const k of ['coverSqft', 'lensType', 'frameSize', 'frameColour', 'frameMaterial', 'ratings', 'isiNo']) put(k, textOf(it[k]));
  put('finish', onlyFinish(it.finish));
  if (Number(it.freeServices) > 0) put('freeServices', it.freeServices);
  if (!added) return current ?? undefined;
  return orNothing(out);
}

/** Financer names: blanks tidied, grouped without case, each in its most used spelling, most used first. */
export function financerSuggestions(names: readonly string[]): string[] {
  const groups = new Map<string, { total: number; spellings: Map<string, number> }>();
  for (const raw of names) {
    const n = raw.trim().replace(/\s+/g, ' ');
    if (!n) continue;
    const g = groups.get(n.toLowerCase()) ?? { total: 0, spellings: new Map() };
    g.total += 1;
    g.spellings.set(n, (g.spellings.get(n) ?? 0) + 1);
    groups.set(n.toLowerCase(), g);
  }
  const shown = [...groups.values()].map((g) => {
    const best = [...g.spellings.entries()].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))[0][0];
    return { name: best, total: g.total };
  });
  return shown.sort((a, b) => b.total - a.total || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0)).map((x) => x.name);
}

/** Registration numbers to suggest: the customer's saved ones, then those of earlier bills, at most 8. */
export function vehicleRegNos(customer: Values | null | undefined, previous: ReadonlyArray<Values | null | undefined>, most = 8): string[] {
  const out: string[] = [];
  const add = (t: unknown) => {
    const n = textOf(t).toUpperCase().replace(/\s+/g, '');
    if (n && !out.includes(n) && out.length < most) out.push(n);
  };
  for (const t of textOf(customer?.vehicleNos).split(/[,\n;]/)) add(t);
  for (const p of previous) add(p?.vehicleRegNo);
  return out;
}
