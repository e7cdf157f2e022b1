// The shop's feature toggle values: kept on this computer per shop, copied from the cloud, and
// read through the trade context with the profile's defaults.
import { currentBusinessId } from '../cloud/session';
import { togglesGating, type TradePrefs } from './featureToggles';
import type { TradeProfile } from './profileTypes';
import { FIELD_LEVELS, type FieldLevel } from './fieldTypes';
import { tradePrefsCloud } from './tradeCloud';

export type { TradePrefs };

export const TRADE_PREFS_KEY = 'morvanta.tradePrefs';

export function tradePrefsKey(shopId: string | null | undefined): string {
  return shopId ? `${TRADE_PREFS_KEY}.${shopId}` : TRADE_PREFS_KEY;
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  if (v === null || typeof v !== 'object' || Array.isArray(v)) return false;
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

/** Only boolean members of a plain object are kept; anything else gives {}. */
export function cleanTradePrefs(value: unknown): TradePrefs {
  const out: TradePrefs = {};
  if (!isPlainObject(value)) return out;
  for (const [k, v] of Object.entries(value)) if (typeof v === 'boolean') out[k] = v;
  return out;
}

function shop(shopId: string | null | undefined): string | null {
  if (shopId !== undefined) return shopId;
  try { return currentBusinessId(); } catch { return null; }
}

export function readTradePrefs(shopId?: string | null): TradePrefs {
  try {
    const text = localStorage.getItem(tradePrefsKey(shop(shopId)));
    return text === null ? {} : cleanTradePrefs(JSON.parse(text));
  } catch {
    return {};
  }
}

const listeners = new Set<() => void>();

/** The trade change notice: called after new toggle values are stored. */
export function addTradeListener(listener: () => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}

export function writeTradePrefs(values: TradePrefs, shopId?: string | null): void {
  try {
    localStorage.setItem(tradePrefsKey(shop(shopId)), JSON.stringify(cleanTradePrefs(values)));
  } catch { /* storage full or blocked: the screens keep the values they have */ }
  for (const l of [...listeners]) {
    try { l(); } catch { /* one broken listener must not stop the others */ }
  }
}

/** Copies the cloud's toggle values here; on failure the stored copy stays and nobody is told. */
export async function refreshTradePrefs(): Promise<TradePrefs> {
  const shopId = shop(undefined);
  let prefs: TradePrefs;
  try {
    const reply = await tradePrefsCloud().getBusinessPreferences();
    prefs = cleanTradePrefs(reply?.tradePrefs);
  } catch {
    return readTradePrefs(shopId);
  }
  // A reply for a shop the user has since left must not land in the new shop's copy.
  if (shop(undefined) !== shopId) return readTradePrefs();
  writeTradePrefs(prefs, shopId);
  return prefs;
}

/** Sends the changed toggles; the reply is the shop's whole set. A failure reaches the caller. */
export async function saveTradePrefs(changed: TradePrefs): Promise<TradePrefs> {
  const shopId = shop(undefined);
  const reply = await tradePrefsCloud().updateTradePrefs(cleanTradePrefs(changed));
  const prefs = cleanTradePrefs(reply);
  if (shop(undefined) === shopId) writeTradePrefs(prefs, shopId);
  return prefs;
}

/** A toggle the profile names: the stored value when there is one, else the profile's default; any other toggle is off. */
export function prefOnWith(profile: TradeProfile, prefs: TradePrefs, key: string): boolean {
  if (!Object.hasOwn(profile.prefs, key)) return false;
  return typeof prefs[key] === 'boolean' ? prefs[key] : profile.prefs[key];
}

/** A field the profile lists at its level, and, when toggles gate it, with at least one of them on. */
export function fieldOnWith(profile: TradeProfile, prefs: TradePrefs, ref: string): boolean {
  const dot = ref.indexOf('.');
  if (dot <= 0) return false;
  const level = ref.slice(0, dot);
  if (!(FIELD_LEVELS as readonly string[]).includes(level)) return false;
  if (!profile[level as FieldLevel].includes(ref.slice(dot + 1))) return false;
  const gates = togglesGating(ref);
  return gates.length === 0 || gates.some((k) => prefOnWith(profile, prefs, k));
}
