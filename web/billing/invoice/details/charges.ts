// The bill's additional charges: the names a clerk picks from, the GST a new charge starts at, and
// the rules of a charge collected for the customer (an RTO fee, an insurance premium), which is
// left out of the value of the shop's own supply only against a matching receipt.
import { markText } from '../../../i18n/translate';
import { toPaise } from '../../../shell/format';
import type { ChargePreset } from '../../../trades/listTypes';
import { nextRowKey, type ChargeRow } from '../form';

export const CHARGE_NAMES: ReadonlyArray<readonly [name: string, sac: string]> = [
  [markText('Freight'), '996791'], [markText('Packing'), '998540'], [markText('Delivery'), '996812'], [markText('Fitting'), '999799'],
  [markText('Handling'), '996799'], [markText('AMC'), '998719'], [markText('Other'), '999799'],
];

export const CHARGE_RATES_BPS: readonly number[] = [0, 25, 150, 300, 500, 1800, 4000];
export const MAX_CHARGES = 10;
export const PURE_AGENT_SAC = '999799';

/** The GST choices of a charge row: the usual rates, plus the row's own when it is none of them. */
export function chargeRateChoices(ownBps: number): number[] {
  return CHARGE_RATES_BPS.includes(ownBps) ? [...CHARGE_RATES_BPS] : [...CHARGE_RATES_BPS, ownBps].sort((a, b) => a - b);
}

/**
 * The GST a new charge starts at: the one rate of the priced lines when they all share one whole,
 * non-negative rate; else the fallback, marked mixed when two or more rates were seen.
 */
export function chargeGstDefault(rates: readonly (number | null | undefined)[], fallback = 1800): { bps: number; mixed: boolean } {
  const seen = new Set<number>();
  let clean = rates.length > 0;
  for (const r of rates) {
    if (typeof r !== 'number' || !Number.isInteger(r) || r < 0) { clean = false; continue; }
    seen.add(r);
  }
  if (clean && seen.size === 1) return { bps: [...seen][0], mixed: false };
  return { bps: fallback, mixed: seen.size >= 2 };
}

export function blankCharge(rateBps: number): ChargeRow {
  return { key: nextRowKey(), name: CHARGE_NAMES[0][0], sacCode: CHARGE_NAMES[0][1], amount: '', rateBps };
}

export function presetCharge(p: ChargePreset, rates: readonly (number | null | undefined)[], tradeDefaultBps: number): ChargeRow {
  const c: ChargeRow = { key: nextRowKey(), name: p.label[0], sacCode: p.sac, amount: '', rateBps: p.rateBps ?? chargeGstDefault(rates, tradeDefaultBps).bps };
  return p.pureAgent ? setPureAgent(c, true) : c;
}

/** The select of a row: a listed name brings its SAC code; "your own name" clears both. Either drops the paid-for-the-customer mark. */
export function pickChargeName(c: ChargeRow, listed: string | null): ChargeRow {
  const entry = listed === null ? null : CHARGE_NAMES.find(([n]) => n === listed) ?? null;
  return { ...c, name: entry ? entry[0] : '', sacCode: entry ? entry[1] : '', pureAgent: false, receiptNo: undefined, receiptAmount: undefined };
}

/** Ticking the paid-for-the-customer box: no GST, a SAC code when there is none, the receipt amount from the amount when blank. */
export function setPureAgent(c: ChargeRow, on: boolean): ChargeRow {
  if (!on) return { ...c, pureAgent: false };
  return {
    ...c, pureAgent: true, rateBps: 0, sacCode: c.sacCode.trim() ? c.sacCode : PURE_AGENT_SAC,
    receiptAmount: (c.receiptAmount ?? '').trim() ? c.receiptAmount : c.amount.trim() && toPaise(c.amount) !== null ? (toPaise(c.amount)! / 100).toFixed(2) : c.amount,
    receiptNo: c.receiptNo ?? '',
  };
}

export const PURE_AGENT_NOTE = markText('Paid to the RTO / insurer on your behalf, as per the receipt. Not part of the value of our supply (CGST Rule 33).');

/** The first problem of a paid-for-the-customer charge, in the order the clerk meets them. */
export function pureAgentProblem(c: ChargeRow, sections: readonly string[] | null | undefined): string | null {
  if (!c.pureAgent) return null;
  if (!sections?.includes('vehicles') && !sections?.includes('agent')) return markText("Paid on the customer's behalf is for a vehicle dealer's RTO and insurance charges.");
  const no = (c.receiptNo ?? '').trim();
  if (no.length < 3 || no.length > 40) return markText("Type the receipt number (the RTO receipt, or the insurer's policy and receipt number) to leave this out of the bill's value.");
  const got = toPaise(c.receiptAmount ?? '');
  if (got === null) return markText('Type the amount on the receipt.');
  if (got !== toPaise(c.amount)) return markText("The amount on the receipt is not the amount charged. Only what was actually paid can be left out of the bill's value.");
  return null;
}

/** Whether a charge row stops pricing and saving: an unreadable amount, an amount with no name, or a receipt problem. */
export function chargeBlocks(c: ChargeRow, sections: readonly string[] | null | undefined): boolean {
  const typed = c.amount.trim();
  if (typed && toPaise(typed) === null) return true;
  if (typed && !c.name.trim()) return true;
  return pureAgentProblem(c, sections) !== null;
}

/** A typed amount that is not above 0 is shown red (it is left off the bill). */
export const chargeAmountBad = (c: ChargeRow): boolean => c.amount.trim() !== '' && !((toPaise(c.amount) ?? 0) > 0);

/** The complete charges, as the arithmetic prices them. */
export function completeCharges(charges: readonly ChargeRow[]): ChargeRow[] {
  return charges.filter((c) => c.name.trim() && (toPaise(c.amount) ?? 0) > 0);
}
