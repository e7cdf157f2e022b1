// The checks and conventions every party form shares: identifier forms, the PAN inside a GSTIN,
// the shop's own party rules, the sign of an opening balance, a party's TCS rate and its state.
import { useEffect, useState } from 'react';
import { getBusinessPreferences } from '../cloud/endpoints/businesses';
import { currentBusinessId } from '../cloud/session';
import { GST_STATES, stateName } from '../billing/settings';
import { rupeesText, toBps, toPaise, todayLocal } from '../shell/format';
import { markText } from '../i18n/translate';
import { WALK_IN_NAME } from './walkIn';

export { GST_STATES, stateName, todayLocal };

export type ContactType = 'CUSTOMER' | 'VENDOR' | 'BOTH';

export const isCustomerSide = (type: ContactType | string | null | undefined): boolean => type !== 'VENDOR';
export const isSupplierSide = (type: ContactType | string | null | undefined): boolean => type !== 'CUSTOMER';

export const PAN_PATTERN = /^[A-Z]{5}[0-9]{4}[A-Z]$/;
export const GSTIN_PATTERN = /^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$/;
export const IFSC_PATTERN = /^[A-Z]{4}0[A-Z0-9]{6}$/;
export const ACCOUNT_NUMBER_PATTERN = /^[0-9]{9,18}$/;
export const UPI_ID_PATTERN = /^[A-Za-z0-9._-]{2,255}@[A-Za-z][A-Za-z0-9.-]{1,63}$/;

export const IFSC_MESSAGE = markText('IFSC looks like HDFC0001234.');
export const ACCOUNT_NUMBER_MESSAGE = markText('An account number has 9 to 18 digits.');
export const UPI_ID_MESSAGE = markText('A UPI ID looks like name@bank.');

/** The message of a payout field that fails its form, or null (an empty field is fine). */
export function payoutFieldProblem(field: 'upiId' | 'ifsc' | 'accountNumber', text: string): string | null {
  const v = text.trim();
  if (!v) return null;
  if (field === 'upiId') return UPI_ID_PATTERN.test(v) ? null : UPI_ID_MESSAGE;
  if (field === 'ifsc') return IFSC_PATTERN.test(v.toUpperCase()) ? null : IFSC_MESSAGE;
  return ACCOUNT_NUMBER_PATTERN.test(v) ? null : ACCOUNT_NUMBER_MESSAGE;
}

export const PHONE_MESSAGE = markText('Check the phone number: it needs 10 digits (+91 or 0 in front is fine) and no letters. Leave it empty when there is none.');

/**
 * The message of a party phone that no reminder or WhatsApp link could reach, or null: an empty
 * phone is fine; blanks, hyphens, dots and brackets are allowed between digits.
 */
export function phoneProblem(text: string): string | null {
  const v = text.trim().replace(/[\s\-().]/g, '');
  if (!v) return null;
  if (!/^\+?\d{1,15}$/.test(v)) return PHONE_MESSAGE;
  const national = v.startsWith('+91') ? v.slice(3) : v.startsWith('+') ? v.slice(1) : v.startsWith('0') ? v.slice(1) : v;
  return national.length >= 10 ? null : PHONE_MESSAGE;
}

/** Characters 3 to 12 of a 15-character GSTIN when they are in PAN form. */
export function panOfGstin(gstin: string | null | undefined): string | null {
  const g = (gstin ?? '').trim().toUpperCase();
  if (g.length !== 15) return null;
  const pan = g.slice(2, 12);
  return PAN_PATTERN.test(pan) ? pan : null;
}

/** The PAN of a GSTIN that is wholly in GSTIN form. */
export function panFromGstin(text: string | null | undefined): string | null {
  const g = (text ?? '').trim().toUpperCase();
  return GSTIN_PATTERN.test(g) ? g.slice(2, 12) : null;
}

export function panMatchesGstin(pan: string | null | undefined, gstin: string | null | undefined): boolean {
  const p = (pan ?? '').trim().toUpperCase();
  if (!p) return true;
  const inside = panOfGstin(gstin);
  return inside === null || inside === p;
}

// ---- the shop's party rules ----

export interface PartyRuleSet {
  readonly gstinRequired: boolean;
  readonly creditLimitRequired: boolean;
}
export const DEFAULT_PARTY_RULES: PartyRuleSet = Object.freeze({ gstinRequired: false, creditLimitRequired: false });

export interface PartyRuleInput {
  name: string;
  gstin: string;
  type: ContactType;
  creditLimit: string;
}

export const GSTIN_RULE_MESSAGE = markText('This shop asks for a GSTIN on every party');
export const CREDIT_RULE_MESSAGE = markText('This shop asks for a credit limit on every customer');

export function partyRuleProblem(rules: PartyRuleSet, input: PartyRuleInput): string | null {
  const gstin = input.gstin.trim();
  if (!gstin && WALK_IN_NAME.test(input.name.trim())) return null;
  if (rules.gstinRequired && !gstin) return GSTIN_RULE_MESSAGE;
  if (rules.creditLimitRequired && input.type !== 'VENDOR' && !input.creditLimit.trim()) return CREDIT_RULE_MESSAGE;
  return null;
}

