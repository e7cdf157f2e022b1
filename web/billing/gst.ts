// Which kind of document a bill is, under which GST heads its tax is shown, and the GSTIN check.
import { currentCountry, type CountryProfile } from '../cloud/country';
import { markText, translate } from '../i18n/translate';
import { priceLine } from './arithmetic';
import { istDayOf, isIsoDay, momentMs } from './day';
import { int, sumSafe } from './round';

export { istDayOf } from './day';

export const UTGST_STATES: readonly string[] = ['04', '26', '31', '35', '38'];
export type RegistrationType = 'regular' | 'composition' | 'unregistered' | 'sez' | 'government';
export type TaxDocumentKind = 'TAX_INVOICE' | 'BILL_OF_SUPPLY';
export const COMPOSITION_DECLARATION = markText('Composition taxable person, not eligible to collect tax on supplies');
export const MIXED_TITLE_FROM = '2026-11-06T00:00:00+05:30';
export const SERVICE_BOS_FROM = '2026-11-03T00:00:00+05:30';

export interface BusinessTaxFields {
  registrationType?: string | null;
  gstin?: string | null;
  gstRegisteredOn?: string | null;
  stateCode?: string | null;
}

export interface PartyTaxFields {
  gstin?: string | null;
  stateCode?: string | null;
}

export interface Registration {
  registrationType: string | null;
  gstin: string | null;
  beforeGst: boolean;
}

export interface LineTaxHeads {
  cgstPaise: number;
  sgstPaise: number;
  igstPaise: number;
  cgstBps: number;
  sgstBps: number;
  igstBps: number;
}

export interface TaxSplit {
  intraState: boolean;
  stateHead: 'SGST' | 'UTGST';
  lines: LineTaxHeads[];
  totals: { cgstPaise: number; sgstPaise: number; igstPaise: number };
}

export function registrationOn(business: BusinessTaxFields, day: string): Registration {
  const from = typeof business.gstRegisteredOn === 'string' ? business.gstRegisteredOn.slice(0, 10) : '';
  if (isIsoDay(from) && day < from) return { registrationType: 'unregistered', gstin: null, beforeGst: true };
  return { registrationType: business.registrationType ?? null, gstin: business.gstin ?? null, beforeGst: false };
}

function typeOn(business: BusinessTaxFields, day: string): string {
  return String(registrationOn(business, day).registrationType ?? '').trim().toLowerCase();
}

export function sellerDocKind(business: BusinessTaxFields | null | undefined, day: string = istDayOf()): TaxDocumentKind | null {
  if (!business) return null;
  const t = typeOn(business, day);
  return t === 'regular' || t === 'sez' || t === 'government' ? 'TAX_INVOICE' : 'BILL_OF_SUPPLY';
}

export function billOfSupplyReason(
  business: BusinessTaxFields | null | undefined,
  day: string = istDayOf(),
): 'composition' | 'unregistered' | null {
  if (!business || sellerDocKind(business, day) === 'TAX_INVOICE') return null;
  return typeOn(business, day) === 'composition' ? 'composition' : 'unregistered';
}

export function isComposition(registrationType: string | null | undefined): boolean {
  return String(registrationType ?? '').trim().toLowerCase() === 'composition';
}

function code(v: string | null | undefined): string | null {
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : null;
}

/** The bill's chosen code, else the party's GSTIN state, else the party's state, else the fallback. */
export function placeOfSupplyOf(
  chosen: string | null | undefined,
  party: PartyTaxFields | null | undefined,
  fallback?: string | null,
): string | null {
  const c = code(chosen);
  if (c) return c;
  const g = (party?.gstin ?? '').trim().slice(0, 2);
  if (/^\d\d$/.test(g)) return g;
  return code(party?.stateCode) ?? code(fallback);
}

function isOutsideSupply(supplyType: string | null | undefined): boolean {
  const t = String(supplyType ?? '').trim().toUpperCase();
  return t === 'SEZ' || t === 'EXPORT';
}

/** SEZ and export supplies are never intra-state, whatever the place of supply. */
export function isIntraState(
  sellerState: string | null | undefined,
  placeOfSupply: string | null | undefined,
  supplyType?: string | null,
): boolean {
  if (isOutsideSupply(supplyType)) return false;
  const s = code(sellerState);
  return s !== null && s === code(placeOfSupply);
}

