// What distributors print on a line beyond quantity and cost: schemes of free goods, the landed
// cost a unit, the cash discount for paying in time, and a tyre's DOT code.
import { mulDivRound } from '../../billing/round';
import { toQtyMillis } from '../../shell/format';

const SCHEME = /^(\d{1,6})\s*\+\s*(\d{1,6})$/;

/** "10+1" → buy 10, get 1 free. */
export function parseScheme(text: string | null | undefined): { buy: number; free: number } | null {
  const m = SCHEME.exec(String(text ?? '').trim());
  if (!m) return null;
  const buy = Number(m[1]);
  const free = Number(m[2]);
  return buy > 0 && free > 0 ? { buy, free } : null;
}

/** The free quantity a scheme gives on a quantity: whole multiples of the buy quantity only; "" when none. */
export function freeFromScheme(quantity: string, scheme: string): string {
  const s = parseScheme(scheme);
  const q = toQtyMillis(quantity);
  if (!s || q === null || q < s.buy * 1000) return '';
  return String(Math.floor(q / (s.buy * 1000)) * s.free);
}

/** Value less both discounts, spread over paid and free units; null when it cannot be worked. */
export function landedUnitCost(l: { quantity: string; free: number | null; unitCostPaise: number; discountBps: number; discountPaise: number }): number | null {
  const q = toQtyMillis(l.quantity);
  if (q === null || l.free === null) return null;
  const value = mulDivRound(q, l.unitCostPaise, 1000);
  const net = value - mulDivRound(value, l.discountBps, 10000) - l.discountPaise;
  if (net < 0) return null;
  return mulDivRound(net, 1000, q + l.free);
}

export const afterCashDiscount = (paise: number, bps: number): number => mulDivRound(paise, 10000 - bps, 10000);
export const cashDiscountSaving = (paise: number, bps: number): number => mulDivRound(paise, bps, 10000);

const CASH_DISCOUNT = /^(\d+)(?:\.(\d{1,2}))?$/;

/** A cash discount of 0 to 20 % in basis points. */
export function parseCashDiscount(text: string | null | undefined): number | null {
  const m = CASH_DISCOUNT.exec(String(text ?? '').trim());
  if (!m || m[1].length > 3) return null;
  const bps = Number(m[1]) * 100 + Number((m[2] ?? '').padEnd(2, '0'));
  return bps <= 2000 ? bps : null;
}

const DOT = /^(?:DOT)?[\s/-]*(\d{2})[\s/-]*(\d{2})$/i;

/** The day a tyre was made, from its DOT week and year ("2824" → 2024-07-08). */
export function dotMadeOn(code: string | null | undefined): string | null {
  const m = DOT.exec(String(code ?? '').trim());
  if (!m) return null;
  const week = Number(m[1]);
  const year = 2000 + Number(m[2]);
  if (week < 1 || week > 53) return null;
  const day = new Date(Date.UTC(year, 0, 1 + (week - 1) * 7));
  return day.getUTCFullYear() > year ? `${year}-12-31` : day.toISOString().slice(0, 10);
}

export const dotBatchNo = (code: string): string => `DOT${code.replace(/\D/g, '')}`;

export const isOldTyre = (months: number): boolean => months > 36;
export const yearsMonths = (months: number): { years: number; months: number } => ({ years: Math.floor(months / 12), months: months % 12 });

export type SerialExtraFields = { imei2?: string; engineNo?: string; colour?: string; keyNo?: string };

/** For each serial, the extras typed for it, trimmed and upper-cased; a serial without any is left out. */
export function serialDetails(serials: readonly string[], extras: Readonly<Record<string, SerialExtraFields>>):
  Array<{ serialNo: string } & SerialExtraFields> {
  const out: Array<{ serialNo: string } & SerialExtraFields> = [];
  for (const serialNo of serials) {
    const e = extras[serialNo] ?? {};
    const row: { serialNo: string } & SerialExtraFields = { serialNo };
    let any = false;
    for (const k of ['engineNo', 'colour', 'keyNo', 'imei2'] as const) {
      const v = String(e[k] ?? '').trim().toUpperCase();
      if (v) { row[k] = v; any = true; }
    }
    if (any) out.push(row);
  }
  return out;
}
