// What changes on this computer when the open shop changes: its trade, sections, registration
// type, palette, and (after paint) the HSN length and the annual-return record.
import { normaliseTrade } from '../../trades/trades';
import { setTrade, setTradeSections, setRegistrationType } from '../../trades/tradeStore';
import { resetPalette } from '../look/theme';
import type { Business } from './services';
import { setAnnualReturnFiled } from '../../sales/returns/annualReturn';

export function currentBusiness(list: readonly Business[], chosenId: string | null): Business | null {
  return list.find((b) => String(b.id) === chosenId) ?? list[0] ?? null;
}

export function beforePaint(b: Business | null, sessionShop: string | null): void {
  if (b) {
    const trade = normaliseTrade(b.industryType);
    setTrade(trade);
    const sections = Array.isArray(b.tradeSections) ? (b.tradeSections as string[]) : null;
    setTradeSections(sections);
    setRegistrationType(typeof b.registrationType === 'string' ? b.registrationType : null);
  } else {
    setTradeSections(null);
  }
  resetPalette(b ? String(b.id) : sessionShop);
}

export function afterPaint(b: Business | null): void {
  if (!b) return;
  const key = `morvanta.hsnDigits.${b.id}`;
  const digits = (b.gstProfile as { hsnDigits?: unknown } | undefined)?.hsnDigits;
  try {
    if (digits === 4 || digits === 6) localStorage.setItem(key, String(digits));
    else localStorage.removeItem(key);
  } catch { /* blocked */ }
  setAnnualReturnFiled(b.annualReturnFiled);
}
