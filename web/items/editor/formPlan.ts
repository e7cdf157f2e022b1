// Which blocks of the item form a trade shows, and the rules that get an item's GST rate right
// when it is saved: multi-rate questions by code prefix, the packed/loose twin, the trades that
// answer for themselves, the six-digit HSN rule and the notes after the cloud corrected a rate.
import { markText, translate, translateWith, type LangCode } from '../../i18n/translate';
import type { GstQuestion, GstQuestionOption } from '../../cloud/cache/shopLookups';
import type { TradeProfile } from '../../trades/profileTypes';

export type ThreeWay = 'on' | 'more' | 'off';

export interface ItemFormLayout {
  barcode: boolean;
  pricing: ThreeWay;
  stockRule: ThreeWay;
  otherUnits: ThreeWay;
  batch: ThreeWay;
  batchDefault: boolean;
  serial: ThreeWay;
  variants: ThreeWay;
  cess: 'on' | 'off';
  columns: Record<'brand' | 'saltComposition' | 'drugSchedule' | 'articleNo' | 'season' | 'gender', boolean>;
  autoPart: boolean;
  fields: string[];
  units: string[];
  slabsBps: number[];
  axes: readonly [string, string | null] | null;
  anything: boolean;
}

export const DRUG_SCHEDULES = ['H', 'H1', 'X', 'NDPS'] as const;
const COLUMNS = ['brand', 'saltComposition', 'drugSchedule', 'articleNo', 'season', 'gender'] as const;

/** The form of a trade before its profile is read: nothing offered. */
export const EMPTY_LAYOUT: ItemFormLayout = Object.freeze({
  barcode: false, pricing: 'off', stockRule: 'off', otherUnits: 'off', batch: 'off', batchDefault: false, serial: 'off',
  variants: 'off', cess: 'off', columns: { brand: false, saltComposition: false, drugSchedule: false, articleNo: false, season: false, gender: false },
  autoPart: false, fields: [], units: [], slabsBps: [], axes: null, anything: false,
}) as ItemFormLayout;

export interface PlanInput {
  ready: boolean;
  trade: string | null;
  profile: TradeProfile;
  fieldOn: (ref: string) => boolean;
  prefOn: (key: string) => boolean;
}

/** The item form's layout for a trade; barcodeAnswer false: the shop said its items carry no barcodes. */
export function itemFormPlan(p: PlanInput, barcodeAnswer: boolean | null = null): ItemFormLayout {
  if (!p.ready) return EMPTY_LAYOUT;
  const blocks = p.profile.itemBlocks;
  const has = (b: string) => (blocks as readonly string[]).includes(b);
  // A toggle is "switched on" by the shop's trade preferences (or a field the profile lists).
  const switched = (key: string) => p.prefOn(key) || p.fieldOn(key);
  const gated = (block: string, key: string): ThreeWay => (!has(block) ? 'off' : switched(key) ? 'on' : 'more');
  // The spare-part block carries its own brand and warranty boxes.
  const autoPart = p.profile.item.some((f) => f.startsWith('autoPart.'));
  const columns = Object.fromEntries(COLUMNS.map((c) => [c, p.profile.item.includes(c) && !(autoPart && c === 'brand')])) as ItemFormLayout['columns'];
  const fields = p.profile.item.filter((f) => !(COLUMNS as readonly string[]).includes(f) && !f.startsWith('autoPart.') && !(autoPart && f === 'warrantyMonths'));
  return {
    barcode: has('barcode') && barcodeAnswer !== false,
    pricing: !has('mrp') ? 'off' : p.profile.labelFields.includes('mrp') ? 'on' : 'more',
    stockRule: has('stockRule') ? 'more' : 'off',
    otherUnits: !has('otherUnits') ? 'off' : p.profile.line.includes('shadeCode') || switched('item.units') ? 'on' : 'more',
    batch: gated('batch', 'item.batch'),
    batchDefault: has('batch') && p.prefOn('item.batch'),
    serial: gated('serial', 'item.serial'),
    variants: gated('variants', 'item.variants'),
    cess: has('cess') && switched('item.cess') ? 'on' : 'off',
    columns,
    autoPart,
    fields,
    units: [...p.profile.units],
    slabsBps: [...p.profile.gstSlabsBps],
    axes: p.profile.variantAxes,
    anything: autoPart || fields.length > 0 || Object.values(columns).some(Boolean),
  };
}

