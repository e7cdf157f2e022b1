// Billing settings and small master lists kept per shop in browser storage, so billing works
// offline; each is refreshed from the cloud when it can be reached. No reader ever throws.
import { useEffect, useState } from 'react';
import { apiRequest } from '../cloud/api';
import { currentBusinessId } from '../cloud/session';

export const ROUND_OFF_KEY = 'morvanta.invoiceRoundOff';
export const BILLING_PREFS_KEY = 'morvanta.billingPrefs';
export const HSN_DIGITS_KEY = 'morvanta.hsnDigits';
export const GST_QUESTIONS_KEY = 'morvanta.gstQuestions.v1';
export const SERVICE_ITEMS_PREFIX = 'vq.services.';
export const TRADE_FIELDS_VERSION_KEY = 'morvanta.tradeFieldsVersion';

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

export interface GstRateChangeLite {
  from: string;
  rateBps: number;
  exempt: boolean;
}

export interface ServiceItemLite {
  id: string;
  name: string;
  sku: string | null;
  sacCode: string | null;
  unit: string | null;
  sellingPricePaise: number | null;
  defaultGstRateBps: number | null;
  isGstExempt: boolean;
  gstRateChanges?: GstRateChangeLite[];
  gstVariant?: string;
}

export interface GstQuestionOption {
  variant: string;
  rateBps?: number | null;
  [k: string]: unknown;
}

export interface GstQuestion {
  kind: 'HSN' | 'SAC';
  prefix: string;
  except: string[];
  options: GstQuestionOption[];
  [k: string]: unknown;
}

// ---- storage, every access guarded ----

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    /* storage full or blocked: the next refresh tries again */
  }
}

function readJson(key: string): unknown {
  const raw = read(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return null;
  }
}

function shopKey(base: string, shop: string | null | undefined): string {
  return shop ? `${base}.${shop}` : base;
}

function current(): string | null {
  try {
    return currentBusinessId();
  } catch {
    return null;
  }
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

export function keptGstQuestions(): GstQuestion[] | null {
  const v = readJson(GST_QUESTIONS_KEY);
  return Array.isArray(v) ? (v as GstQuestion[]) : null;
}

export async function loadGstQuestions(): Promise<GstQuestion[] | null> {
  try {
    const data = await apiRequest<{ items?: unknown }>('/gst/rates/questions');
    const items = Array.isArray(data?.items) ? (data.items as GstQuestion[]) : null;
    if (items === null) return keptGstQuestions();
    write(GST_QUESTIONS_KEY, JSON.stringify(items));
    return items;
  } catch {
    return keptGstQuestions();
  }
}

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

export const SERVICE_PAGE_LIMIT = 20;

const textOrNull = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);
const numOrNull = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export function slimServiceItem(item: Record<string, unknown>): ServiceItemLite {
  const out: ServiceItemLite = {
    id: String(item.id ?? ''),
    name: String(item.name ?? ''),
    sku: textOrNull(item.sku),
    sacCode: textOrNull(item.sacCode),
    unit: textOrNull(item.unit),
    sellingPricePaise: numOrNull(item.sellingPricePaise),
    defaultGstRateBps: numOrNull(item.defaultGstRateBps),
    isGstExempt: item.isGstExempt === true,
  };
  if (Array.isArray(item.gstRateChanges)) out.gstRateChanges = item.gstRateChanges as GstRateChangeLite[];
  if (typeof item.gstVariant === 'string' && item.gstVariant !== '') out.gstVariant = item.gstVariant;
  return out;
}

export function keptServiceItems(shop: string | null = current()): ServiceItemLite[] | null {
  if (!shop) return null;
  const v = readJson(SERVICE_ITEMS_PREFIX + shop);
  return Array.isArray(v) ? (v as ServiceItemLite[]) : null;
}

export type PageReader = (page: number) => Promise<{ items?: unknown; pagination?: { totalPages?: unknown } | null }>;

const servicePage: PageReader = (page) => {
  const q = new URLSearchParams({ isActive: 'true', limit: '100', page: String(page) });
  return apiRequest(`/service-items?${q.toString()}`);
};

export async function refreshServiceItems(
  shop: string | null = current(),
  readPage: PageReader = servicePage,
): Promise<ServiceItemLite[] | null> {
  if (!shop) return null;
  try {
    const all: ServiceItemLite[] = [];
    for (let page = 1; page <= SERVICE_PAGE_LIMIT; page++) {
      const reply = await readPage(page);
      const items = Array.isArray(reply?.items) ? (reply.items as Record<string, unknown>[]) : [];
      for (const it of items) if (it && it.isActive !== false) all.push(slimServiceItem(it));
      const total = typeof reply?.pagination?.totalPages === 'number' ? reply.pagination.totalPages : 1;
      if (items.length === 0 || page >= total) break;
    }
    write(SERVICE_ITEMS_PREFIX + shop, JSON.stringify(all));
    return all;
  } catch {
    return keptServiceItems(shop);
  }
}

export function forgetServiceItems(): void {
  try {
    const keys: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k?.startsWith(SERVICE_ITEMS_PREFIX)) keys.push(k);
    }
    for (const k of keys) localStorage.removeItem(k);
  } catch {
    /* storage blocked */
  }
}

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

export function tradeFieldsOnCached(): boolean {
  return read(TRADE_FIELDS_VERSION_KEY) === '1';
}

interface BusinessLite {
  id?: string;
  tradeFieldsVersion?: unknown;
}

export async function tradeFieldsOn(): Promise<boolean> {
  if (tradeFieldsOnCached()) return true;
  try {
    const data = await apiRequest<unknown>('/businesses/me');
    const list: BusinessLite[] = Array.isArray(data)
      ? data
      : Array.isArray((data as { items?: unknown })?.items)
        ? ((data as { items: BusinessLite[] }).items)
        : [];
    const shop = current();
    const biz = list.find((b) => b?.id === shop) ?? list[0];
    const v = Number(biz?.tradeFieldsVersion);
    if (Number.isFinite(v) && v >= 1) {
      write(TRADE_FIELDS_VERSION_KEY, '1');
      return true;
    }
    return false;
  } catch {
    return false;
  }
}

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
