// The invoice view's rules without the screen: the payments set against a bill as rows, the old
// item taken in exchange, and the print layouts a bill may switch between.
import { TEMPLATE_STYLES } from '../../print/delivery';
import { templateAllowed } from '../../trades/tradeProfile';
import type { TradeProfile } from '../../trades/profileTypes';
import { rupeesToPaise as rupeeTextPaise } from '../margin';

/** One share of a payment set against a bill; `paymentId` is the payment a receipt or a correction is for. */
export type PaymentRow = {
  rowId: string; paymentId: string | null; amountPaise: number; receivedAt: string | null;
  source: string | null; reference: string | null; reversed: boolean;
};

type Raw = Record<string, unknown>;
const str = (v: unknown): string | null => (typeof v === 'string' && v ? v : null);

/** The cloud's payment history of a bill as rows; each row's own id is not its payment's. */
export function paymentRowsOf(reply: unknown): PaymentRow[] {
  const r = reply as { items?: unknown; payments?: unknown } | null;
  const list = (Array.isArray(reply) ? reply : Array.isArray(r?.items) ? r.items : Array.isArray(r?.payments) ? r.payments : []) as Raw[];
  return list.map((row, i) => {
    const pay = (row.payment && typeof row.payment === 'object' ? row.payment : {}) as Raw;
    return {
      rowId: str(row.id) ?? String(i),
      paymentId: str(pay.id) ?? str(row.paymentId),
      amountPaise: typeof row.amountPaise === 'number' ? row.amountPaise : 0,
      receivedAt: str(pay.receivedAt) ?? str(row.receivedAt),
      source: str(pay.source) ?? str(row.source),
      reference: str(pay.reference) ?? str(row.reference),
      reversed: Boolean(row.reversedAt) || row.reversed === true || row.status === 'REVERSED' || row.status === 'CANCELLED',
    };
  });
}

export type Exchange = { value: number; gold: boolean; settle: number; excess: number; reference: string };

const positiveWhole = (v: unknown): number | null => (typeof v === 'number' && Number.isSafeInteger(v) && v > 0 ? v : null);

/** Rupees typed in a form (commas allowed) as paise; null when it is not a rupee amount above 0. */
export function rupeesToPaise(text: string): number | null {
  const paise = rupeeTextPaise(text.replace(/,/g, ''));
  return paise !== null && paise > 0 ? paise : null;
}

/** The old item or old gold a bill took in exchange; null when there is none. */
export function exchangeOf(bill: { tradeFields?: unknown; balanceDuePaise?: number | null; totalPaise?: number | null }): Exchange | null {
  const tf = (bill.tradeFields && typeof bill.tradeFields === 'object' ? bill.tradeFields : {}) as Raw;
  const value = positiveWhole(tf.oldValuePaise) ?? positiveWhole(tf.oldItemPaise) ?? rupeeTextPaise(tf.oldItemRs) ?? 0;
  if (value <= 0) return null;
  const model = str(typeof tf.oldModel === 'string' ? tf.oldModel.trim() : null);
  return {
    value,
    gold: Boolean(tf.oldWt),
    settle: Math.max(0, Math.min(value, bill.balanceDuePaise ?? 0)),
    excess: Math.max(0, value - (bill.totalPaise ?? 0)),
    reference: model ? `Exchange: ${model}`.slice(0, 120) : 'Exchange',
  };
}

/** The layouts offered for one bill: those the trade allows, plus the one in use and the default, in catalogue order. */
export function layoutChoices(profile: TradeProfile, current: string, fallback: string): string[] {
  return TEMPLATE_STYLES.map(([id]) => id as string).filter((id) => id === current || id === fallback || templateAllowed(profile, id));
}