const RULES_KEY = 'morvanta.partyRules';
const rulesKey = (shop: string | null) => (shop ? `${RULES_KEY}.${shop}` : RULES_KEY);

function readRules(raw: unknown): PartyRuleSet {
  if (!raw || typeof raw !== 'object') return DEFAULT_PARTY_RULES;
  const r = raw as Record<string, unknown>;
  return { gstinRequired: r.gstinRequired === true, creditLimitRequired: r.creditLimitRequired === true };
}

/** The shop's party rules as last read from the cloud; none when never read. */
export function partyRules(shop: string | null = currentBusinessId()): PartyRuleSet {
  try {
    const text = localStorage.getItem(rulesKey(shop));
    return text ? readRules(JSON.parse(text)) : DEFAULT_PARTY_RULES;
  } catch {
    return DEFAULT_PARTY_RULES;
  }
}

export async function refreshPartyRules(read: () => Promise<Record<string, unknown>> = getBusinessPreferences): Promise<PartyRuleSet> {
  const shop = currentBusinessId();
  try {
    const prefs = await read();
    const rules = { gstinRequired: prefs?.partyGstinRequired === true, creditLimitRequired: prefs?.partyCreditLimitRequired === true };
    try { localStorage.setItem(rulesKey(shop), JSON.stringify(rules)); } catch { /* a lost copy is read again next time */ }
    return rules;
  } catch {
    return partyRules(shop);
  }
}

export function usePartyRules(): PartyRuleSet {
  const [rules, setRules] = useState<PartyRuleSet>(() => partyRules());
  useEffect(() => {
    let live = true;
    void refreshPartyRules().then((r) => { if (live) setRules(r); });
    return () => { live = false; };
  }, []);
  return rules;
}

// ---- opening balance, TCS rate, state ----

/** Paise to store for a typed opening balance: a supplier's amount is what the shop owes, so negated. */
export function openingBalanceFromInput(type: ContactType, text: string): number | undefined {
  if (!text.trim()) return undefined;
  const p = toPaise(text);
  if (p === null) return undefined;
  return type === 'VENDOR' && p !== 0 ? -p : p;
}

export function openingBalanceText(type: ContactType, paise: number | null | undefined): string {
  if (!paise) return '';
  return rupeesText(type === 'VENDOR' ? -paise : paise);
}

export type BalanceSide = { who: 'you' | 'they'; amount: number } | { who: 'none'; amount: 0 };

/** Who owes whom on a supplier's signed balance. */
export function balanceSide(paise: number): BalanceSide {
  if (paise < 0) return { who: 'you', amount: -paise };
  if (paise > 0) return { who: 'they', amount: paise };
  return { who: 'none', amount: 0 };
}
export const BALANCE_SIDE_TEXT = {
  you: markText('You owe {0}'),
  they: markText('They owe you {0}'),
  none: markText('Nothing owed either way'),
} as const;

export function defaultPartyState(trade: string | null | undefined, partyCode: string | null | undefined,
  shopCode: string | null | undefined, storedShopCode: string | null | undefined): string {
  if (trade === 'transport') return partyCode || '';
  return partyCode || shopCode || storedShopCode || '';
}

/** The state a party's code comes from: a 15-character GSTIN fixes it, whatever else is wrong with it. */
export function partyStateCode(gstin: string | null | undefined, chosenCode: string | null | undefined): string {
  const g = (gstin ?? '').trim();
  return g.length === 15 ? g.slice(0, 2) : (chosenCode ?? '').trim();
}

export function addressStateText(gstin: string | null | undefined, chosenCode: string | null | undefined, typedState: string | null | undefined,
  hasLineOrCity: boolean, nameOf: (code: string) => string = stateName): string {
  const code = partyStateCode(gstin, chosenCode);
  if (code && hasLineOrCity) return nameOf(code);
  return (typedState ?? '').trim();
}

export const TCS_RATE_MESSAGE = markText('Type a rate between 0 and 10%');

/** A party's own TCS rate: null (blank) leaves the shop's rate; at most 10 %. */
export function tcsRateFromInput(text: string): { bps: number | null } | { problem: string } {
  if (!text.trim()) return { bps: null };
  const bps = toBps(text);
  if (bps === null || bps > 1000) return { problem: TCS_RATE_MESSAGE };
  return { bps };
}

// ---- tag words ("mechanic", "mason") ----

const tagPieces = (tags: string) => tags.split(',').map((p) => p.trim()).filter(Boolean);

export function hasTagWord(tags: string, word: string): boolean {
  const w = word.toLowerCase();
  return tagPieces(tags).some((p) => p.toLowerCase() === w);
}

export function setTagWord(tags: string, word: string, on: boolean): string {
  const w = word.toLowerCase();
  const kept = tagPieces(tags).filter((p) => p.toLowerCase() !== w);
  if (on) kept.push(word);
  return kept.join(', ');
}

/** Today in India time, "YYYY-MM-DD". */
export function todayIndia(now: Date = new Date()): string {
  return new Intl.DateTimeFormat('en-CA', { timeZone: 'Asia/Kolkata', year: 'numeric', month: '2-digit', day: '2-digit' }).format(now);
}
