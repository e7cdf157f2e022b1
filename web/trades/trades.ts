// The fifteen trades and the rules that follow from a trade and its sections.
import { markText } from '../i18n/translate';
import { TRADE_SECTIONS } from './sections';
import { TRADES, type TradeCode } from './tradeCodes';

export { TRADES, type TradeCode } from './tradeCodes';

export const TRADE_NAMES: Readonly<Record<TradeCode, string>> = {
  kirana: markText('Kirana store'),
  retail: markText('Retail shop'),
  pharmacy: markText('Healthcare / Pharmacy'),
  restaurant: markText('Restaurant / F&B'),
  garments: markText('Garments / Cloth'),
  automobile: markText('Automobile'),
  services: markText('Salon & services'),
  transport: markText('Transport / logistics'),
  jewellery: markText('Jewellery'),
  contractor: markText('Contractor / builder'),
  mandi: markText('Mandi commission agent'),
  clinic: markText('Clinic / doctor'),
  manufacturing: markText('Manufacturer / factory'),
  realty: markText('Builder / real estate developer'),
  other: markText('Other — general shop'),
};

const TRADE_SET: ReadonlySet<string> = new Set(TRADES);

export function isTradeCode(value: unknown): value is TradeCode {
  return typeof value === 'string' && TRADE_SET.has(value);
}

/** "general" is the old word for other; anything that is not a trade code gives null. */
export function normaliseTrade(value: unknown): TradeCode | null {
  if (value === 'general') return 'other';
  return isTradeCode(value) ? value : null;
}

/** Transport and mandi hold no stock of their own (a mandi's produce is the farmers'). */
export function tradeKeepsStock(trade: string | null | undefined): boolean {
  const t = normaliseTrade(trade);
  return t !== 'transport' && t !== 'mandi';
}

function sectionsOf(trade: string | null | undefined) {
  const t = normaliseTrade(trade);
  return t ? TRADE_SECTIONS[t] : [];
}

export function defaultSections(trade: string | null | undefined): string[] {
  return sectionsOf(trade).filter((s) => s.offered && (s.byDefault || s.always)).map((s) => s.code);
}

export function withAlwaysSections(trade: string | null | undefined, codes: readonly string[]): string[] {
  const out = [...codes];
  for (const s of sectionsOf(trade)) if (s.always && !out.includes(s.code)) out.push(s.code);
  return out;
}

/**
 * The sections a trade runs with: the chosen ones it offers, in table order; the defaults when
 * none of the chosen is offered; then the always-on ones not yet present.
 */
export function sectionsRunWith(trade: string | null | undefined, chosen: readonly string[] | null | undefined): string[] {
  const list = sectionsOf(trade);
  const picked = list.filter((s) => s.offered && (chosen ?? []).includes(s.code)).map((s) => s.code);
  return withAlwaysSections(trade, picked.length > 0 ? picked : defaultSections(trade));
}

export function isVehicleDealerOnly(trade: string | null | undefined, sections: readonly string[] | null | undefined): boolean {
  if (normaliseTrade(trade) !== 'automobile' || !sections) return false;
  return sections.includes('vehicles') && !sections.includes('parts') && !sections.includes('workshop');
}

/** Whether batch and expiry tracking is offered; retail only for agri, the toggle, or items already on batches. */
export function batchesAllowed(
  trade: string | null | undefined,
  switchedOn: boolean,
  sections: readonly string[] | null | undefined,
  batchToggle: boolean,
  anyItemTracksBatches: boolean,
): boolean {
  if (!switchedOn) return false;
  if (normaliseTrade(trade) !== 'retail') return true;
  return (sections ?? []).includes('agri') || batchToggle || anyItemTracksBatches;
}
