// The shop's offers on a bill: item schemes worked over the bill's lines, a coupon checked against
// the kept copy when offline, and loyalty points with their minimum. Pure; the invoice editor and
// the cloud's record of the bill agree because the cloud settles both again when it saves.
import { markText } from '../../i18n/translate';

export interface Scheme {
  id: string; name: string; kind: 'BUY_X_GET_Y' | 'BUY_N_AT_PRICE'; productId: string; productName?: string;
  buyQty: string; freeQty?: string | null; bundlePricePaise?: number | null; isActive?: boolean; validFrom?: string | null; validTo?: string | null;
}

export interface Coupon {
  code: string; kind: 'FLAT' | 'PERCENT'; valuePaise?: number | null; valueBps?: number | null; maxDiscountPaise?: number | null;
  minBillPaise?: number | null; usageLimit?: number | null; validFrom?: string | null; validTo?: string | null; contactId?: string | null; isActive?: boolean;
}

export interface LoyaltySettings {
  enabled: boolean; earnPoints?: number; earnPerPaise?: number; redeemValuePaise: number; minRedeemPoints: number; expiryDays?: number | null;
}

export interface LoyaltyBalance { rules: { enabled: boolean } & Partial<LoyaltySettings>; balance: number; balanceValuePaise: number; pending?: number }

export interface OffersCache { schemes: Scheme[]; coupons: Coupon[]; loyalty: LoyaltySettings | null; savedAt: string }

export const COUPON_AWAY_TEXT = markText('This coupon is not on this computer — connect to the internet to use it.');
export const COUPON_MIN_TEXT = markText('This coupon needs a bill of at least {0}.');
export const COUPON_CANNOT_TEXT = markText('This coupon cannot be used.');
export const POINTS_OVER_TEXT = markText('The customer has only {0} points.');
export const POINTS_MIN_TEXT = markText('Use at least {0} points at a time.');

/** Offers are on unless the shop hid the loyalty module. */
export function isLoyaltyOn(business: { hiddenModules?: unknown } | null | undefined): boolean {
  const hidden = business?.hiddenModules;
  return !(Array.isArray(hidden) && hidden.includes('loyalty'));
}

const timeOf = (v: string | null | undefined): number | null => {
  if (!v) return null;
  const t = Date.parse(v);
  return Number.isNaN(t) ? null : t;
};

/** Active and inside its dates (either end may be open). */
export function isValidNow(r: { isActive?: boolean; validFrom?: string | null; validTo?: string | null }, now: number): boolean {
  if (r.isActive === false) return false;
  const from = timeOf(r.validFrom);
  const to = timeOf(r.validTo);
  return (from === null || from <= now) && (to === null || to >= now);
}

/** The first live scheme, in the cloud's order, of the item or of the article it is a variant of. */
export function schemeFor(schemes: readonly Scheme[], productId: string | null | undefined, parentId: string | null | undefined, now: number): Scheme | null {
  if (!productId && !parentId) return null;
  return schemes.find((s) => isValidNow(s, now) && (s.productId === productId || (!!parentId && s.productId === parentId))) ?? null;
}
export const schemeOfItem = (schemes: readonly Scheme[], productId: string, parentProductId: string | null | undefined, now = Date.now()) =>
  schemeFor(schemes, productId, parentProductId, now);

/** A quantity text of up to 3 decimals in thousandths, or null. */
export function millisOf(text: string | null | undefined): number | null {
  const t = String(text ?? '').trim();
  const m = /^(\d{1,9})(?:\.(\d{1,3}))?$/.exec(t);
  if (!m) return null;
  return Number(m[1]) * 1000 + Number((m[2] ?? '').padEnd(3, '0'));
}

export const qtyOfMillis = (m: number): string => (m % 1000 === 0 ? String(m / 1000) : (m / 1000).toFixed(3).replace(/0+$/, ''));

export interface SchemeShare { free: string | null; offPaise: number }

