// Yearly interest rates as typed: percent text read into basis points, at most 60 % a year.
import { percentText, toBps } from '../../shell/format';

export const MAX_RATE_BPS = 6000;
export const RATE_TOO_HIGH = 'The rate can be at most 60% a year.';

export type RateReading = { bps: number | null; tooHigh: boolean };

/** A typed rate: its basis points when it reads as a rate of at most 60 %, and whether it is above. */
export function readRate(text: string): RateReading {
  const bps = toBps(text);
  if (bps !== null) return bps > MAX_RATE_BPS ? { bps: null, tooHigh: true } : { bps, tooHigh: false };
  // A plain number past what toBps reads (150, 60.5001) is still a rate that is too high.
  const t = text.trim();
  return { bps: null, tooHigh: /^\d+(\.\d+)?$/.test(t) && Number(t) > MAX_RATE_BPS / 100 };
}

/** A rate shown in a field: 1800 → "18", 1250 → "12.50". */
export const rateFieldText = (bps: number) => percentText(bps).replace(/%$/, '');
