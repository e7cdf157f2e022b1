// What each section adds to its trade's profile. Toggles and choice lists of a section come from
// the toggle table and the trade lists; sections not named here add only those (or nothing).
import { sectionToggleDefaults } from './featureToggles';
import type { SectionProfile } from './profileTypes';
import { TRADE_LISTS } from './tradeLists';
import { TRADE_SECTIONS } from './sections';
import { TRADES, type TradeCode } from './trades';
import { WHOLESALE_REPORTS } from './baseProfiles';

type SectionRow = Omit<SectionProfile, 'prefs' | 'returnReasons' | 'supplierReturnReasons' | 'stockOutReasons'
  | 'challanReasons' | 'expenseCategories' | 'terms' | 'chargePresets'>;

const WHOLESALE: SectionRow = {
  party: ['priceListId', 'route'], docs: ['salesOrder', 'challan'], settings: ['salespersonPrint'], rolePresets: ['salesman'],
  reports: WHOLESALE_REPORTS, templates: { allowed: ['WHOLESALE'], defaults: {} },
};
const WARRANTY_LINE = ['warrantyTill', 'warrantyMonths', 'warrantyAuto'];
const AUTO_PARTS_COMMON: SectionRow = {
  labelFields: ['partNo', 'rack', 'mrp'], item: ['autoPart.*', 'lotOnly'], header: ['mechanicContactId'],
  purchaseLine: ['partNo'], party: ['isMechanic'],
};
const RX = ['rxRightSph', 'rxRightCyl', 'rxRightAxis', 'rxRightAdd', 'rxLeftSph', 'rxLeftCyl', 'rxLeftAxis', 'rxLeftAdd', 'rxPd', 'rxBy', 'rxDate'];

