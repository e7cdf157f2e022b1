// The trade profile record: the defaults and choices that fit the forms and lists to one trade.
import type { LangTriple } from './langTriple';
import type { ChallanReason, ChargePreset, StockOutReason } from './listTypes';
import type { TradePrefs } from './featureToggles';

export const GENERAL_TEMPLATES = [
  'CLASSICAL', 'MINIMAL', 'BRAND_FORWARD', 'MODERN', 'BOLD_HEADER', 'ELEGANT_SERIF', 'COMPACT', 'COLOURFUL', 'MONOCHROME',
] as const;

export const TRADE_TEMPLATES = [
  'RETAIL', 'WHOLESALE', 'PHARMACY', 'RESTAURANT', 'GARMENTS', 'SERVICES', 'TRANSPORT', 'EXPORT', 'KIRANA',
  'AUTO_PARTS', 'AUTO_WORKSHOP', 'ELECTRONICS',
] as const;

export const TEMPLATE_IDS = [...GENERAL_TEMPLATES, ...TRADE_TEMPLATES] as const;
export type TemplateId = (typeof TEMPLATE_IDS)[number];

export type ProfileDocKind =
  | 'invoice' | 'quotation' | 'estimate' | 'proforma' | 'salesOrder' | 'challan' | 'creditNote' | 'salesDebitNote'
  | 'receipt' | 'purchaseBill' | 'purchaseOrder' | 'supplierDebitNote' | 'jobOrder' | 'consignmentNote'
  | 'contractProject' | 'mandi' | 'realty'
  | 'delivery' | 'enrolment' | 'rental' | 'roomStay' | 'laundry' | 'manpower' | 'amc' | 'travel' | 'recharge'
  | 'printJob' | 'courier' | 'diamonds' | 'warehouse' | 'dairy' | 'lab' | 'care' | 'mill' | 'loads' | 'scrap'
  | 'empties' | 'textileTerms';

export type ItemBlock = 'barcode' | 'mrp' | 'otherUnits' | 'stockRule' | 'description' | 'batch' | 'serial' | 'variants' | 'cess';

export type SettingsPanel =
  | 'fssai' | 'udyam' | 'mrpColumn' | 'stockRule' | 'salespersonPrint' | 'drugLicence' | 'serviceItems' | 'tcsPanel'
  | 'vehicleDocs' | 'bisLicence' | 'contractorLicence' | 'apmcLicence' | 'agriLicence' | 'schoolKits' | 'garageLicence'
  | 'dealerLicence';

export type LabelField = 'mrp' | 'batch' | 'expiry' | 'rack' | 'size' | 'colour' | 'articleNo' | 'huid' | 'netWt' | 'purity' | 'modelNo' | 'partNo';

export type RolePreset =
  | 'cashier' | 'salesman' | 'pharmacist' | 'captain' | 'cook' | 'parts_counter' | 'sales_executive' | 'service_advisor'
  | 'technician' | 'booking_clerk' | 'site_engineer' | 'yard_clerk' | 'patti_clerk' | 'payout_cashier';

export type Paper = 'A4' | 'A5' | 'THERMAL_80';

export interface ProfileTemplates {
  readonly allowed: readonly TemplateId[];
  /** Document kind, or "*" for every kind, to the template it starts with. */
  readonly defaults: Readonly<Record<string, TemplateId>>;
}

export interface TradeProfile {
  readonly header: readonly string[];
  readonly line: readonly string[];
  readonly item: readonly string[];
  readonly party: readonly string[];
  readonly purchaseHeader: readonly string[];
  readonly purchaseLine: readonly string[];
  readonly enrolment: readonly string[];
  readonly itemBlocks: readonly ItemBlock[];
  readonly docs: readonly ProfileDocKind[];
  readonly templates: ProfileTemplates;
  readonly reports: readonly string[];
  readonly settings: readonly SettingsPanel[];
  readonly prefs: Readonly<TradePrefs>;
  readonly returnReasons: readonly LangTriple[];
  readonly supplierReturnReasons: readonly LangTriple[];
  readonly stockOutReasons: readonly StockOutReason[];
  readonly challanReasons: readonly ChallanReason[];
  readonly expenseCategories: readonly LangTriple[];
  readonly terms: Readonly<Record<string, LangTriple>>;
  readonly labelFields: readonly LabelField[];
  readonly rolePresets: readonly RolePreset[];
  readonly chargePresets: readonly ChargePreset[];
  /** [first axis, second axis or null]; null: the item form's own Size and Colour. */
  readonly variantAxes: readonly [string, string | null] | null;
  readonly units: readonly string[];
  readonly gstSlabsBps: readonly number[];
  readonly defaultGstBps: number;
  readonly compositionRateBps: number;
  readonly paper: Paper;
}

/** What a section adds; only the fields it names. */
export type SectionProfile = Partial<TradeProfile>;

/** The twenty list fields that sections extend by union. */
export const PROFILE_LIST_KEYS = [
  'header', 'line', 'item', 'party', 'purchaseHeader', 'purchaseLine', 'enrolment', 'itemBlocks', 'docs', 'reports',
  'settings', 'returnReasons', 'stockOutReasons', 'supplierReturnReasons', 'challanReasons', 'expenseCategories',
  'labelFields', 'rolePresets', 'chargePresets', 'units',
] as const satisfies readonly (keyof TradeProfile)[];

export const EMPTY_PROFILE: TradeProfile = Object.freeze({
  header: [], line: [], item: [], party: [], purchaseHeader: [], purchaseLine: [], enrolment: [],
  itemBlocks: [], docs: [], templates: { allowed: [], defaults: {} }, reports: [], settings: [], prefs: {},
  returnReasons: [], supplierReturnReasons: [], stockOutReasons: [], challanReasons: [], expenseCategories: [],
  terms: {}, labelFields: [], rolePresets: [], chargePresets: [], variantAxes: null, units: [], gstSlabsBps: [],
  defaultGstBps: 0, compositionRateBps: 100, paper: 'A4',
});
