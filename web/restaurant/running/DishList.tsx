// The dishes of a running order with their seat, course, status, amount and the buttons a user
// may press on each; and the totals of the pre-bill under them.
import { markText, translate, translateWith } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';
import { qtyTimesPrice } from '../../billing/arithmetic';
import { qtyToMillis, type OrderDish, type RestaurantOrder } from '../orders';
import { courseMarkOf, MAX_COURSE, writeCourseMark } from './courseMarks';
import type { TablePreBill } from './preBill';

export type DishAction = 'reduce' | 'move' | 'cancel';

const SEATS = Array.from({ length: 12 }, (_, i) => i + 1);
const COURSES = Array.from({ length: MAX_COURSE }, (_, i) => i + 1);

function millisOr0(q: string): number {
  try { return qtyToMillis(q); } catch { return 0; }
}

function statusText(d: OrderDish, order: RestaurantOrder): string {
  if (d.status === 'NEW') {
    const m = courseMarkOf(d.id);
    return m.held ? translateWith('Held (course {0})', m.course) : translate('Not sent');
  }
  if (d.status === 'SENT') return translateWith('KOT {0}', order.kots.find((k) => k.id === d.kotId)?.kotNumber ?? '—');
  if (d.status === 'READY') return translate('Ready');
  if (d.status === 'VOID') return translateWith('Cancelled — {0}', d.voidReason ?? '');
  return '';
}

export function DishList({ order, open, canBill, busy, onSeat, onAct }: {
  order: RestaurantOrder;
  open: boolean;
  canBill: boolean;
  busy: boolean;
  onSeat: (d: OrderDish, seat: number | null) => void;
  /** Opens the dish's panel; "Remove" of a dish not yet sent is its cancel panel. */
  onAct: (d: OrderDish, a: DishAction) => void;
}) {
  const dishes = order.items.filter((d) => d.status !== 'PENDING');
  if (dishes.length === 0) return <p className="muted ro-none">{translate('No dishes yet — pick from the menu.')}</p>;
  const dineIn = order.orderType === 'DINE_IN';
  return (
    <ul className="ro-dishes">
      {dishes.map((d) => {
        const isLive = d.status !== 'VOID';
        const sent = d.status === 'SENT' || d.status === 'READY';
        const mark = courseMarkOf(d.id);
        const millis = millisOr0(d.quantity);
        return (
          <li key={d.id} className={`ro-dish${isLive ? '' : ' void'}`}>
            <div className="ro-dish-line">
              <span className="ro-dish-name">
                {`${d.quantity} × `}{isLive ? d.name : <s>{d.name}</s>}
                {d.note && <span className="muted">{` — ${d.note}`}</span>}
              </span>
              <span className="ro-dish-amount num">{isLive ? formatMoney(qtyTimesPrice(millis, d.unitPricePaise)) : ''}</span>
            </div>
            <div className="ro-dish-tools">
              <span className={`ro-status ro-status-${d.status.toLowerCase()}`}>{statusText(d, order)}</span>
              {open && dineIn && isLive && (
                <label className="ro-inline">
                  <span className="muted">{translate('Seat')}</span>
                  <select value={d.seat ?? ''} disabled={busy} onChange={(e) => onSeat(d, e.target.value === '' ? null : Number(e.target.value))}>
                    <option value="">-</option>
                    {SEATS.map((s) => <option key={s} value={s}>{s}</option>)}
                  </select>
                </label>
              )}
              {open && d.status === 'NEW' && (
                <>
                  <label className="ro-inline">
                    <span className="muted">{translate('Course')}</span>
                    <select value={mark.course} onChange={(e) => writeCourseMark(d.id, { ...mark, course: Number(e.target.value) })}>
                      {COURSES.map((c) => <option key={c} value={c}>{c}</option>)}
                    </select>
                  </label>
                  <label className="ro-inline">
                    <input type="checkbox" checked={mark.held} onChange={(e) => writeCourseMark(d.id, { ...mark, held: e.target.checked })} />
                    <span>{translate('Hold this dish')}</span>
                  </label>
                </>
              )}
              {open && (
                <span className="ro-dish-buttons">
                  {canBill && sent && millis > 1000 && (
                    <button type="button" className="btn small" disabled={busy} onClick={() => onAct(d, 'reduce')}>{translate('Reduce')}</button>
                  )}
                  {canBill && isLive && (
                    <button type="button" className="btn small" disabled={busy} onClick={() => onAct(d, 'move')}>{translate('Move dish')}</button>
                  )}
                  {d.status === 'NEW' && (
                    <button type="button" className="btn small" disabled={busy} onClick={() => onAct(d, 'cancel')}>{translate('Remove')}</button>
                  )}
                  {canBill && sent && (
                    <button type="button" className="btn small danger" disabled={busy} onClick={() => onAct(d, 'cancel')}>{translate('Cancel')}</button>
                  )}
                </span>
              )}
            </div>
          </li>
        );
      })}
    </ul>
  );
}

export const APP_GST_NOTE = markText('The GST above is paid by the app. The bill is worked out when you settle it.');

export function Totals({ bill, appOrder }: { bill: TablePreBill; appOrder: boolean }) {
  const row = (label: string, value: string, strong = false) => (
    <div className={`between ro-total${strong ? ' strong' : ''}`}><span>{label}</span><span className="num">{value}</span></div>
  );
  return (
    <div className="ro-totals" aria-label={translate('Total so far')}>
      {row(translate('Dishes'), formatMoney(bill.subtotalPaise))}
      {bill.discountPaise > 0 && row(translate('Discount'), `-${formatMoney(bill.discountPaise)}`)}
      {bill.serviceChargePaise > 0 && row(translate('Service charge'), formatMoney(bill.serviceChargePaise))}
      {row(translate('GST'), formatMoney(bill.taxPaise))}
      {bill.roundOffPaise !== 0 && row(translate('Round off'), `${bill.roundOffPaise > 0 ? '+' : '-'}${formatMoney(Math.abs(bill.roundOffPaise))}`)}
      {appOrder ? <p className="muted">{translate(APP_GST_NOTE)}</p> : row(translate('Total so far'), formatMoney(bill.totalPaise), true)}
    </div>
  );
}
