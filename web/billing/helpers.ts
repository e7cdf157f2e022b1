// Small money helpers the bill screens share: quantity text, MRP and lowest-price checks, margins.
import { qtyTimesPrice, type LineMoney } from './arithmetic';
import { mulDivRound, int, sumSafe } from './round';

const QTY_RE = /^(\d+)(?:\.(\d{1,3}))?$/;

/** Thousandths of a typed quantity; null unless above 0 and exact. */
export function parseQtyMillis(text: string | null | undefined): number | null {
  const m = QTY_RE.exec(String(text ?? '').trim());
  if (!m) return null;
  const v = BigInt(m[1]) * 1000n + BigInt((m[2] ?? '').padEnd(3, '0') || '0');
  if (v <= 0n || v > 9007199254740991n) return null;
  return Number(v);
}

/** 1500 → "1.5", 2000 → "2", 250 → "0.25". */
export function qtyText(millis: number): string {
  const m = int(millis);
  const sign = m < 0 ? '-' : '';
  const a = Math.abs(m);
  const whole = Math.floor(a / 1000);
  const frac = a % 1000;
  if (frac === 0) return `${sign}${whole}`;
  return `${sign}${whole}.${String(frac).padStart(3, '0').replace(/0+$/, '')}`;
}

/** "+ ₹0.40", "− ₹0.40" (U+2212), or the plain zero. */
export function signedMoney(paise: number, format: (paise: number) => string): string {
  if (paise > 0) return `+ ${format(paise)}`;
  if (paise < 0) return `\u2212 ${format(-paise)}`;
  return format(0);
}

function converted(qtyMillis: number, unitFactorMillis: number): number {
  return mulDivRound(int(qtyMillis), int(unitFactorMillis), 1000);
}

export function isBelowMinPrice(
  netPaise: number,
  qtyMillis: number,
  unitFactorMillis: number,
  minPricePaise: number | null | undefined,
): boolean {
  if (typeof minPricePaise !== 'number' || !(minPricePaise > 0)) return false;
  return netPaise < qtyTimesPrice(converted(qtyMillis, unitFactorMillis), minPricePaise);
}

export function costAtPrice(qtyMillis: number, unitFactorMillis: number, pricePaise: number | null | undefined): number | null {
  if (typeof pricePaise !== 'number' || !Number.isFinite(pricePaise)) return null;
  return qtyTimesPrice(converted(qtyMillis, unitFactorMillis), pricePaise);
}

function hasMrp(mrp: number | null | undefined): mrp is number {
  return typeof mrp === 'number' && mrp > 0;
}

/** What the customer saves against the MRP (inclusive prices only). */
export function belowMrpSaving(
  money: LineMoney,
  qtyMillis: number,
  unitFactorMillis: number,
  mrpPaise: number | null | undefined,
  inclusive: boolean,
): number | null {
  if (!inclusive || !hasMrp(mrpPaise)) return null;
  const v = qtyTimesPrice(converted(qtyMillis, unitFactorMillis), mrpPaise) - money.netPaise;
  return v > 0 ? v : null;
}

/** How far a line sells above its MRP. */
export function aboveMrpExcess(
  money: LineMoney,
  qtyMillis: number,
  unitFactorMillis: number,
  mrpPaise: number | null | undefined,
  inclusive: boolean,
): number | null {
  if (!hasMrp(mrpPaise)) return null;
  const v = (inclusive ? money.netPaise : money.totalPaise) - qtyTimesPrice(converted(qtyMillis, unitFactorMillis), mrpPaise);
  return v > 0 ? v : null;
}

export function lineMargin(taxablePaise: number, costPaise: number | null | undefined): number | null {
  return typeof costPaise === 'number' && Number.isFinite(costPaise) ? taxablePaise - costPaise : null;
}

export function billMargin(rows: readonly { taxablePaise: number; costPaise?: number | null }[]): number | null {
  const withCost = rows.filter((r) => typeof r.costPaise === 'number' && Number.isFinite(r.costPaise));
  if (withCost.length === 0) return null;
  return sumSafe(withCost.map((r) => r.taxablePaise - (r.costPaise as number)));
}
