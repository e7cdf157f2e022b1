// The bill's coupon and points card, and the hook that keeps the shop's offers at hand: the kept
// copy first, the cloud's once online. A coupon is checked by the cloud 400 ms after the last
// change (or from the kept copy offline); the customer's points are read while online. Every
// answer that comes after its inputs changed is dropped.
import { useEffect, useState } from 'react';
import { translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import {
  COUPON_CANNOT_TEXT, COUPON_MIN_TEXT, checkedCoupon, couponInput, couponToCheck, offlineCoupon, pointsInput,
  type CouponResult, type LoyaltyBalance, type OffersCache,
} from './offers';
import { checkCoupon, loyaltyBalance, readOffers, refreshOffers } from './offersKeep';

export function useShopOffers(shop: string | null, on: boolean, online: boolean): OffersCache | null {
  const [offers, setOffers] = useState<OffersCache | null>(() => (on ? readOffers(shop) : null));
  useEffect(() => {
    if (!on || !shop || !online) return;
    let live = true;
    refreshOffers(shop).then((o) => { if (live && o) setOffers(o); }, () => undefined);
    return () => { live = false; };
  }, [shop, on, online]);
  return on ? offers : null;
}

export function useCouponResult(code: string, basePaise: number, customerId: string | null, online: boolean, offers: OffersCache | null,
  on: boolean): CouponResult | null {
  const [result, setResult] = useState<{ key: string; r: CouponResult | null } | null>(null);
  const checked = on ? couponToCheck(code) : null;
  const key = `${checked}|${basePaise}|${customerId ?? ''}|${online}`;
  useEffect(() => {
    if (!checked) return;
    if (!online) { setResult({ key, r: offlineCoupon(offers, checked, basePaise, customerId, Date.now()) }); return; }
    const ask = new AbortController();
    const t = setTimeout(() => {
      checkCoupon(checked, basePaise, customerId, ask.signal)
        .then((reply) => { if (!ask.signal.aborted) setResult({ key, r: checkedCoupon(reply as never) }); },
          () => { if (!ask.signal.aborted) setResult({ key, r: null }); });
    }, 400);
    return () => { clearTimeout(t); ask.abort(); };
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps
  return checked && result?.key === key ? result.r : null;
}

export type BalanceRead = { state: 'reading' } | { state: 'read'; balance: LoyaltyBalance } | { state: 'none' };

export function useLoyaltyBalance(customerId: string | null, online: boolean, on: boolean): BalanceRead {
  const [read, setRead] = useState<{ id: string; r: BalanceRead } | null>(null);
  useEffect(() => {
    if (!on || !customerId || !online) return;
    const ask = new AbortController();
    setRead({ id: customerId, r: { state: 'reading' } });
    loyaltyBalance(customerId, ask.signal).then((b) => { if (!ask.signal.aborted) setRead({ id: customerId, r: { state: 'read', balance: b } }); },
      () => { if (!ask.signal.aborted) setRead({ id: customerId, r: { state: 'none' } }); });
    return () => ask.abort();
  }, [customerId, online, on]);
  if (!online || !customerId || read?.id !== customerId) return { state: online && customerId ? 'reading' : 'none' };
  return read.r;
}

/** The text of a coupon or points problem, its money values formatted. */
export function offerProblemText(p: { text: string; values: readonly unknown[] }): string {
  if (p.text === COUPON_MIN_TEXT) return translateWith(COUPON_MIN_TEXT, formatMoney(Number(p.values[0] ?? 0)));
  return translateWith(p.text, ...p.values);
}

function couponLine(r: CouponResult | null): { text: string; tone: string } | null {
  if (!r) return null;
  if (r.state === 'invalid') return { text: r.reason ? offerProblemText({ text: r.reason, values: (r as { values?: unknown[] }).values ?? [] }) : translate(COUPON_CANNOT_TEXT), tone: 'g-danger' };
  if (r.state === 'unconfirmed') {
    return { text: r.discountPaise ? translateWith('About {0} off — checked when the bill syncs', formatMoney(r.discountPaise)) : translate('Checked when the bill syncs'), tone: 'muted' };
  }
  return { text: translateWith('{0} off', formatMoney(r.discountPaise)), tone: '' };
}

export function CouponPointsCard({ code, onCode, points, onPoints, coupon, balance, hasCustomer, online }: {
  code: string; onCode: (v: string) => void; points: string; onPoints: (v: string) => void;
  coupon: CouponResult | null; balance: BalanceRead; hasCustomer: boolean; online: boolean;
}) {
  const line = couponLine(coupon);
  const rules = balance.state === 'read' && balance.balance.rules?.enabled ? balance.balance : null;
  return (
    <div className="card inv-sum offers-card">
      <div className="inv-sum-title">{translate('COUPON AND POINTS')}</div>
      <div className="field">
        <label htmlFor="inv-coupon">{translate('Coupon code')}</label>
        <input id="inv-coupon" value={code} maxLength={32} autoCapitalize="characters" onChange={(e) => onCode(couponInput(e.target.value))} />
        {line && <div className={line.tone} role="status" data-testid="coupon-note">{line.text}</div>}
      </div>
      {hasCustomer && (
        <div className="field">
          <label htmlFor="inv-points">{translate('Points to use')}</label>
          <input id="inv-points" inputMode="numeric" value={points} onChange={(e) => onPoints(pointsInput(e.target.value))} />
          <div className="muted" data-testid="points-note">
            {online && balance.state === 'reading' ? translate('Reading points…')
              : rules ? translateWith('{0} points available · worth {1}', rules.balance, formatMoney(rules.balanceValuePaise))
                : translate('Points balance shows when online; it is checked again when the bill syncs.')}
          </div>
        </div>
      )}
    </div>
  );
}
