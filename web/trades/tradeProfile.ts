// A shop's trade profile: its trade's base profile with the chosen sections merged over it.
import { BASE_PROFILES } from './baseProfiles';
import { SECTION_PROFILES } from './sectionProfiles';
import { GENERAL_TEMPLATES, PROFILE_LIST_KEYS, type SectionProfile, type TradeProfile } from './profileTypes';
import {
  CHALLAN, COMMON_CHALLAN_REASONS, COMMON_STOCK_OUT_REASONS, COMMON_SUPPLIER_RETURN_REASONS, STOCK_OUT_REASONS,
} from './reasonLists';
import type { LangTriple } from './langTriple';
import type { ChallanReason, StockOutReason } from './listTypes';
import { TRADE_SECTIONS } from './sections';
import { normaliseTrade, type TradeCode } from './trades';
import { tradeField } from './fieldSchema';
import type { FieldLevel, TradeFieldDef } from './fieldTypes';
import { fieldOnDoc } from './fieldSchema';

/** Every trade's base profile with the partial profiles of its sections. */
export const TRADE_PROFILES: Readonly<Record<TradeCode, TradeProfile & { readonly sections: Readonly<Record<string, SectionProfile>> }>> =
  Object.fromEntries(
    (Object.keys(BASE_PROFILES) as TradeCode[]).map((t) => [t, { ...BASE_PROFILES[t], sections: SECTION_PROFILES[t] }]),
  ) as never;

function union<T>(a: readonly T[], b: readonly T[] | undefined): readonly T[] {
  if (!b || b.length === 0) return a;
  const out = [...a];
  for (const x of b) if (!out.includes(x)) out.push(x);
  return out;
}

/**
 * Lays section profiles over a base in turn: lists by union (the same entry once), template
 * defaults, prefs and terms key by key with the later section winning, variant axes and the
 * composition rate replaced when given; everything else stays as in the base.
 */
export function mergeTradeSections(base: TradeProfile, sections: readonly SectionProfile[]): TradeProfile {
  let p: TradeProfile = base;
  for (const s of sections) {
    const next: Record<string, unknown> = { ...p };
    for (const k of PROFILE_LIST_KEYS) next[k] = union(p[k] as readonly unknown[], s[k] as readonly unknown[] | undefined);
    if (s.templates) {
      next.templates = {
        allowed: union(p.templates.allowed, s.templates.allowed),
        defaults: { ...p.templates.defaults, ...s.templates.defaults },
      };
    }
    if (s.prefs) next.prefs = { ...p.prefs, ...s.prefs };
    if (s.terms) next.terms = { ...p.terms, ...s.terms };
    if (s.variantAxes !== undefined) next.variantAxes = s.variantAxes;
    if (s.compositionRateBps !== undefined) next.compositionRateBps = s.compositionRateBps;
    p = next as unknown as TradeProfile;
  }
  return p;
}

function baseOf(trade: string | null | undefined): { code: TradeCode; base: TradeProfile } {
  const code = normaliseTrade(trade) ?? 'other';
  return { code, base: BASE_PROFILES[code] };
}

/**
 * The profile of a trade with the given sections merged in the order given. Codes the trade
 * lacks are ignored; always-on and default sections are not added here.
 */
export function tradeProfile(trade: string | null | undefined, sections?: readonly string[] | null): TradeProfile {
  const { code, base } = baseOf(trade);
  const own = SECTION_PROFILES[code];
  const picked = (sections ?? []).filter((c) => Object.hasOwn(own, c)).map((c) => own[c]);
  return picked.length === 0 ? base : mergeTradeSections(base, picked);
}

/** The trade with all of its sections merged: trade fields on documents are checked against it. */
export function fullTradeProfile(trade: string | null | undefined): TradeProfile {
  const { code } = baseOf(trade);
  return tradeProfile(code, TRADE_SECTIONS[code].map((s) => s.code));
}

export function stockOutReasons(profile: TradeProfile): readonly StockOutReason[] {
  return profile.stockOutReasons.length > 0 ? profile.stockOutReasons : COMMON_STOCK_OUT_REASONS;
}

export function supplierReturnReasons(profile: TradeProfile): readonly LangTriple[] {
  return profile.supplierReturnReasons.length > 0 ? profile.supplierReturnReasons : COMMON_SUPPLIER_RETURN_REASONS;
}

export function challanReasons(profile: TradeProfile): readonly ChallanReason[] {
  return profile.challanReasons.length > 0 ? profile.challanReasons : COMMON_CHALLAN_REASONS;
}

/** The text of a stock-out code: the profile's list first, then the full table; null when unknown. */
export function stockOutReasonLabel(profile: TradeProfile, code: string): LangTriple | null {
  const hit = stockOutReasons(profile).find(([c]) => c === code) ?? STOCK_OUT_REASONS.find(([c]) => c === code);
  return hit ? hit[1] : null;
}

/** The challan reason of a code: the profile's list first, then the common ones and vehicle delivery. */
export function challanReasonOf(profile: TradeProfile, code: string): ChallanReason | null {
  return challanReasons(profile).find(([c]) => c === code)
    ?? [...COMMON_CHALLAN_REASONS, CHALLAN.VEHICLE_DELIVERY].find(([c]) => c === code)
    ?? null;
}

export function templateAllowed(profile: TradeProfile, templateId: string): boolean {
  return (GENERAL_TEMPLATES as readonly string[]).includes(templateId)
    || (profile.templates.allowed as readonly string[]).includes(templateId);
}

/**
 * The definitions of the keys the profile lists at a level, in the profile's order, leaving out
 * keys the schema lacks; for header and line, only those allowed on the given document kind.
 */
export function tradeFieldsOf(profile: TradeProfile, level: FieldLevel, docKind?: string): TradeFieldDef[] {
  const keys = (profile[level] ?? []) as readonly string[];
  const out: TradeFieldDef[] = [];
  for (const k of keys) {
    const def = tradeField(level, k);
    if (!def) continue;
    if (docKind && (level === 'header' || level === 'line') && !fieldOnDoc(def, docKind)) continue;
    out.push(def);
  }
  return out;
}
