// The bill-level details of the invoice editor as plain rules: which optional controls show, the
// terms a new bill starts with, the countries an export goes to, and the one-line summaries the
// chips of the details dialog read.
import { byLang } from '../../../trades/langTriple';
import { markText, type LangCode } from '../../../i18n/translate';
import type { ShipTo } from '../../invoiceDraft';
import { HEADER_FIELDS, isFilled, type ExportInfo, type HeaderFields, type InvoiceForm } from '../form';

/** The place-of-supply code of a supply outside India. */
export const EXPORT_PLACE = '96';

export interface BillFieldSwitches {
  transport: boolean; shipTo: boolean; exportInfo: boolean; reverseCharge: boolean; tcs: boolean; priceList: boolean; freeQty: boolean; hsnColumn: boolean;
}

/** Each optional control shows when the trade asks for it or when the bill already uses it. */
export function billFieldSwitches(prefOn: (key: string) => boolean, f: InvoiceForm): BillFieldSwitches {
  return {
    transport: prefOn('bill.transport') || f.transportOn || HEADER_FIELDS.some((k) => f.header[k].trim() !== ''),
    shipTo: prefOn('bill.shipTo') || f.shipTo !== null,
    exportInfo: prefOn('bill.export') || f.exportInfo !== null,
    reverseCharge: prefOn('bill.rcm') || f.reverseCharge,
    tcs: prefOn('bill.tcs') || f.tcsPct.trim() !== '',
    priceList: prefOn('bill.priceList') || f.priceListId !== '',
    freeQty: prefOn('bill.freeQty'),
    hsnColumn: prefOn('bill.lineHsn') || f.rows.some((r) => isFilled(r) && Boolean(r.product) && !String(r.product?.hsnCode ?? '').trim()),
  };
}

/** Whether the "More details" dialog has anything in it for this bill. */
export function hasMoreDetails(s: BillFieldSwitches): boolean {
  return s.priceList || s.shipTo || s.exportInfo || s.transport;
}

// ---- terms ----

export const SUGGESTED_TERMS_PREFIX = 'morvanta.suggestedTerms.';

const EXCLUSIVE_SWAPS: ReadonlyArray<readonly [string, string]> = [
  ['Prices include GST unless shown separately.', 'Prices are exclusive of GST. GST is added as shown.'],
  ['जब तक अलग न दिखाया जाए, दाम में GST शामिल है।', 'दाम GST के बिना हैं। GST अलग से जोड़ा जाएगा।'],
  ['અલગ દર્શાવ્યું ન હોય તો ભાવમાં GST સામેલ છે.', 'ભાવ GST વગરના છે. GST અલગથી ઉમેરાશે.'],
];

function suggestedOn(kind: string, shop: string | null): boolean {
  let list: unknown;
  try { list = JSON.parse(localStorage.getItem(SUGGESTED_TERMS_PREFIX + (shop ?? '')) ?? ''); } catch { return true; }
  if (!Array.isArray(list)) return true;
  return list.filter((k) => typeof k === 'string').includes(kind);
}

export interface TermsSource {
  shop: string | null;
  /** The trade profile's terms by document kind. */
  terms: Readonly<Record<string, readonly string[]>>;
  lang: LangCode | string;
  priceIncludesTaxDefault: boolean;
}

/** The suggested terms of a document kind, in the current language; empty when the shop switched them off. */
export function defaultTerms(kind: string, src: TermsSource): string {
  if (!suggestedOn(kind, src.shop)) return '';
  let text = Object.hasOwn(src.terms, kind) ? byLang(src.terms[kind], src.lang) : '';
  if (!src.priceIncludesTaxDefault) for (const [from, to] of EXCLUSIVE_SWAPS) text = text.split(from).join(to);
  return text;
}

// ---- export ----

// Two-letter country codes (India left out: a bill to India is not an export).
const COUNTRY_CODES = ('AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ '
  + 'CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GB GD GE GF GG GH GI '
  + 'GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK '
  + 'LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG '
  + 'PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM '
  + 'TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM ZW').split(' ');

export const exportCountryCodes = (): readonly string[] => COUNTRY_CODES;

let names: Intl.DisplayNames | null | undefined;
/** A country's English name from the platform, or its code when the platform has none. */
export function countryName(code: string): string {
  if (names === undefined) { try { names = new Intl.DisplayNames(['en'], { type: 'region' }); } catch { names = null; } }
  try { return names?.of(code) || code; } catch { return code; }
}

let sorted: Array<{ code: string; name: string }> | null = null;
export function exportCountries(): ReadonlyArray<{ code: string; name: string }> {
  sorted ??= COUNTRY_CODES.map((code) => ({ code, name: countryName(code) })).sort((a, b) => a.name.localeCompare(b.name, 'en'));
  return sorted;
}

export const blankExport = (): ExportInfo => ({ exportType: '', destinationCountryCode: '', shippingBillNumber: '', shippingBillDate: '', portCode: '' });
export const exportComplete = (x: ExportInfo): boolean => Boolean(x.exportType && x.destinationCountryCode);
/** A port code as typed: letters and digits only, upper case, at most 6. */
export const portCodeOf = (t: string): string => t.toUpperCase().replace(/[^A-Z0-9]/g, '').slice(0, 6);

// ---- delivery address ----

export const blankShipTo = (): ShipTo => ({ name: '', line1: '', line2: '', city: '', state: '', stateCode: '', pincode: '' });
export const shipToComplete = (s: ShipTo): boolean => Boolean(s.line1.trim() && s.city.trim() && s.stateCode);
export const pinCodeOf = (t: string): string => t.replace(/\D/g, '').slice(0, 6);

// ---- transport ----

export const TRANSPORT_LIMITS: Readonly<Record<keyof HeaderFields, number | null>> = {
  poNumber: 40, poDate: null, vehicleNumber: 20, transporterName: 100, ewayBillNumber: 12, dispatchNumber: 40, deliveryDate: null,
};

/** Typed and not exactly 12 digits: shown red, and the bill cannot be priced or saved. */
export const ewayBad = (h: HeaderFields): boolean => h.ewayBillNumber.trim() !== '' && !/^\d{12}$/.test(h.ewayBillNumber.trim());

export function transportFieldOf(k: keyof HeaderFields, t: string): string {
  let v = k === 'vehicleNumber' ? t.toUpperCase() : k === 'ewayBillNumber' ? t.replace(/\D/g, '') : t;
  const cap = TRANSPORT_LIMITS[k];
  if (cap !== null) v = v.slice(0, cap);
  return v;
}

/** The parts of the transport chip: vehicle, transporter, e-way bill and PO, as [text, value] pairs. */
export function transportParts(h: HeaderFields): Array<[template: string, value: string]> {
  const out: Array<[string, string]> = [];
  if (h.vehicleNumber.trim()) out.push(['{0}', h.vehicleNumber.trim()]);
  if (h.transporterName.trim()) out.push(['{0}', h.transporterName.trim()]);
  if (h.ewayBillNumber.trim()) out.push([markText('e-way {0}'), h.ewayBillNumber.trim()]);
  if (h.poNumber.trim()) out.push([markText('PO {0}'), h.poNumber.trim()]);
  return out;
}
