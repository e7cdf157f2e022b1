// The shop's small lists kept in browser storage for billing offline: the GST rate questions, the
// service items and whether trade fields are switched on. Each sync run refreshes them from the
// cloud when it can be reached; no reader ever throws.
import { apiRequest } from '../api';
import { currentBusinessId } from '../session';

export const GST_QUESTIONS_KEY = 'morvanta.gstQuestions.v1';
export const SERVICE_ITEMS_PREFIX = 'vq.services.';
export const TRADE_FIELDS_VERSION_KEY = 'morvanta.tradeFieldsVersion';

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

export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    /* storage full or blocked: the next refresh tries again */
  }
}

export function readStoredJson(key: string): unknown {
  const raw = readStored(key);
  if (raw === null) return null;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return null;
  }
}

export function currentShop(): string | null {
  try {
    return currentBusinessId();
  } catch {
    return null;
  }
}

// ---- GST rate questions ----

export function keptGstQuestions(): GstQuestion[] | null {
  const v = readStoredJson(GST_QUESTIONS_KEY);
  return Array.isArray(v) ? (v as GstQuestion[]) : null;
}

export async function loadGstQuestions(): Promise<GstQuestion[] | null> {
  try {
    const data = await apiRequest<{ items?: unknown }>('/gst/rates/questions');
    const items = Array.isArray(data?.items) ? (data.items as GstQuestion[]) : null;
    if (items === null) return keptGstQuestions();
    writeStored(GST_QUESTIONS_KEY, JSON.stringify(items));
    return items;
  } catch {
    return keptGstQuestions();
  }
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

export function keptServiceItems(shop: string | null = currentShop()): ServiceItemLite[] | null {
  if (!shop) return null;
  const v = readStoredJson(SERVICE_ITEMS_PREFIX + shop);
  return Array.isArray(v) ? (v as ServiceItemLite[]) : null;
}

export type PageReader = (page: number) => Promise<{ items?: unknown; pagination?: { totalPages?: unknown } | null }>;

const servicePage: PageReader = (page) => {
  const q = new URLSearchParams({ isActive: 'true', limit: '100', page: String(page) });
  return apiRequest(`/service-items?${q.toString()}`);
};

export async function refreshServiceItems(
  shop: string | null = currentShop(),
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
    writeStored(SERVICE_ITEMS_PREFIX + shop, JSON.stringify(all));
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

// ---- trade fields ----

export function tradeFieldsOnCached(): boolean {
  return readStored(TRADE_FIELDS_VERSION_KEY) === '1';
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
    const shop = currentShop();
    const biz = list.find((b) => b?.id === shop) ?? list[0];
    const v = Number(biz?.tradeFieldsVersion);
    if (Number.isFinite(v) && v >= 1) {
      writeStored(TRADE_FIELDS_VERSION_KEY, '1');
      return true;
    }
    return false;
  } catch {
    return false;
  }
}