/** Intra-state the odd paisa goes to CGST; inter-state the whole tax is IGST. */
export function splitTax(taxPaise: number, intra: boolean): { cgstPaise: number; sgstPaise: number; igstPaise: number } {
  const t = int(taxPaise);
  if (!intra) return { cgstPaise: 0, sgstPaise: 0, igstPaise: t };
  const cgst = Math.floor((t + 1) / 2);
  return { cgstPaise: cgst, sgstPaise: t - cgst, igstPaise: 0 };
}

/**
 * The GST heads of a bill; null unless it is a tax invoice with both states known. The supply
 * type matters: an SEZ or export supply is IGST even when the place of supply is the seller's state.
 */
export function taxSplit(
  lines: readonly { taxPaise: number; gstRateBps: number }[],
  sellerState: string | null | undefined,
  placeOfSupply: string | null | undefined,
  kind: TaxDocumentKind | string | null | undefined,
  supplyType?: string | null,
): TaxSplit | null {
  if (kind !== 'TAX_INVOICE' || !code(sellerState) || !code(placeOfSupply)) return null;
  const intra = isIntraState(sellerState, placeOfSupply, supplyType);
  const heads = lines.map((l) => {
    const s = splitTax(l.taxPaise, intra);
    const rate = int(l.gstRateBps);
    return intra
      ? { ...s, cgstBps: rate / 2, sgstBps: rate / 2, igstBps: 0 }
      : { ...s, cgstBps: 0, sgstBps: 0, igstBps: rate };
  });
  return {
    intraState: intra,
    stateHead: intra && UTGST_STATES.includes(code(placeOfSupply) as string) ? 'UTGST' : 'SGST',
    lines: heads,
    totals: {
      cgstPaise: sumSafe(heads.map((h) => h.cgstPaise)),
      sgstPaise: sumSafe(heads.map((h) => h.sgstPaise)),
      igstPaise: sumSafe(heads.map((h) => h.igstPaise)),
    },
  };
}

export interface SavedBillForSplit {
  lines?: readonly { taxPaise?: number | null; gstRateBps?: number | null }[] | null;
  charges?: readonly { amountPaise?: number | null; gstRateBps?: number | null }[] | null;
  placeOfSupplyStateCode?: string | null;
  supplyType?: string | null;
}

/** The heads of a saved or local bill: stored line taxes, charges' tax worked again. */
export function savedBillTaxSplit(
  bill: SavedBillForSplit,
  seller: BusinessTaxFields,
  kind: TaxDocumentKind | string | null | undefined,
): TaxSplit | null {
  const sellerState = code(seller.stateCode) ?? (code(seller.gstin)?.slice(0, 2) || null);
  const pos = bill.placeOfSupplyStateCode;
  const evenTax = kind === 'TAX_INVOICE' && isIntraState(sellerState, pos, bill.supplyType);
  const rows = [
    ...(bill.lines ?? []).map((l) => ({ taxPaise: int(l.taxPaise), gstRateBps: int(l.gstRateBps) })),
    ...(bill.charges ?? []).map((c) => ({
      taxPaise: priceLine({
        qtyMillis: 1000,
        unitPricePaise: int(c.amountPaise),
        gstRateBps: int(c.gstRateBps),
        priceIncludesTax: false,
        evenTax,
      }).taxPaise,
      gstRateBps: int(c.gstRateBps),
    })),
  ];
  return taxSplit(rows, sellerState, pos, kind, bill.supplyType);
}

// ---- GSTIN ----

const GSTIN_RE = /^\d{2}[A-Z]{5}\d{4}[A-Z][A-Z1-9]Z[A-Z0-9]$/;
const ALPHABET = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ';

function isGstinState(s: string): boolean {
  const n = Number(s);
  return (n >= 1 && n <= 38) || s === '96' || s === '97' || s === '99';
}

