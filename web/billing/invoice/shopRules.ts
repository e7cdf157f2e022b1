// The shop-wide rules on a bill: a food shop's FSSAI number (checked here only offline: online
// the cloud decides at issue), liquor only in bar mode, no tobacco or pan masala, and the note on
// subsidised fertiliser.
import { markText, translate, translateWith } from '../../i18n/translate';

export interface ShopRuleLine { name: string; hsn?: string | null; isLiquor?: boolean }
export interface ShopRuleBusiness { industryType?: unknown; fssaiNo?: unknown; barMode?: unknown; ruleOverrides?: unknown }

export const FSSAI_BLOCK = markText('A food shop must print its 14-digit FSSAI number on every bill. Add it in Business profile, then issue the bill.');
export const LIQUOR_BLOCK = markText('Liquor can be billed only when bar mode is on. Remove the liquor lines or switch bar mode on.');
export const TOBACCO_BLOCK = markText('Tobacco and pan masala cannot be billed in Quorvel yet. Remove {0}.');
export const FERTILISER_NOTE = markText('Fertiliser sold under the government subsidy goes through the government POS device (Aadhaar). This bill is not the subsidy record and does not replace that step.');

const digits = (hsn: unknown): string => String(hsn ?? '').replace(/\D/g, '');
export const isTobacco = (hsn: unknown): boolean => /^24\d{2}/.test(digits(hsn)) || digits(hsn) === '21069020';
export const isSubsidisedFertiliser = (hsn: unknown): boolean => /^310[1-5]/.test(digits(hsn));

export interface ShopRuleResult {
  blocks: string[];
  notes: string[];
  /** The blocks by what they are about, for the editor's ordered checks. */
  liquor: string | null;
  fssai: string | null;
  tobacco: string | null;
}

export function shopRules(business: ShopRuleBusiness | null | undefined, lines: readonly ShopRuleLine[], online: boolean, sellsFood: boolean): ShopRuleResult {
  const blocks: string[] = [];
  const notes: string[] = [];
  const overrides = Array.isArray(business?.ruleOverrides) ? (business!.ruleOverrides as unknown[]) : [];
  const food = business?.industryType === 'kirana' || business?.industryType === 'restaurant' || sellsFood;
  const fssai = !online && food && !/^\d{14}$/.test(String(business?.fssaiNo ?? '').trim()) && !overrides.includes('FSSAI_MISSING') ? translate(FSSAI_BLOCK) : null;
  if (fssai) blocks.push(fssai);
  const liquor = business?.barMode !== true && lines.some((l) => l.isLiquor) ? translate(LIQUOR_BLOCK) : null;
  if (liquor) blocks.push(liquor);
  const item = lines.find((l) => isTobacco(l.hsn));
  const tobacco = item ? translateWith(TOBACCO_BLOCK, item.name) : null;
  if (tobacco) blocks.push(tobacco);
  if (lines.some((l) => isSubsidisedFertiliser(l.hsn))) notes.push(translate(FERTILISER_NOTE));
  return { blocks, notes, liquor, fssai, tobacco };
}