/** The words of a trade's two variant axes, in the language, and the sizes panel's title. */
export function variantAxesTitle(layout: Pick<ItemFormLayout, 'axes'>, lang?: LangCode): { first: string; second: string | null; title: string } {
  if (!layout.axes) return { first: translate('Size', lang), second: translate('Colour', lang), title: translate('Sizes & colours', lang) };
  const first = translate(layout.axes[0], lang);
  const second = layout.axes[1] ? translate(layout.axes[1], lang) : null;
  return { first, second, title: second ? `${first} & ${second}` : first };
}

export function trackingHints(trade: string | null): { batch: string; serial: string } {
  const batch = trade === 'pharmacy' ? markText('Track batches and expiry - every strip carries a batch number and an expiry date.')
    : trade === 'kirana' ? markText('Track batches and expiry - packed food, oil and dairy with a date on the pack.')
    : trade === 'automobile' ? markText('Track made / batch date - for oil, batteries and tyres that carry a date.')
    : markText('Track batches and expiry - for anything with a shelf life.');
  const serial = trade === 'automobile' ? markText('Track serial numbers - for batteries, meters and parts that carry their own number.')
    : trade === 'retail' || trade === 'other' ? markText('Track serial numbers - for mobiles, TVs and anything with its own serial or IMEI number.')
    : markText('Track serial numbers - for anything with its own serial number.');
  return { batch: translate(batch), serial: translate(serial) };
}

/** The trade's units, then up to 4 more that the shop's items use. */
export function unitChoices(units: readonly string[], used: readonly string[]): string[] {
  const out = [...units];
  let extra = 0;
  for (const u of used) {
    const up = u.trim().toUpperCase();
    if (!up || out.includes(up) || extra >= 4) continue;
    out.push(up);
    extra++;
  }
  return out;
}

export function dishDefaults(trade: string | null, editing: boolean, item: { hsnCode?: string | null; purchasePricePaise?: number | null }):
  { hsnCode: string; gstRateBps: number } | null {
  if (trade !== 'restaurant' || editing) return null;
  if ((item.hsnCode ?? '').trim() || (item.purchasePricePaise !== null && item.purchasePricePaise !== undefined)) return null;
  return { hsnCode: '996331', gstRateBps: 500 };
}

export function batchByDefault(layout: Pick<ItemFormLayout, 'batchDefault'>, editing: boolean, hasBatches = false): boolean {
  return !editing && !hasBatches && layout.batchDefault;
}

const FABRIC_HSN = /^(5007|511[1-3]|520[89]|521[0-2]|5309|531[01]|540[78]|551[2-6]|600[1-6])/;
const FABRIC_WORD = /(^|[^a-z])(fabrics?|cloth|suiting|shirting|lining|georgette|chiffon|muslin|crepe|kapda|kapad|per metre|per meter)([^a-z]|$)/i;

/** A garment shop's unit while nobody picked one: metres for cloth sold off the roll, else pieces. */
export function garmentDefaultUnit(hsn: string, name: string): 'MTR' | 'PCS' {
  if (FABRIC_HSN.test(hsn.trim())) return 'MTR';
  if (FABRIC_WORD.test(name) || /कपड़ा|कपडा|કાપડ/.test(name)) return 'MTR';
  return 'PCS';
}

// ---- multi-rate codes ----

export function hsnOrSac(code: string): 'HSN' | 'SAC' {
  return code.replace(/\D/g, '').startsWith('99') ? 'SAC' : 'HSN';
}

/** The question rule of a code: the longest prefix of its kind that starts it, unless an exception does. */
export function rateChoiceRuleFor(rules: readonly GstQuestion[] | null | undefined, code: string, kind: 'HSN' | 'SAC' = hsnOrSac(code)): GstQuestion | null {
  const digits = code.replace(/\D/g, '');
  if (!digits || !rules) return null;
  let best: GstQuestion | null = null;
  for (const r of rules) {
    if (r.kind !== kind || !r.prefix || !digits.startsWith(r.prefix)) continue;
    if (!best || r.prefix.length > best.prefix.length) best = r;
  }
  if (best && (best.except ?? []).some((e) => e && digits.startsWith(e))) return null;
  return best;
}

