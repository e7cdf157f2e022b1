// The shop's trade, chosen sections and GST registration type on this computer. Written by the
// application root from the business record; every screen reads them from here.
import { normaliseTrade, type TradeCode } from './trades';

export const TRADE_KEY = 'morvanta.trade';
export const TRADE_SECTIONS_KEY = 'morvanta.tradeSections';
export const REGISTRATION_TYPE_KEY = 'morvanta.registrationType';

const keyListeners = new Set<() => void>();

/** Called after any of the three keys changes here, so open trade contexts follow a change of shop. */
export function onTradeKeysChange(listener: () => void): () => void {
  keyListeners.add(listener);
  return () => { keyListeners.delete(listener); };
}

function read(key: string): string | null {
  try { return localStorage.getItem(key); } catch { return null; }
}

function write(key: string, value: string | null): void {
  const before = read(key);
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch { return; /* storage full or blocked: the old value stays */ }
  if (before !== value) for (const l of [...keyListeners]) l();
}

export function getTrade(): TradeCode | null {
  return normaliseTrade(read(TRADE_KEY));
}

export function setTrade(code: string | null | undefined): void {
  write(TRADE_KEY, code ? code : null);
}

export function getTradeSections(): string[] | null {
  const text = read(TRADE_SECTIONS_KEY);
  if (text === null) return null;
  try {
    const v: unknown = JSON.parse(text);
    return Array.isArray(v) && v.every((x) => typeof x === 'string') ? (v as string[]) : null;
  } catch {
    return null;
  }
}

export function setTradeSections(list: readonly string[] | null | undefined): void {
  write(TRADE_SECTIONS_KEY, list ? JSON.stringify(list) : null);
}

export function getRegistrationType(): string | null {
  return read(REGISTRATION_TYPE_KEY);
}

export function setRegistrationType(value: string | null | undefined): void {
  write(REGISTRATION_TYPE_KEY, value ? value : null);
}
