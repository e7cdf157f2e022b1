// Billing settings and small master lists kept per shop in browser storage, so billing works
// offline; each is refreshed from the cloud when it can be reached. No reader ever throws.
import { useEffect, useState } from 'react';
import { apiRequest } from '../cloud/api';
import {
  currentShop as current, keptGstQuestions, loadGstQuestions, readStored as read, readStoredJson as readJson, writeStored as write,
  type GstQuestion, type ServiceItemLite,
} from '../cloud/cache/shopLookups';

export const ROUND_OFF_KEY = 'morvanta.invoiceRoundOff';
export const BILLING_PREFS_KEY = 'morvanta.billingPrefs';
export const HSN_DIGITS_KEY = 'morvanta.hsnDigits';

export interface BillingPreferences {
  partyPriceMemoryEnabled: boolean;
  priceIncludesTaxDefault: boolean;
  belowMinPriceBlockStaff: boolean;
  creditLimitAction: 'WARN' | 'BLOCK';
  negativeStockPolicy: 'ALLOW' | 'WARN' | 'BLOCK';
  tcsRateBps: number;
  tcsSection: string | null;
  jewelStaffMakingDiscMaxBps: number | null;
}

export const DEFAULT_BILLING_PREFS: Readonly<BillingPreferences> = {
  partyPriceMemoryEnabled: true,
  priceIncludesTaxDefault: false,
  belowMinPriceBlockStaff: false,
  creditLimitAction: 'WARN',
  negativeStockPolicy: 'ALLOW',
  tcsRateBps: 0,
  tcsSection: null,
  jewelStaffMakingDiscMaxBps: null,
};

function shopKey(base: string, shop: string | null | undefined): string {
  return shop ? `${base}.${shop}` : base;
}

// ---- round-off ----

export function roundOffOn(shop: string | null = current()): boolean {
  return read(shopKey(ROUND_OFF_KEY, shop)) !== 'off';
}

export function rememberRoundOff(on: boolean, shop: string | null = current()): void {
  write(shopKey(ROUND_OFF_KEY, shop), on ? 'on' : 'off');
}

async function businessPreferences(): Promise<Record<string, unknown>> {
  const data = await apiRequest<unknown>('/business-preferences');
  return data && typeof data === 'object' ? (data as Record<string, unknown>) : {};
}

export async function refreshRoundOff(): Promise<boolean> {
  try {
    const on = (await businessPreferences()).invoiceRoundOffEnabled !== false;
    rememberRoundOff(on);
    return on;
  } catch {
    return roundOffOn();
  }
}

// ---- billing preferences ----

const oneOf = <T extends string>(v: unknown, allowed: readonly T[], fallback: T): T =>
  typeof v === 'string' && (allowed as readonly string[]).includes(v) ? (v as T) : fallback;
const bool = (v: unknown, fallback: boolean): boolean => (typeof v === 'boolean' ? v : fallback);
const intOr = <T extends number | null>(v: unknown, fallback: T): number | T =>
  typeof v === 'number' && Number.isInteger(v) ? v : fallback;

/** Fills every missing or unreadable field from the defaults. */
export function completeBillingPrefs(raw: unknown): BillingPreferences {
  const o = raw && typeof raw === 'object' ? (raw as Record<string, unknown>) : {};
  const d = DEFAULT_BILLING_PREFS;
  return {
    partyPriceMemoryEnabled: bool(o.partyPriceMemoryEnabled, d.partyPriceMemoryEnabled),
    priceIncludesTaxDefault: bool(o.priceIncludesTaxDefault, d.priceIncludesTaxDefault),
    belowMinPriceBlockStaff: bool(o.belowMinPriceBlockStaff, d.belowMinPriceBlockStaff),
    creditLimitAction: oneOf(o.creditLimitAction, ['WARN', 'BLOCK'] as const, d.creditLimitAction),
    negativeStockPolicy: oneOf(o.negativeStockPolicy, ['ALLOW', 'WARN', 'BLOCK'] as const, d.negativeStockPolicy),
    tcsRateBps: intOr(o.tcsRateBps, d.tcsRateBps),
    tcsSection: typeof o.tcsSection === 'string' && o.tcsSection !== '' ? o.tcsSection : null,
    jewelStaffMakingDiscMaxBps: intOr(o.jewelStaffMakingDiscMaxBps, null),
  };
}

export function billingPrefs(shop: string | null = current()): BillingPreferences {
  return completeBillingPrefs(readJson(shopKey(BILLING_PREFS_KEY, shop)));
}

