// Reverse charge on purchases: the categories of supply where the shop pays the GST itself, each
// offered from the day it came into force, and the scrap categories a weight purchase suggests.
import { markText } from '../../i18n/translate';

export interface RcmCategory {
  code: string;
  label: string;
  /** First day the category is offered ("YYYY-MM-DD"). */
  from: string;
  /** Reverse charge only when the seller is unregistered; it travels with the category and filters nothing. */
  unregisteredOnly: boolean;
  hint: string;
}

const C = (code: string, label: string, from: string, unregisteredOnly: boolean, hint: string): RcmCategory =>
  ({ code, label, from, unregisteredOnly, hint });
const GST_START = '2017-07-01';

export const METAL_SCRAP_FROM = '2024-10-10';
export const SCRAP_NEW_FROM = '2026-11-01';

export const RCM_CATEGORIES: readonly RcmCategory[] = [
  C('GTA', markText('Goods transport (freight) by a transport agency'), GST_START, false,
    markText('The transporter charged no GST and did not print the Annexure III declaration.')),
  C('LEGAL', markText('Advocate or legal services'), GST_START, false, markText('From an individual advocate or firm of advocates, for a business.')),
  C('ARBITRATION', markText('Arbitral tribunal services'), GST_START, false, markText('Service by an arbitral tribunal.')),
  C('SPONSORSHIP', markText('Sponsorship services'), GST_START, false, markText('From anyone, to a company or firm.')),
  C('DIRECTOR', markText("Director's services"), GST_START, false, markText('Fees to a director who is not an employee.')),
  C('INSURANCE_AGENT', markText('Insurance agent services'), GST_START, false,
    markText("Commission to an insurance agent, for an insurance company's business.")),
  C('RECOVERY_AGENT', markText('Recovery agent services'), GST_START, false, markText('Recovery agent of a bank, financial institution or NBFC.')),
  C('SECURITY', markText('Security personnel services'), GST_START, false,
    markText('From someone who is not a company, to a registered person. (Manpower in general is NOT reverse charge: it is 18% forward.)')),
  C('RENT_PROPERTY', markText('Rent of a building or land from an unregistered owner'), GST_START, true,
    markText('Non-residential rent from an unregistered owner; residential rent only for a dwelling taken by a registered person.')),
  C('RENT_VEHICLE', markText('Motor vehicle hired without a driver-operator, from a non-company'), GST_START, false,
    markText('Supplier is not a company, the shop is a company.')),
  C('IMPORT_SERVICE', markText('Service from outside India'), GST_START, false, markText('Import of service from a supplier outside India.')),
  C('AGRICULTURIST', markText('Raw cotton, tobacco leaves, cashew (unshelled) or tendu leaves from a farmer'), GST_START, true,
    markText('Bought from an agriculturist.')),
  C('SILK_YARN', markText('Silk yarn from its maker'), GST_START, false, markText('Silk yarn bought from the person who made it.')),
  C('METAL_SCRAP', markText('Metal scrap from an unregistered seller'), METAL_SCRAP_FROM, true,
    markText('Scrap of metals in chapters 72 to 81, from 10 Oct 2024.')),
  C('GOVT_SALE', markText('Used vehicles, scrap or seized goods sold by the government'), GST_START, false,
    markText('Sold by a government department or local authority.')),
  C('SCRAP_NEW', markText('Used cooking oil, plastic, tyre or e-waste scrap from an unregistered seller'), SCRAP_NEW_FROM, true,
    markText('Added by notification 04/2026-CT(Rate), from 1 Nov 2026.')),
];

/** The categories in force on a day, in list order. */
export function rcmCategoriesOn(day: string): RcmCategory[] {
  return RCM_CATEGORIES.filter((c) => c.from <= day);
}

export function rcmCategory(code: string | null | undefined): RcmCategory | null {
  return RCM_CATEGORIES.find((c) => c.code === code) ?? null;
}

const NEW_SCRAP_PREFIXES = ['1518', '3915', '4004', '8549'];

/** The reverse-charge scrap category an HSN code falls in on a day, if any. */
export function scrapRcmCategory(hsn: string | null | undefined, day: string): 'METAL_SCRAP' | 'SCRAP_NEW' | null {
  const code = String(hsn ?? '').trim();
  if (!/^\d{4,8}$/.test(code)) return null;
  const chapter = Number(code.slice(0, 2));
  if (chapter >= 72 && chapter <= 81) return day >= METAL_SCRAP_FROM ? 'METAL_SCRAP' : null;
  if (NEW_SCRAP_PREFIXES.some((p) => code.startsWith(p))) return day >= SCRAP_NEW_FROM ? 'SCRAP_NEW' : null;
  return null;
}

/** A seller with no GSTIN selling listed scrap: the shop pays the GST. */
export function suggestsScrapRcm(gstin: string | null | undefined, hsn: string | null | undefined, day: string): boolean {
  return String(gstin ?? '').trim() === '' && scrapRcmCategory(hsn, day) !== null;
}
