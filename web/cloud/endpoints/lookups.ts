// Search, channel flags, numbering series and tax-rate look-ups.
import { markText, translate } from '../../i18n/translate';
import { ApiError, publicRequest } from '../api';
import { currentUserId } from '../session';
import { getJson, itemsOf, p, query } from './request';

export const MIN_SEARCH_CHARS = 2;

export function searchRecords(q: string, scope = 'all', limit = 5): Promise<unknown> | Promise<null> {
  const term = q.trim();
  if (term.length < MIN_SEARCH_CHARS) return Promise.resolve(null);
  return getJson(`/search${query({ q: term, scope, limit })}`);
}

// ---- channels ----------------------------------------------------------------------------------

export interface ChannelFlags {
  einvoice: boolean;
  gstfiling: boolean;
  gstin: boolean;
  sms: boolean;
  whatsapp: boolean;
  collect: boolean;
  planpay: boolean;
  girvi: boolean;
}

const CHANNEL_KEYS = ['einvoice', 'gstfiling', 'gstin', 'sms', 'whatsapp', 'collect', 'planpay', 'girvi'] as const;
export const CHANNELS_OFF: ChannelFlags = Object.freeze(Object.fromEntries(CHANNEL_KEYS.map((k) => [k, false]))) as unknown as ChannelFlags;
export const AVAILABLE_AFTER_REGISTRATION = markText('Available after registration');
export const CHANNELS_KEEP_MS = 5 * 60_000;

let channels: { at: number; flags: ChannelFlags } | null = null;

export function availableAfterRegistration(): string {
  return translate('Available after registration');
}

export async function channelFlags(now: () => number = Date.now): Promise<ChannelFlags> {
  if (channels && now() - channels.at < CHANNELS_KEEP_MS) return channels.flags;
  try {
    const reply = await getJson<{ registration?: Record<string, unknown> }>('/integrations/channels');
    const reg = reply?.registration ?? {};
    const flags = Object.fromEntries(CHANNEL_KEYS.map((k) => [k, reg[k] === true])) as unknown as ChannelFlags;
    channels = { at: now(), flags };
    return flags;
  } catch {
    return channels?.flags ?? CHANNELS_OFF;
  }
}

export function forgetChannelFlags(): void {
  channels = null;
}

// ---- numbering ---------------------------------------------------------------------------------

export interface NumberingReply {
  series: Array<{ name?: string; [field: string]: unknown }>;
  invoiceNext: { name?: string; [field: string]: unknown } | null;
  maxFormatLength: number;
}

function escapeRe(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The shop's series without the per-device offline series (MOB, DESK, POS and INV + M/D/P + digits). */
export async function getNumberingSeries(): Promise<NumberingReply> {
  const reply = (await getJson<Partial<NumberingReply> | null>('/numbering-series')) ?? {};
  const invoiceName = reply.invoiceNext?.name || 'INV';
  const deviceLine = new RegExp(`^(${escapeRe(invoiceName)}|INV)[MDP]\\d+$`);
  const series = (Array.isArray(reply.series) ? reply.series : []).filter((s) => {
    const n = String(s?.name ?? '');
    return n !== 'MOB' && n !== 'DESK' && n !== 'POS' && !deviceLine.test(n);
  });
  return { series, invoiceNext: reply.invoiceNext ?? null, maxFormatLength: reply.maxFormatLength ?? 16 };
}

// ---- tax rates ---------------------------------------------------------------------------------

export async function resolveGstRate(code: string, kind?: 'HSN' | 'SAC'): Promise<unknown | null> {
  const k = kind ?? (code.trim().startsWith('99') ? 'SAC' : 'HSN');
  try {
    return await publicRequest(`/gst/rates/resolve${query({ code, kind: k })}`);
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return null;
    throw error;
  }
}

export async function lookupGstRate(code: string, kind?: string): Promise<unknown | null> {
  try {
    return await getJson(`/gst/rates/lookup${query({ code, kind })}`);
  } catch {
    return null;
  }
}

const scheduleAccess = new Map<string, { admin: true; gspProvider: string } | null>();

export async function rateScheduleAccess(): Promise<{ admin: true; gspProvider: string } | null> {
  const user = currentUserId() ?? '';
  if (scheduleAccess.has(user)) return scheduleAccess.get(user)!;
  try {
    const reply = await getJson<{ admin?: boolean; gspProvider?: string } | null>('/gst/rate-schedule/access');
    const answer = reply?.admin === true ? { admin: true as const, gspProvider: reply.gspProvider || 'none' } : null;
    scheduleAccess.set(user, answer);
    return answer;
  } catch {
    return null;
  }
}

let gstinSearch: boolean | null = null;

export async function gstinSearchConnected(): Promise<boolean> {
  if (gstinSearch !== null) return gstinSearch;
  try {
    const list = itemsOf<{ key?: string; status?: string }>(await getJson('/integrations'));
    gstinSearch = list.some((i) => i.key === 'gstin-search' && i.status === 'connected');
    return gstinSearch;
  } catch {
    return false;
  }
}

/** A GSTIN look-up; the number is trimmed and upper-cased before it goes into the path. */
export function lookupGstin(gstin: string): Promise<unknown> {
  return getJson(p`/gstin/${gstin.trim().toUpperCase()}`);
}