/** The check character of the first 14 characters of a GSTIN. */
export function gstinCheckChar(first14: string): string {
  let sum = 0;
  for (let i = 0; i < 14; i++) {
    const p = ALPHABET.indexOf(first14[i]) * (i % 2 === 0 ? 1 : 2);
    sum += Math.floor(p / 36) + (p % 36);
  }
  return ALPHABET[(36 - (sum % 36)) % 36];
}

export function gstinProblem(text: string | null | undefined): string | null {
  const g = String(text ?? '').trim().toUpperCase();
  if (g === '') return null;
  if (!GSTIN_RE.test(g)) return translate('A GSTIN is 15 letters and digits, like 24ABCDE1234F1Z6 — check what you typed');
  if (!isGstinState(g.slice(0, 2))) return translate('The first two digits of this GSTIN are not a state — check them');
  if (gstinCheckChar(g.slice(0, 14)) !== g[14]) return translate('This GSTIN is not valid — check the last character');
  return null;
}

// ---- country profile ----

type TaxProfile = Pick<CountryProfile, 'code' | 'taxHeads' | 'money'>;

const TAX_ID_CHECKS: Readonly<Record<string, (t: string) => string | null>> = { IN: gstinProblem };
const TAX_HEADS: Readonly<Record<string, typeof taxSplit>> = { IN_GST: taxSplit };

export function taxIdProblem(text: string | null | undefined, profile: TaxProfile = currentCountry()): string | null {
  const check = Object.hasOwn(TAX_ID_CHECKS, profile.code) ? TAX_ID_CHECKS[profile.code] : null;
  return check ? check(String(text ?? '')) : null;
}

export function isValidTaxId(text: string | null | undefined): boolean {
  return String(text ?? '').trim() !== '' && taxIdProblem(text) === null;
}

export function taxHeadsFor(profile: TaxProfile = currentCountry()): typeof taxSplit {
  return Object.hasOwn(TAX_HEADS, profile.taxHeads) ? TAX_HEADS[profile.taxHeads] : taxSplit;
}

export function currencySymbol(): string {
  return currentCountry().money.symbol;
}

// ---- title and the service rules ----

export function docTitle(kind: TaxDocumentKind | string | null | undefined, status?: string | null, mixed = false): string {
  const draft = status === 'DRAFT';
  if (kind === 'TAX_INVOICE') {
    if (mixed) return draft ? translate('DRAFT TAX INVOICE CUM BILL OF SUPPLY') : translate('TAX INVOICE CUM BILL OF SUPPLY');
    return draft ? translate('DRAFT TAX INVOICE') : translate('TAX INVOICE');
  }
  return draft ? translate('DRAFT BILL OF SUPPLY') : translate('BILL OF SUPPLY');
}

export interface ServiceRuleLine {
  hsnCode?: string | null;
  gstRateBps?: number | null;
  taxPaise?: number | null;
  cessPaise?: number | null;
}

export function isZeroTaxServiceLine(l: ServiceRuleLine): boolean {
  return (
    int(l.gstRateBps) === 0 &&
    int(l.taxPaise) === 0 &&
    int(l.cessPaise) === 0 &&
    /^99\d{4}/.test(String(l.hsnCode ?? '').trim())
  );
}

function onOrAfter(date: unknown, cutOver: string): boolean {
  const ms = momentMs(date);
  return ms !== null && ms >= Date.parse(cutOver);
}

export function kindAfterServiceRule(
  kind: TaxDocumentKind | string | null | undefined,
  date: unknown,
  lines: readonly ServiceRuleLine[],
): TaxDocumentKind | string | null | undefined {
  if (kind === 'TAX_INVOICE' && onOrAfter(date, SERVICE_BOS_FROM) && lines.length > 0 && lines.every(isZeroTaxServiceLine)) {
    return 'BILL_OF_SUPPLY';
  }
  return kind;
}

export function isMixedSupplyTitle(
  kind: TaxDocumentKind | string | null | undefined,
  date: unknown,
  lines: readonly ServiceRuleLine[],
): boolean {
  return (
    kind === 'TAX_INVOICE' &&
    onOrAfter(date, MIXED_TITLE_FROM) &&
    lines.some(isZeroTaxServiceLine) &&
    lines.some((l) => int(l.taxPaise) > 0)
  );
}
