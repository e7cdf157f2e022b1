// The courier desk's rules: the parcel's record and status words, which parcels may be ticked for
// one bill, and the booking form's check and body. Freight, COD fees and bills are the cloud's.
import { markText } from '../../i18n/translate';
import { parseKg, parseRupees } from '../desk/amounts';
import type { CourierZone } from './zones';

export type ParcelStatus = 'BOOKED' | 'IN_TRANSIT' | 'DELIVERED' | 'RETURNED' | 'CANCELLED';
export type ParcelFilter = 'open' | 'DELIVERED' | 'RETURNED' | 'unbilled' | 'all';

export const PARCEL_FILTERS: readonly { value: ParcelFilter; word: string }[] = [
  { value: 'open', word: markText('Open') }, { value: 'DELIVERED', word: markText('Delivered') },
  { value: 'RETURNED', word: markText('Returned') }, { value: 'unbilled', word: markText('Not billed') }, { value: 'all', word: markText('All') },
];

const STATUS_WORDS: Readonly<Record<string, string>> = {
  BOOKED: markText('Booked'), IN_TRANSIT: markText('In transit'), DELIVERED: markText('Delivered'), RETURNED: markText('Returned'),
};
/** The status word to translate: anything not known reads "Cancelled". */
export const statusWord = (s: string): string => STATUS_WORDS[s] ?? markText('Cancelled');
export const statusPill = (s: string): string =>
  (s === 'DELIVERED' ? 'success' : s === 'BOOKED' || s === 'IN_TRANSIT' ? 'pending' : s === 'RETURNED' ? 'warning' : 'neutral');

export interface CourierChart { zones: CourierZone[] }

export interface ParcelRow {
  id: string; number: string; bookedOn: string; consigneeName: string; consigneePincode: string | null; weightGrams: number;
  freightPaise: number; codPaise: number; status: string; invoiceId: string | null; consignorContactId: string | null;
}

export interface Consignment extends ParcelRow {
  consignorName: string; consignorPhone: string | null; consigneePhone: string | null; consigneeAddress: string | null;
  zone: string; pieces: number; contents: string | null; partnerAwb: string | null; freightTyped: boolean;
  codFeePaise: number; codCollectedPaise: number; commissionPaise: number; receiverName: string | null; returnReason: string | null;
  remittance: { toName: string; remittedOn: string } | null; invoice: { id: string; invoiceNumber: string | null } | null;
}

/** A parcel that may go on a sender's bill: not billed, not cancelled, sent by a customer. */
export const canTick = (r: Pick<ParcelRow, 'invoiceId' | 'status' | 'consignorContactId'>): boolean =>
  !r.invoiceId && r.status !== 'CANCELLED' && !!r.consignorContactId;

/** Moves are offered only while the parcel is on its way. */
export const isMovable = (s: string): boolean => s === 'BOOKED' || s === 'IN_TRANSIT';

/** An empty pincode, or six digits not starting with 0. */
export const pincodeHolds = (t: string): boolean => t.trim() === '' || /^[1-9]\d{5}$/.test(t.trim());

/** The cash to collect: empty counts as none. */
export const codOf = (t: string): number | null => (t.trim() === '' ? 0 : parseRupees(t));

export interface Quote { freightPaise: number | null; codFeePaise: number; problem: string | null }

/** What the quote is asked with, or null while the zone, weight or COD amount does not hold. */
export function quoteAsk(zone: string, weight: string, cod: string): { zone: string; weightGrams: number; codPaise: number } | null {
  const z = zone.trim();
  const grams = parseKg(weight);
  const codPaise = codOf(cod);
  return z && grams !== null && codPaise !== null ? { zone: z, weightGrams: grams, codPaise } : null;
}

export interface BookingForm {
  customer: { id: string; name: string } | null; walkIn: string; senderPhone: string;
  name: string; phone: string; pincode: string; address: string;
  zone: string; weight: string; pieces: string; contents: string; partnerAwb: string; cod: string; freight: string;
}

/** The booking body, or null while the form does not hold (the button stays disabled). */
export function bookingBody(f: BookingForm, quote: Quote | null): Record<string, unknown> | null {
  const sender = (f.customer?.name ?? f.walkIn).trim();
  const ask = quoteAsk(f.zone, f.weight, f.cod);
  if (!sender || !f.name.trim() || !ask || !quote || !pincodeHolds(f.pincode)) return null;
  const typed = quote.freightPaise === null ? parseRupees(f.freight) : null;
  if (quote.freightPaise === null && typed === null) return null;
  const body: Record<string, unknown> = { consignorName: sender };
  if (f.customer) body.consignorContactId = f.customer.id;
  const put = (k: string, v: string) => { if (v.trim()) body[k] = v.trim(); };
  put('consignorPhone', f.senderPhone);
  body.consigneeName = f.name.trim();
  put('consigneePhone', f.phone);
  put('consigneeAddress', f.address);
  put('consigneePincode', f.pincode);
  body.zone = ask.zone;
  body.weightGrams = ask.weightGrams;
  body.pieces = Number(f.pieces.trim() || '0') || 1;
  put('contents', f.contents);
  put('partnerAwb', f.partnerAwb);
  if (ask.codPaise > 0) body.codPaise = ask.codPaise;
  if (typed !== null) body.freightPaise = typed;
  return body;
}

/** The move's body: the receiver's name when typed for a delivery, the reason for a return or cancel. */
export function moveBody(status: ParcelStatus, receiver: string, reason: string): Record<string, unknown> {
  if (status === 'DELIVERED') return receiver.trim() ? { status, receiverName: receiver.trim() } : { status };
  if (status === 'RETURNED' || status === 'CANCELLED') return { status, reason: reason.trim() };
  return { status };
}