export function rememberBillingPrefs(prefs: BillingPreferences, shop: string | null = current()): void {
  write(shopKey(BILLING_PREFS_KEY, shop), JSON.stringify(prefs));
}

export async function refreshBillingPrefs(): Promise<BillingPreferences> {
  try {
    const prefs = completeBillingPrefs(await businessPreferences());
    rememberBillingPrefs(prefs);
    return prefs;
  } catch {
    return billingPrefs();
  }
}

export function isOwnerAdminOrAccountant(role: string | null | undefined): boolean {
  const r = String(role ?? '').trim().toUpperCase();
  return r === 'OWNER' || r === 'ADMIN' || r === 'ACCOUNTANT';
}

// ---- HSN digits ----

export function hsnDigits(shop: string | null = current()): 4 | 6 | null {
  const v = read(shopKey(HSN_DIGITS_KEY, shop));
  return v === '6' ? 6 : v === '4' ? 4 : null;
}

export function rememberHsnDigits(shop: string | null, digits: unknown): void {
  const key = shopKey(HSN_DIGITS_KEY, shop);
  write(key, digits === 4 || digits === 6 ? String(digits) : null);
}

// ---- GST rate questions ----

/** The kept questions at once, loaded again whenever the app is online. */
export function useGstQuestions(online: boolean): GstQuestion[] | null {
  const [list, setList] = useState<GstQuestion[] | null>(() => keptGstQuestions());
  useEffect(() => {
    if (!online) return;
    let live = true;
    void loadGstQuestions().then((l) => {
      if (live) setList(l);
    });
    return () => {
      live = false;
    };
  }, [online]);
  return list;
}

// ---- service items ----

export function searchServiceItems(list: readonly ServiceItemLite[] | null | undefined, text: string): ServiceItemLite[] {
  const t = text.trim().toLowerCase();
  if (!list || t === '') return [];
  return list.filter(
    (s) =>
      s.name.toLowerCase().includes(t) ||
      (s.sku ?? '').toLowerCase().includes(t) ||
      (s.sacCode ?? '').toLowerCase().includes(t),
  );
}

// ---- trade fields ----

export function hasValues(o: Record<string, unknown> | null | undefined): boolean {
  if (!o || typeof o !== 'object') return false;
  return Object.values(o).some((v) => v !== null && v !== undefined && v !== '');
}

export function tradeFieldsToSend<T extends Record<string, unknown>>(fields: T | null | undefined, accepted: boolean): T | undefined {
  return accepted && fields && hasValues(fields) ? fields : undefined;
}

// ---- states ----

export const GST_STATES: ReadonlyArray<readonly [string, string]> = [
  ['24', 'Gujarat'], ['27', 'Maharashtra'], ['29', 'Karnataka'], ['07', 'Delhi'], ['08', 'Rajasthan'],
  ['09', 'Uttar Pradesh'], ['33', 'Tamil Nadu'], ['36', 'Telangana'], ['32', 'Kerala'], ['19', 'West Bengal'],
  ['23', 'Madhya Pradesh'], ['03', 'Punjab'], ['06', 'Haryana'], ['10', 'Bihar'], ['21', 'Odisha'], ['18', 'Assam'],
  ['37', 'Andhra Pradesh'], ['35', 'Andaman and Nicobar Islands'], ['12', 'Arunachal Pradesh'], ['04', 'Chandigarh'],
  ['22', 'Chhattisgarh'], ['26', 'Dadra and Nagar Haveli and Daman and Diu'], ['30', 'Goa'], ['02', 'Himachal Pradesh'],
  ['01', 'Jammu and Kashmir'], ['20', 'Jharkhand'], ['38', 'Ladakh'], ['31', 'Lakshadweep'], ['14', 'Manipur'],
  ['17', 'Meghalaya'], ['15', 'Mizoram'], ['13', 'Nagaland'], ['34', 'Puducherry'], ['11', 'Sikkim'], ['16', 'Tripura'],
  ['05', 'Uttarakhand'],
];

const STATE_NAMES = new Map(GST_STATES);

export function stateName(code: string | null | undefined): string {
  if (code === null || code === undefined || code === '') return '—';
  return STATE_NAMES.get(code) ?? code;
}

/** A state picker's option text: the code, " · " and the name. */
export function stateOptionText(code: string): string {
  return `${code} · ${stateName(code)}`;
}