/** What one scheme gives each of its lines: the free quantity on the cheapest, or the bundle's saving spread by amount. */
export function schemeFreeOrOff(scheme: Scheme, rows: readonly { qty: string; unitPricePaise: number }[]): SchemeShare[] {
  const none = rows.map(() => ({ free: null, offPaise: 0 }));
  const buy = millisOf(scheme.buyQty);
  if (!buy) return none;
  const qty = rows.map((r) => millisOf(r.qty) ?? 0);
  const total = qty.reduce((a, b) => a + b, 0);
  if (!total) return none;
  const amounts = rows.map((r, i) => Math.round((qty[i] * r.unitPricePaise) / 1000));
  const average = Math.round((amounts.reduce((a, b) => a + b, 0) * 1000) / total);
  const sets = Math.floor(total / buy);
  const out: SchemeShare[] = rows.map(() => ({ free: null, offPaise: 0 }));
  if (scheme.kind === 'BUY_X_GET_Y') {
    const free = sets * (millisOf(scheme.freeQty) ?? 0);
    if (!free) return out;
    let at = -1;
    rows.forEach((r, i) => { if (qty[i] > 0 && (at < 0 || r.unitPricePaise <= rows[at].unitPricePaise)) at = i; });
    if (at >= 0) out[at].free = qtyOfMillis(free);
    return out;
  }
  const off = Math.max(0, sets * (Math.round((buy * average) / 1000) - (scheme.bundlePricePaise ?? 0)));
  const sum = amounts.reduce((a, b) => a + b, 0);
  if (!off || !sum) return out;
  const exact = amounts.map((a) => (a * off) / sum);
  const floors = exact.map(Math.floor);
  let left = off - floors.reduce((a, b) => a + b, 0);
  const order = exact.map((e, i) => ({ i, r: e - floors[i] })).sort((x, y) => y.r - x.r || x.i - y.i);
  for (const o of order) { if (left <= 0) break; floors[o.i] += 1; left -= 1; }
  floors.forEach((f, i) => { out[i].offPaise = f; });
  return out;
}

export interface SchemeRow { key: number | string; schemeId: string | null; qty: string; unitPricePaise: number | null; free: string; discount: string }
export interface SchemeRowResult { free: string; discount: string; schemeId?: string; changed: boolean; reached: boolean }

/** Each row as it is priced and sent: an empty free box takes the scheme's free quantity, an empty rupee box its share of the saving. */
export function applySchemes(schemes: readonly Scheme[], rows: readonly SchemeRow[]): Map<SchemeRow['key'], SchemeRowResult> {
  const out = new Map<SchemeRow['key'], SchemeRowResult>();
  for (const s of schemes) {
    const mine = rows.filter((r) => r.schemeId === s.id && r.unitPricePaise !== null);
    if (!mine.length) continue;
    const shares = schemeFreeOrOff(s, mine.map((r) => ({ qty: r.qty, unitPricePaise: r.unitPricePaise ?? 0 })));
    const reached = shares.some((x) => x.free !== null || x.offPaise > 0);
    mine.forEach((r, i) => {
      const sh = shares[i];
      const res: SchemeRowResult = { free: r.free, discount: r.discount, changed: false, reached };
      if (!r.free.trim() && sh.free !== null) { res.free = sh.free; res.changed = true; }
      if (!r.discount.trim() && sh.offPaise > 0) { res.discount = (sh.offPaise / 100).toFixed(2); res.changed = true; }
      if (res.changed) res.schemeId = s.id;
      out.set(r.key, res);
    });
  }
  return out;
}

export const SCHEME_TEXT = markText('Scheme: {0}');
export const SCHEME_NOT_YET_TEXT = markText('Scheme: {0} (not reached yet)');

// ---- coupons ----

/** What the coupon box keeps: upper case as typed. */
export const couponInput = (typed: string): string => typed.toUpperCase();

/** The code that is checked, or null when it is not in form. */
export function couponToCheck(typed: string): string | null {
  const t = typed.trim().toUpperCase();
  return /^[A-Z0-9_-]{3,32}$/.test(t) ? t : null;
}

/** The kept coupon of that code, live now, for any customer or for this one. */
export function couponFor(cache: Pick<OffersCache, 'coupons'> | null, code: string, customerId: string | null | undefined, now: number): Coupon | null {
  const c = code.trim().toUpperCase();
  return cache?.coupons.find((k) => String(k.code).toUpperCase() === c && isValidNow(k, now)
    && (!k.contactId || (!!customerId && k.contactId === customerId))) ?? null;
}
export const localCoupon = (offers: Pick<OffersCache, 'coupons'> | null, code: string, contactId: string | null | undefined, now = Date.now()) =>
  couponFor(offers, code, contactId, now);