export function openRateQuestion(rules: readonly GstQuestion[] | null | undefined, item: { hsnCode?: string | null; gstVariant?: string | null }): GstQuestion | null {
  const rule = rateChoiceRuleFor(rules, item.hsnCode ?? '');
  if (!rule) return null;
  return rule.options.some((o) => o.variant === item.gstVariant) ? null : rule;
}

/** For a packed/loose code, the other answer and its word, to make the twin item. */
export function packedLooseTwin(rule: Pick<GstQuestion, 'options'> | null, variant: string | null | undefined):
  { option: GstQuestionOption; word: 'loose' | 'packed' } | null {
  if (!rule || rule.options.length !== 2 || !variant) return null;
  const vs = rule.options.map((o) => o.variant);
  if (!vs.includes('packed') && !vs.includes('loose')) return null;
  const i = vs.indexOf(variant);
  if (i < 0) return null;
  const other = rule.options[1 - i]!;
  return { option: other, word: other.variant === 'loose' ? 'loose' : 'packed' };
}

const hasDefault = (rule: Pick<GstQuestion, 'options'> | null) => !!rule && rule.options.some((o) => o.variant === 'default');

export function autoVariant(trade: string | null, code: string, rule: Pick<GstQuestion, 'options'> | null): 'default' | null {
  return trade === 'automobile' && /^(8714|4011)/.test(code.trim()) && hasDefault(rule) ? 'default' : null;
}

export function restaurantVariant(trade: string | null, atDishRate: boolean, rule: Pick<GstQuestion, 'options'> | null): 'default' | null {
  return trade === 'restaurant' && atDishRate && hasDefault(rule) ? 'default' : null;
}

/** A shop that needs 6 digits, and a code of 1 to 5 digits. */
export function hsnTooShort(code: string, requiredDigits: number | null): boolean {
  const n = code.trim().length;
  return requiredDigits === 6 && n >= 1 && n <= 5;
}

export function needsRateFix(s: { hasCode: boolean; rateMissing: boolean; questionOpen: boolean; asked: boolean }): boolean {
  return !s.hasCode || s.rateMissing || s.questionOpen || s.asked;
}

// ---- saving ----

export function askCaPart(q: { reason: string; rate?: number | null } | null): { askCa: { reason: string; rateBps?: number } } | undefined {
  if (!q || q.reason.trim().length < 3) return undefined;
  return { askCa: { reason: q.reason.trim().slice(0, 500), ...(typeof q.rate === 'number' ? { rateBps: q.rate } : {}) } };
}

export const percentText = (bps: number): string => `${bps / 100}%`;

export function notExemptText(kind: 'HSN' | 'SAC', code: string, legalRate: number | null | undefined): string | null {
  if (typeof legalRate !== 'number') return null;
  return translateWith(markText('{0} {1} is {2} by law, so it cannot be exempt.'), kind, code, percentText(legalRate));
}

export function rateCorrectionNote(correction: { kind: 'HSN' | 'SAC'; code: string; to: number } | null, asked: boolean, askedRate?: number | null): string {
  const parts: string[] = [];
  if (correction) parts.push(translateWith(markText('{0} {1} is {2} by law — set to {2}.'), correction.kind, correction.code, percentText(correction.to)));
  if (asked) {
    const rate = correction ? correction.to : askedRate;
    parts.push(typeof rate === 'number'
      ? translateWith(markText('Your CA will see your question. The item stays at {0} until they answer.'), percentText(rate))
      : translate(markText('Your CA will see your question. The item stays at the legal rate until they answer.')));
  }
  return parts.join(' ');
}

/** A chemist's strip: tablets as the base unit when the shop's units have TAB, and 10 to a strip. */
export function stripUnitDefault(units: readonly string[]): { base: 'TAB' | 'PCS'; unit: 'STRIP'; factor: '10' } {
  return { base: units.some((u) => u.trim().toUpperCase() === 'TAB') ? 'TAB' : 'PCS', unit: 'STRIP', factor: '10' };
}

/** Whether a new chemist's item is offered the strip default: no STRIP row yet. */
export function suggestStrip(trade: string | null, editing: boolean, rows: readonly { unit: string }[]): boolean {
  return trade === 'pharmacy' && !editing && !rows.some((r) => r.unit.trim().toUpperCase() === 'STRIP');
}
