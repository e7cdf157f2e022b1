// The base profile of each trade, before any section is merged. Toggle defaults come from the
// toggle table and the choice lists from the trade lists, so each fact is written once.
import { markText } from '../i18n/translate';
import { baseToggleDefaults } from './featureToggles';
import { EMPTY_PROFILE, TRADE_TEMPLATES, type TradeProfile } from './profileTypes';
import { TRADE_LISTS } from './tradeLists';
import type { TradeCode } from './trades';

type BaseRow = Omit<Partial<TradeProfile>, 'prefs' | 'returnReasons' | 'supplierReturnReasons' | 'stockOutReasons'
  | 'challanReasons' | 'expenseCategories' | 'terms' | 'chargePresets'>;

function base(trade: TradeCode, row: BaseRow): TradeProfile {
  return Object.freeze({ ...EMPTY_PROFILE, ...TRADE_LISTS[trade], ...row, prefs: baseToggleDefaults(trade) });
}

const SLABS = [0, 500, 1800];
const SALES_DOCS = ['invoice', 'quotation', 'proforma', 'salesOrder', 'challan', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'] as const;
const WHOLESALE_REPORTS = ['othSalesman', 'othRoute', 'othSlab', 'whDuesRoute', 'whDuesSalesman'];

export const BASE_PROFILES: Readonly<Record<TradeCode, TradeProfile>> = {
  kirana: base('kirana', {
    units: ['KGS', 'GMS', 'LTR', 'MLT', 'PCS', 'DOZ', 'PKT', 'BOX', 'BAG', 'TIN'], gstSlabsBps: SLABS, defaultGstBps: 500,
    compositionRateBps: 100, paper: 'THERMAL_80', templates: { allowed: ['KIRANA', 'RETAIL', 'WHOLESALE'], defaults: { '*': 'KIRANA' } },
    rolePresets: ['cashier'], labelFields: ['mrp'],
    docs: ['invoice', 'creditNote', 'receipt', 'purchaseBill', 'supplierDebitNote'], reports: ['dailyKhata', 'stockExpiry'],
    settings: ['fssai', 'udyam', 'mrpColumn', 'stockRule'], itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'batch', 'cess'],
    item: ['brand', 'expiryOn'], party: ['birthday'], purchaseHeader: ['lrNumber', 'transporterName'],
  }),
  retail: base('retail', {
    units: ['PCS', 'BOX', 'PKT', 'DOZ', 'KGS', 'LTR', 'SET', 'PAIR'], gstSlabsBps: SLABS, defaultGstBps: 1800,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['RETAIL', 'WHOLESALE', 'TRANSPORT', 'EXPORT'], defaults: { '*': 'RETAIL' } },
    rolePresets: ['cashier', 'salesman'], labelFields: ['mrp'],
    docs: SALES_DOCS, reports: ['stockExpiry'], settings: ['udyam', 'mrpColumn', 'stockRule', 'salespersonPrint'],
    itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'batch', 'cess', 'variants'],
    header: ['deliveryTime', 'paymentTerms'], item: ['brand'], party: ['birthday', 'priceListId'], purchaseHeader: ['lrNumber', 'transporterName'],
  }),
  pharmacy: base('pharmacy', {
    units: ['PCS', 'STRIP', 'BOX', 'BTL', 'PKT', 'MLT', 'GMS', 'TUBE'], gstSlabsBps: SLABS, defaultGstBps: 500,
    compositionRateBps: 100, paper: 'A5', templates: { allowed: ['PHARMACY', 'WHOLESALE'], defaults: { '*': 'PHARMACY' } },
    rolePresets: ['pharmacist', 'cashier'], labelFields: ['mrp', 'batch', 'expiry', 'rack'],
    docs: ['invoice', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'],
    reports: ['scheduleRegister', 'refills', 'expiryReturns', 'stockExpiry', 'batchStock', 'doctorSales'],
    settings: ['drugLicence', 'udyam', 'mrpColumn', 'stockRule'], itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'batch'],
    header: ['patientName', 'patientAge', 'doctorName', 'doctorRegNo', 'patientPhone', 'patientAddress', 'prescriptionNo', 'prescriptionDate', 'pharmacistName'],
    item: ['saltComposition', 'drugSchedule', 'manufacturer', 'packSize', 'coldChain', 'rack'],
    party: ['patientAge', 'regularDoctor', 'chronic', 'chronicMeds', 'allergy', 'mrpDiscountPct', 'messageLang', 'drugLicenceNo', 'dlValidTill'],
  }),
  restaurant: base('restaurant', {
    units: ['PLT', 'PCS', 'NOS', 'LTR', 'MLT', 'GMS'], gstSlabsBps: [500, 1800], defaultGstBps: 500,
    compositionRateBps: 500, paper: 'THERMAL_80', templates: { allowed: ['RESTAURANT'], defaults: { '*': 'RESTAURANT' } },
    rolePresets: ['captain', 'cook', 'cashier'], variantAxes: [markText('Portion'), null],
    docs: ['invoice', 'creditNote', 'receipt', 'purchaseBill'], reports: ['restaurantReports', 'waiterSales'],
    settings: ['fssai', 'udyam'], itemBlocks: ['description', 'variants'],
    header: ['tableName', 'orderType', 'covers', 'kotNumbers'], item: ['foodMark', 'addOnIds', 'notePresets', 'tracksStock'],
    party: ['birthday', 'anniversary', 'foodPref', 'allergy'],
  }),
  garments: base('garments', {
    units: ['PCS', 'MTR', 'PAIR', 'SET', 'DOZ', 'BOX'], gstSlabsBps: [500, 1800], defaultGstBps: 500,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['GARMENTS', 'WHOLESALE', 'TRANSPORT', 'EXPORT'], defaults: { '*': 'GARMENTS' } },
    rolePresets: ['salesman', 'cashier'], labelFields: ['size', 'colour', 'mrp', 'articleNo'], variantAxes: [markText('Size'), markText('Colour')],
    docs: [...SALES_DOCS, 'jobOrder'],
    reports: ['garmentsAttributes', 'garmentsCommission', 'variantSales', 'garSalesman', 'garStockAge', 'garSellThrough', 'garArticleProfit', 'garSupplierMargin', 'garB2cLarge', 'jobWorkGarments'],
    settings: ['udyam', 'mrpColumn', 'stockRule', 'salespersonPrint'], itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'variants'],
    header: ['agentName', 'baleCount', 'deliveryTime', 'paymentTerms'], item: ['articleNo', 'brand', 'season', 'gender', 'fabric'],
    party: ['birthday', 'anniversary', 'sizeNotes', 'agentName'], purchaseHeader: ['lrNumber', 'transporterName', 'agentName'],
  }),
  automobile: base('automobile', {
    units: ['PCS', 'SET', 'PAIR', 'LTR', 'MLT', 'KGS', 'BOX'], gstSlabsBps: [500, 1800], defaultGstBps: 1800,
    compositionRateBps: 100, paper: 'A4',
    rolePresets: ['parts_counter', 'sales_executive', 'service_advisor', 'technician', 'cashier'],
    docs: ['invoice', 'quotation', 'proforma', 'challan', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'],
    reports: ['autoCommission', 'autoClaims', 'autoExchange', 'warrantyRegister', 'vehicleSales', 'oldItems'],
    settings: ['udyam', 'serviceItems', 'mrpColumn', 'stockRule', 'salespersonPrint'], itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'serial', 'batch'],
    header: ['vehicleRegNo', 'vehicleMake', 'vehicleModel', 'vehicleVariant', 'vehicleYear', 'chassisNo', 'engineNo', 'kmReading', 'deliveryTime', 'paymentTerms', 'oldModel', 'oldItemRs', 'oldItemPaise'],
    item: ['brand'], party: ['vehicleNos', 'priceListId'], purchaseHeader: ['lrNumber', 'transporterName'],
  }),
  services: base('services', {
    units: ['NOS', 'PCS', 'SET', 'MLT', 'GMS'], gstSlabsBps: SLABS, defaultGstBps: 1800,
    compositionRateBps: 600, paper: 'THERMAL_80', templates: { allowed: ['SERVICES', 'RETAIL'], defaults: { '*': 'SERVICES' } },
    rolePresets: ['cashier'],
    docs: ['invoice', 'quotation', 'estimate', 'creditNote', 'receipt', 'purchaseBill', 'supplierDebitNote'], reports: ['dailyKhata', 'staffSheet'],
    settings: ['udyam', 'serviceItems'], itemBlocks: ['barcode', 'mrp', 'stockRule', 'description', 'batch'],
    line: ['staff'], item: ['brand'], party: ['birthday', 'anniversary'],
  }),
  transport: base('transport', {
    units: ['NOS', 'KGS', 'QTL', 'TON', 'BAG', 'BOX'], gstSlabsBps: SLABS, defaultGstBps: 1800,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['TRANSPORT'], defaults: { '*': 'TRANSPORT' } },
    rolePresets: ['booking_clerk', 'cashier'],
    docs: ['invoice', 'consignmentNote', 'quotation', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'supplierDebitNote'],
    reports: ['lrRegister', 'lrPending', 'lrTransit', 'lrUnbilled', 'lrStatement', 'lrMonthly', 'lrOutstanding', 'gtaInward', 'tdsCerts'],
    settings: ['udyam', 'serviceItems', 'vehicleDocs'], itemBlocks: ['description'],
    header: ['deliveryTime', 'paymentTerms'], party: ['lrRole', 'isVehicleOwner', 'ownerVehicleNos', 'ownsTenOrFewer', 'panDeclarationOn', 'priceListId'],
    purchaseHeader: ['lrNumber', 'transporterName', 'vehicleNo'],
  }),
  jewellery: base('jewellery', {
    units: ['PCS', 'GMS', 'PAIR', 'SET'], gstSlabsBps: [300, 500, 1800], defaultGstBps: 300,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['RETAIL'], defaults: { '*': 'ELEGANT_SERIF' } },
    rolePresets: ['salesman', 'cashier'], labelFields: ['huid', 'netWt', 'purity'],
    docs: ['invoice', 'quotation', 'estimate', 'salesOrder', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'],
    reports: ['metalStock', 'metalRates', 'oldItems', 'jewSoldByMetal', 'jewBoughtByMetal', 'jewMakingIncome', 'jewOldGold', 'jewFineMetal', 'jewKarigarLoss', 'jewHuid'],
    settings: ['udyam', 'stockRule', 'salespersonPrint', 'bisLicence'], itemBlocks: ['barcode', 'stockRule', 'description'],
    header: ['deliveryTime', 'paymentTerms', 'rateLockNote', 'buyerIdProof', 'oldMetal', 'oldPurity', 'oldWt', 'oldDeduct', 'oldValuePaise'],
    line: ['metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'makingDisc', 'tagNo', 'stoneValue', 'wastage', 'huid', 'ratePaise', 'metalPaise', 'makingPaise', 'stonePaise', 'wastagePaise', 'makingDiscPaise'],
    item: ['metal', 'purity', 'grossWt', 'stoneWt', 'netWt', 'makingMode', 'making', 'stoneValue', 'wastage', 'huid', 'brand'],
    party: ['birthday', 'anniversary', 'kycId'], purchaseLine: ['metal', 'purity', 'netWt', 'ratePerGram', 'makingRs'],
  }),
  contractor: base('contractor', {
    units: ['NOS', 'KGS', 'BAG', 'TON', 'MTR', 'RMT', 'SQF', 'SQM', 'CUM', 'LTR', 'BOX', 'SET'], gstSlabsBps: SLABS, defaultGstBps: 1800,
    compositionRateBps: 600, paper: 'A4', templates: { allowed: ['SERVICES'], defaults: { '*': 'CLASSICAL', invoice: 'SERVICES' } },
    rolePresets: ['site_engineer', 'cashier'],
    docs: ['invoice', 'contractProject', 'quotation', 'estimate', 'challan', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'],
    reports: ['jobWorkContractor'], settings: ['udyam', 'serviceItems', 'contractorLicence'], itemBlocks: ['otherUnits', 'stockRule', 'description'],
    header: ['paymentTerms'],
  }),
  mandi: base('mandi', {
    units: ['KGS', 'QTL', 'TON', 'BAG', 'NOS', 'DOZ', 'BOX'], gstSlabsBps: SLABS, defaultGstBps: 0,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['WHOLESALE'], defaults: { '*': 'WHOLESALE' } },
    rolePresets: ['yard_clerk', 'patti_clerk', 'payout_cashier', 'cashier'],
    docs: ['invoice', 'mandi', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'supplierDebitNote'],
    settings: ['udyam', 'serviceItems', 'apmcLicence'], itemBlocks: ['otherUnits', 'description'],
    party: ['apmcLicenceNo', 'buyerType'],
  }),
  clinic: base('clinic', {
    units: ['NOS', 'PCS', 'STRIP', 'BOX', 'BTL', 'MLT', 'GMS', 'TUBE'], gstSlabsBps: SLABS, defaultGstBps: 0,
    compositionRateBps: 600, paper: 'A5', templates: { allowed: ['SERVICES', 'PHARMACY'], defaults: { '*': 'SERVICES' } },
    rolePresets: ['cashier'],
    docs: ['invoice', 'estimate', 'creditNote', 'receipt', 'purchaseBill', 'supplierDebitNote'], reports: ['dailyKhata', 'doctorSales', 'clinicFollowUps'],
    settings: ['udyam', 'serviceItems'], itemBlocks: ['otherUnits', 'stockRule', 'description'],
    header: ['patientName', 'patientAge', 'uhid', 'visitType', 'doctorName', 'doctorRegNo', 'referredBy', 'followUpOn', 'patientPhone', 'patientAddress'],
    item: ['manufacturer', 'packSize'], party: ['uhid', 'patientAge', 'gender', 'bloodGroup', 'allergy', 'regularDoctor'],
  }),
  manufacturing: base('manufacturing', {
    units: ['NOS', 'KGS', 'MTR', 'LTR', 'TON', 'BAG', 'BOX', 'SET', 'PCS', 'QTL'], gstSlabsBps: [0, 500, 1800, 4000], defaultGstBps: 1800,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: ['WHOLESALE'], defaults: { '*': 'WHOLESALE' } },
    rolePresets: ['cashier', 'salesman'], labelFields: ['mrp'],
    docs: ['invoice', 'quotation', 'estimate', 'proforma', 'salesOrder', 'challan', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote'],
    settings: ['udyam', 'bisLicence', 'mrpColumn', 'stockRule'], itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'batch'],
    header: ['deliveryTime', 'paymentTerms'], item: ['modelNo', 'rack'], purchaseHeader: ['lrNumber', 'transporterName'],
  }),
  realty: base('realty', {
    units: ['NOS', 'SQF'], gstSlabsBps: [0, 500, 1200, 1800], defaultGstBps: 1800,
    compositionRateBps: 600, paper: 'A4', templates: { allowed: ['SERVICES'], defaults: { '*': 'SERVICES' } },
    rolePresets: ['cashier'],
    docs: ['invoice', 'estimate', 'creditNote', 'receipt', 'purchaseBill', 'supplierDebitNote', 'realty'], settings: ['udyam'],
  }),
  other: base('other', {
    units: ['PCS', 'NOS', 'KGS', 'LTR', 'BOX', 'SET', 'MTR', 'PKT'], gstSlabsBps: [0, 500, 1800, 4000], defaultGstBps: 1800,
    compositionRateBps: 100, paper: 'A4', templates: { allowed: TRADE_TEMPLATES, defaults: { '*': 'CLASSICAL' } },
    rolePresets: ['cashier', 'salesman'], labelFields: ['mrp'],
    docs: ['invoice', 'quotation', 'estimate', 'proforma', 'salesOrder', 'challan', 'creditNote', 'salesDebitNote', 'receipt', 'purchaseBill', 'purchaseOrder', 'supplierDebitNote', 'jobOrder'],
    reports: ['stockExpiry', 'warrantyRegister', ...WHOLESALE_REPORTS],
    settings: ['fssai', 'udyam', 'serviceItems', 'tcsPanel', 'mrpColumn', 'stockRule', 'salespersonPrint'],
    itemBlocks: ['barcode', 'mrp', 'otherUnits', 'stockRule', 'description', 'batch', 'serial', 'variants', 'cess'],
    header: ['deliveryTime', 'paymentTerms'], line: ['warrantyTill', 'warrantyMonths', 'warrantyAuto'], item: ['brand', 'modelNo', 'warrantyMonths', 'rack'],
    party: ['birthday', 'priceListId', 'route'], purchaseHeader: ['lrNumber', 'transporterName'],
  }),
};

export { WHOLESALE_REPORTS };