export const SECTION_ADDITIONS: Readonly<Partial<Record<`${TradeCode}/${string}`, SectionRow>>> = {
  'kirana/sweets': { docs: ['salesOrder'], header: ['orderMessage'], line: ['boxGrams', 'boxCount', 'madeOn', 'bestBefore'] },
  'kirana/delivery': { docs: ['delivery'] },
  'kirana/wholesale': WHOLESALE,
  'retail/electronics': {
    line: [...WARRANTY_LINE, 'uMarginCostRs', 'uMarginItc', 'uMarginWhy'], item: ['modelNo', 'warrantyMonths'], itemBlocks: ['serial'],
    templates: { allowed: ['ELECTRONICS'], defaults: { '*': 'ELECTRONICS' } },
    reports: ['warrantyRegister', 'oldItems', 'emiOwed', 'brandSchemes'], settings: ['serviceItems'], docs: ['jobOrder'], labelFields: ['modelNo'],
    header: ['emiFinancer', 'emiLoanNo', 'emiMonths', 'oldModel', 'oldImei', 'oldItemRs', 'oldItemPaise'],
  },
  'retail/building': {
    units: ['SQF', 'SQM', 'MTR', 'ROLL', 'BAG', 'BDL'], line: ['shadeCode', 'areaSqft', 'wastagePct', 'coverSqft', 'tintBase', 'tintColorants'],
    item: ['packSize', 'coverSqft', 'lotOnly'], templates: { allowed: [], defaults: { '*': 'BOLD_HEADER' } },
    header: ['projectName', 'masonContactId'], party: ['isMason'], reports: ['masonCommission'],
  },
  'retail/stationery': { item: ['packSize', 'rack', 'publisher', 'author', 'edition', 'isbn'], labelFields: ['rack'], settings: ['serviceItems', 'schoolKits'] },
  'retail/furniture': {
    line: [...WARRANTY_LINE, 'finish', 'madeSize'], item: ['modelNo', 'warrantyMonths', 'finish'],
    header: ['instalments', 'firstInstalmentOn', 'fittingOn'], reports: ['warrantyRegister', 'instalmentsDue', 'stockByPlace'],
  },
  'retail/electricals': {
    units: ['MTR', 'ROLL', 'SET'], line: [...WARRANTY_LINE, 'ratings', 'isiNo'], item: ['modelNo', 'warrantyMonths', 'ratings', 'isiNo'],
    header: ['projectName'], reports: ['warrantyRegister'], labelFields: ['modelNo'],
  },
  'retail/agri': {
    units: ['BAG', 'QTL', 'KGS', 'LTR', 'MLT', 'PKT'], item: ['agriInputType', 'manufacturer', 'packSize'], header: ['subsidyScheme', 'govtPosRef'],
    party: ['village', 'landAcres', 'crop', 'harvestOn'], settings: ['agriLicence'],
    reports: ['batchStock', 'pesticideRegister', 'fertiliserRegister', 'seedRegister'], labelFields: ['batch', 'expiry'],
  },
  'retail/optical': {
    units: ['PAIR'], header: [...RX, 'readyOn'], line: ['lensType', 'frameSize', 'frameColour', 'frameMaterial'],
    item: ['modelNo', 'lensType', 'frameSize', 'frameColour', 'frameMaterial', 'lensSph', 'lensCyl', 'lensIndex', 'lensCoating', 'lensLastsDays'],
    party: [...RX, 'rxHistory'], reports: ['readyList', 'lensStock', 'lensDue'], labelFields: ['modelNo'],
  },
  'retail/wholesale': WHOLESALE,
  'retail/scrap': { docs: ['scrap'], units: ['KGS', 'QTL', 'TON', 'NOS'] },
  'retail/empties': { docs: ['empties'] },
  'pharmacy/wholesale': WHOLESALE,
  'restaurant/rooms': { docs: ['roomStay'], reports: ['roomOccupancy', 'roomRevenue', 'roomMovements', 'roomInHouse'] },
  'garments/wholesale': WHOLESALE,
  'garments/textile': { docs: ['textileTerms'], item: ['designNo', 'quality'] },
  'automobile/parts': {
    ...AUTO_PARTS_COMMON, templates: { allowed: ['AUTO_PARTS', 'WHOLESALE', 'TRANSPORT'], defaults: { '*': 'AUTO_PARTS' } },
    reports: ['stockExpiry', 'brandSchemes'], line: ['partNo', ...WARRANTY_LINE],
  },
  'automobile/workshop': {
    ...AUTO_PARTS_COMMON,
    templates: { allowed: ['AUTO_PARTS', 'WHOLESALE', 'TRANSPORT', 'AUTO_WORKSHOP', 'SERVICES'], defaults: { '*': 'AUTO_PARTS', invoice: 'AUTO_WORKSHOP', estimate: 'AUTO_WORKSHOP' } },
    reports: ['stockExpiry', 'brandSchemes', 'staffSheetAuto'],
    header: ['mechanicContactId', 'fuelType', 'jobCardNo', 'nextServiceDate', 'nextServiceKm'],
    line: ['partNo', ...WARRANTY_LINE, 'staff'], docs: ['estimate', 'jobOrder'], settings: ['garageLicence'], compositionRateBps: 600,
  },
  'automobile/vehicles': {
    templates: { allowed: ['WHOLESALE', 'TRANSPORT'], defaults: { '*': 'WHOLESALE' } },
    line: ['vChassisNo', 'vEngineNo', 'vColour', 'vKeyNo', 'vBatteryNo', 'vMarginCostRs', 'vMarginSource', 'vMarginItc', 'vMarginRate', 'vMarginWhy', 'freeServices', ...WARRANTY_LINE],
    header: ['hypothecation', 'hypothecationLoanNo', 'insuranceTill', 'buyerPan', 'aadhaarLast4', 'nomineeName', 'nomineeRelation'],
    docs: ['salesOrder'], item: ['warrantyMonths', 'freeServices'],
    reports: ['vehicleStock', 'dealerStock', 'vehicleBookings', 'financePending', 'insuranceRtoDue', 'chassisMargin', 'hypothecationRegister', 'usedVehicles', 'bookingBoard', 'vehicleEnquiries'],
    settings: ['tcsPanel', 'dealerLicence'],
  },
  'services/gym': { docs: ['enrolment'], enrolment: ['memberNo', 'trainerName', 'lockerNo', 'accessCardNo', 'familyMembers'] },
  'services/coaching': { docs: ['enrolment'], enrolment: ['studentName', 'classBatch', 'guardianPhone'] },
  'services/subscription': { docs: ['enrolment'], enrolment: ['accountNo', 'deviceSerial', 'connectionAddress', 'area', 'packageName'] },
  'services/rental': { docs: ['rental'] },
  'services/tailoring': { docs: ['jobOrder'] },
  'services/events': { docs: ['jobOrder'] },
  'services/laundry': { docs: ['laundry'] },
  'services/manpower': { docs: ['manpower'] },
  'services/amc': { docs: ['amc'] },
  'services/agent': { docs: ['travel'] },
  'services/recharge': { docs: ['recharge'] },
  'services/printing': { docs: ['jobOrder', 'printJob'] },
  'transport/courier': { docs: ['courier'] },
  'jewellery/diamonds': { docs: ['diamonds'] },
  'mandi/warehouse': { docs: ['warehouse'] },
  'mandi/dairy': { docs: ['dairy'] },
  'manufacturing/mill': { docs: ['mill'] },
  'manufacturing/tiles': { item: ['tileShade', 'calibre', 'tileGrade'], docs: ['loads'] },
  'manufacturing/chemicals': { item: ['hazardClass', 'sdsRef', 'packing'], docs: ['loads'] },
  'clinic/lab': { docs: ['lab'] },
  'clinic/dental': { docs: ['care'] },
  'clinic/physio': { docs: ['care'] },
  'clinic/vet': { docs: ['care'] },
};

function build(trade: TradeCode, code: string): SectionProfile {
  const key = `${trade}/${code}` as const;
  const prefs = sectionToggleDefaults(trade, code);
  return Object.freeze({
    ...SECTION_ADDITIONS[key],
    ...TRADE_LISTS[key],
    ...(Object.keys(prefs).length > 0 ? { prefs } : {}),
  });
}

/** Per trade, the partial profile of each of its sections. */
export const SECTION_PROFILES: Readonly<Record<TradeCode, Readonly<Record<string, SectionProfile>>>> = Object.fromEntries(
  TRADES.map((t) => [t, Object.fromEntries(TRADE_SECTIONS[t].map((s) => [s.code, build(t, s.code)]))]),
) as Record<TradeCode, Record<string, SectionProfile>>;
