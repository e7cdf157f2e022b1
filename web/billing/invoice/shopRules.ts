// The shop-wide rules on a bill: a food shop's FSSAI number (checked here only offline: online
// the cloud decides at issue), liquor only in bar mode, no tobacco or pan masala, and the note on
// subsidised fertiliser.
import { markText, translate, translateWith } from '../../i18n/translate';
import { compositionLapsedNotice } from '../warnings';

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

export const NO_GST_TEXT = markText('No GST on this bill.');
export const COMPOSITION_DEALER_TEXT = markText('{0} is a composition dealer, so by law it issues a Bill of Supply and cannot charge GST.');
export const NO_GSTIN_TEXT = markText('{0} has no GST registration (no GSTIN), so by law it issues a Bill of Supply and cannot charge GST.');
export const ADD_GSTIN_LINK = markText('Registered for GST? Add your GSTIN');

export interface RegistrationInput {
  /** Why the shop issues a bill of supply on the bill day; null for a tax invoice. */
  reason: 'composition' | 'unregistered' | null;
  isNew: boolean;
  shopState: string | null | undefined;
  /** The bill's place of supply ("96" for an export), when known. */
  placeOfSupply: string | null | undefined;
  goodsLines: number;
  businessName: string | null | undefined;
  lapsedOn: string | null | undefined;
  billDay: string;
  date: (d: string) => string;
}

export interface RegistrationRules {
  notes: string[];
  /** Whether the notes offer the way to the business profile to add a GSTIN. */
  gstinLink: boolean;
}

/** What the shop's GST registration means for this bill: the registration notice, the lapse notice and the no-GST lines. */
export function registrationRules(i: RegistrationInput): RegistrationRules {
  const state = String(i.shopState ?? '').trim();
  const place = String(i.placeOfSupply ?? '').trim();
  const otherState = Boolean(state && place && state !== place);
  const notes: string[] = [];
  let gstinLink = false;
  if (i.isNew && i.reason === 'unregistered' && otherState && i.goodsLines > 0) {
    notes.push(translate('Goods sold to another state need a GST registration from the first rupee (CGST Act s.24(i)). Register now.'));
    gstinLink = true;
  }
  const lapsed = compositionLapsedNotice(i.lapsedOn, i.billDay, i.date);
  if (lapsed) notes.push(lapsed);
  if (i.reason) {
    const name = String(i.businessName ?? '').trim() || translate('Your shop');
    notes.push(translate(NO_GST_TEXT), translateWith(i.reason === 'composition' ? COMPOSITION_DEALER_TEXT : NO_GSTIN_TEXT, name));
    if (i.reason === 'unregistered') gstinLink = true;
  }
  return { notes, gstinLink };
}