/** A coupon's discount on a bill base: the percent (at most 100 %) or the flat sum, within its cap and the base. */
export function couponDiscount(basePaise: number, c: Pick<Coupon, 'kind' | 'valueBps' | 'valuePaise' | 'maxDiscountPaise'>): number {
  const base = Math.max(0, basePaise);
  let off = c.kind === 'PERCENT'
    ? Math.round((base * Math.min(10000, Math.max(0, c.valueBps ?? 0))) / 10000)
    : Math.max(0, c.valuePaise ?? 0);
  if (c.kind === 'PERCENT' && (c.maxDiscountPaise ?? 0) > 0) off = Math.min(off, c.maxDiscountPaise ?? 0);
  return Math.min(Math.max(0, off), base);
}

export type CouponResult =
  | { state: 'valid'; discountPaise: number }
  | { state: 'invalid'; reason: string | null; values?: unknown[] }
  | { state: 'unconfirmed'; discountPaise: number | null };

/** The offline answer from the kept coupons. */
export function offlineCoupon(cache: OffersCache | null, code: string, basePaise: number, customerId: string | null | undefined, now: number): CouponResult {
  const c = couponFor(cache, code, customerId, now);
  if (!c) return { state: 'invalid', reason: COUPON_AWAY_TEXT };
  if ((c.minBillPaise ?? 0) > basePaise) return { state: 'invalid', reason: COUPON_MIN_TEXT, values: [c.minBillPaise] };
  return { state: 'unconfirmed', discountPaise: couponDiscount(basePaise, c) };
}

/** The cloud's answer to a check read as a result. */
export function checkedCoupon(reply: { valid?: unknown; reason?: unknown; discountPaise?: unknown } | null | undefined): CouponResult | null {
  if (!reply || typeof reply !== 'object') return null;
  if (reply.valid === true) return { state: 'valid', discountPaise: typeof reply.discountPaise === 'number' ? Math.max(0, reply.discountPaise) : 0 };
  if (reply.valid === false) return { state: 'invalid', reason: typeof reply.reason === 'string' && reply.reason ? reply.reason : null };
  return null;
}

// ---- points ----

/** The points box takes digits only, at most 7. */
export const pointsInput = (typed: string): string => typed.replace(/\D/g, '').slice(0, 7);

export interface OffersOnBill {
  /** Points sent as `loyaltyPointsRedeem`, 0 when below the minimum. */
  points: number;
  pointsPaise: number;
  couponPaise: number;
  /** Coupon and points together, added to the bill's rupee discount. */
  offersPaise: number;
  /** The first reason the bill cannot be saved, with its values. */
  problem: { text: string; values: unknown[] } | null;
}

export function offersOnBill(coupon: CouponResult | null, pointsText: string, settings: Pick<LoyaltySettings, 'minRedeemPoints' | 'redeemValuePaise'> | null,
  balance: number | null): OffersOnBill {
  const typed = /^\d{1,7}$/.test(pointsText.trim()) ? Number(pointsText.trim()) : 0;
  const min = settings?.minRedeemPoints ?? 0;
  const points = typed > 0 && typed >= min ? typed : 0;
  const pointsPaise = points * (settings?.redeemValuePaise ?? 0);
  const couponPaise = coupon && coupon.state !== 'invalid' ? coupon.discountPaise ?? 0 : 0;
  let problem: OffersOnBill['problem'] = null;
  if (coupon?.state === 'invalid') problem = { text: coupon.reason ?? COUPON_CANNOT_TEXT, values: coupon.values ?? [] };
  else if (typed > 0 && balance !== null && typed > balance) problem = { text: POINTS_OVER_TEXT, values: [balance] };
  else if (typed > 0 && typed < min) problem = { text: POINTS_MIN_TEXT, values: [min] };
  return { points, pointsPaise, couponPaise, offersPaise: couponPaise + pointsPaise, problem };
}
