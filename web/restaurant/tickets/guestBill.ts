// The pre-bill as a WhatsApp message to the guest, in the screen's language and money format.
import { translate } from '../../i18n/translate';
import type { PreBill } from './slips';

export interface GuestBillLabels {
  bill: string;
  dishes: string;
  discount: string;
  serviceCharge: string;
  gst: string;
  roundOff: string;
  total: string;
  thankYou: string;
}

/** The labels in the language the clerk works in. */
export function guestBillLabels(): GuestBillLabels {
  return {
    bill: translate('Bill'),
    dishes: translate('Dishes'),
    discount: translate('Discount'),
    serviceCharge: translate('Service charge'),
    gst: translate('GST'),
    roundOff: translate('Round off'),
    total: translate('Total'),
    thankYou: translate('Thank you'),
  };
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');

/** The name the guest's bill carries: the trade name, else the legal name, else none. */
export function guestBillShopName(business: { tradeName?: unknown; legalName?: unknown } | null | undefined): string {
  return text(business?.tradeName) || text(business?.legalName) || '';
}

export function guestBillText(bill: Omit<PreBill, 'at'>, formatMoney: (paise: number) => string, labels: GuestBillLabels): string {
  const shop = bill.shopName.trim();
  const out: string[] = [
    `*${shop || labels.bill}*`,
    shop ? `${labels.bill} - ${bill.where}` : bill.where,
    '',
  ];
  for (const l of bill.lines) out.push(`${l.qty} x ${l.name}  ${formatMoney(l.amountPaise)}`);
  out.push('', `${labels.dishes}: ${formatMoney(bill.subtotalPaise)}`);
  if (bill.discountPaise > 0) out.push(`${labels.discount}: -${formatMoney(bill.discountPaise)}`);
  if (bill.serviceChargePaise > 0) out.push(`${labels.serviceCharge}: ${formatMoney(bill.serviceChargePaise)}`);
  out.push(`${labels.gst}: ${formatMoney(bill.taxPaise)}`);
  if (bill.roundOffPaise !== 0) {
    out.push(`${labels.roundOff}: ${bill.roundOffPaise < 0 ? '-' : ''}${formatMoney(Math.abs(bill.roundOffPaise))}`);
  }
  out.push(`*${labels.total}: ${formatMoney(bill.totalPaise)}*`, '', labels.thankYou);
  return out.join('\n');
}
