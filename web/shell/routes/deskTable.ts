// Which screen each desk route shows, what it is given, and when it is created afresh.
import type { DeskBusiness, DeskContext, Route } from '../frame/route';
import { screenTitle } from '../trade/menus';
import { readItemHeadEarly } from '../../cloud/filters/itemHead';

export type DeskRow = {
  /** The component's export name. */
  screen: string;
  /** The separately loaded module that exports it. */
  module: string;
  /** Properties beyond go, onSignedOut and business. */
  pass?: (r: Route, ctx: DeskContext) => Record<string, unknown>;
  /** Work the desk's first render needs, begun as it is asked for, alongside its code. */
  warm?: () => void;
  /** Which of the standard properties the screen takes (default all three). */
  base?: ReadonlyArray<'go' | 'onSignedOut' | 'business'>;
  /** A change of key creates the screen afresh. */
  key?: (r: Route) => string;
};

const json = (v: unknown) => JSON.stringify(v ?? null);
const parts = (r: Route, fields: ReadonlyArray<keyof Route>, sep: string) => fields.map((f) => (r[f] == null ? '' : String(r[f]))).join(sep);
const whole = (r: Route) => ({ route: r });
const byTabIdMode = (r: Route) => parts(r, ['tab', 'id', 'mode'], ':');
const rowOf = (module: string, screen: string, extra: Partial<DeskRow> = {}): DeskRow => ({ module, screen, ...extra });

const ruleOverrides = (b: DeskBusiness | null): string[] => (Array.isArray(b?.ruleOverrides) ? (b!.ruleOverrides as string[]) : []);

export const DESK_TABLE: Readonly<Record<string, DeskRow>> = {
  // The core desks, each in its own module.
  invoices: { module: 'InvoiceList', screen: 'InvoiceList' },
  newInvoice: { module: 'InvoiceEditor', screen: 'InvoiceEditor', pass: (r) => ({ prefill: r.prefill, editId: r.editId, then: r.then }), key: (r) => json(r.prefill) },
  invoice: { module: 'InvoiceView', screen: 'InvoiceView', pass: (r) => ({ id: r.id, then: r.then }) },
  customers: { module: 'PartyList', screen: 'PartyList', pass: (r) => ({ addParty: r.addParty, partyStart: r.partyStart }), key: (r) => json(r.partyStart) },
  items: {
    module: 'ItemList',
    screen: 'ItemList',
    // A big shop's items may not be read yet: the list's first page is read by index meanwhile.
    warm: () => readItemHeadEarly(),
    pass: (r, c) => ({ serviceStart: r.serviceStart, title: screenTitle(c.business?.industryType ?? null, r) }),
    key: (r) => (r.serviceStart ? String(r.serviceStart) : 'items'),
  },
  newItem: {
    module: 'ItemEditor',
    screen: 'ItemEditor',
    pass: (r, c) => ({ prefill: r.prefill, atDishRate: !ruleOverrides(c.business).includes('TABLE_GOODS_RATE'), barMode: c.business?.barMode === true }),
    key: (r) => json(r.prefill),
  },
  editItem: { module: 'ItemEditor', screen: 'ItemEditor', pass: (r, c) => ({ editId: r.id, barMode: c.business?.barMode === true }), key: (r) => String(r.id ?? '') },
  stockPro: { module: 'StockHub', screen: 'StockHub', pass: (r) => ({ initialTab: r.tab }), key: (r) => r.tab ?? '' },
  recordPayment: { module: 'RecordPayment', screen: 'RecordPayment', pass: (r) => ({ prefill: r.prefill }), key: (r) => json(r.prefill) },
  reminders: { module: 'Reminders', screen: 'Reminders' },

  // Separately loaded modules.
  tables: rowOf('Restaurant', 'Tables', { base: ['go'] }),
  runningOrder: rowOf('Restaurant', 'RunningOrder', { pass: (r) => ({ id: r.id, queued: r.queued }), key: (r) => String(r.id ?? '') }),
  kitchen: rowOf('Restaurant', 'Kitchen', { base: ['go'] }),
  restaurantReports: rowOf('RestaurantReports', 'RestaurantReports', { base: ['go'] }),
  challans: rowOf('Challans', 'Challans', { pass: whole, key: byTabIdMode }),
  collection: rowOf('Collection', 'Collection'),
  courier: rowOf('Courier', 'Courier', { pass: whole, key: byTabIdMode }),
  creditNote: rowOf('CreditNote', 'CreditNote', { pass: (r, c) => ({ route: r, title: screenTitle(c.business?.industryType ?? null, r) }) }),
  care: rowOf('Care', 'Care', { pass: whole, key: (r) => parts(r, ['section', 'tab', 'id', 'mode'], ':') }),
  dairy: rowOf('Dairy', 'Dairy', { pass: whole, key: (r) => r.tab ?? '' }),
  delivery: rowOf('Delivery', 'Delivery', { pass: whole, key: byTabIdMode }),
  docScan: rowOf('DocScan', 'DocScan', { pass: (r) => ({ file: r.file }) }),
  eInvoice: rowOf('EInvoice', 'EInvoice', { pass: (r) => ({ invoiceId: r.invoiceId }), base: ['onSignedOut', 'business'] }),
  gst: rowOf('GstReturns', 'GstReturns'),
  gstPeriods: rowOf('GstPeriods', 'GstPeriods', { base: ['business'] }),
  gstCompliance: rowOf('GstCompliance', 'ComplianceDesk', { pass: (r) => ({ tab: r.tab }), base: ['onSignedOut', 'business'], key: (r) => r.tab ?? '' }),
  estimates: rowOf('Estimates', 'Estimates', { pass: whole, key: byTabIdMode }),
  expenses: rowOf('Expenses', 'Expenses', { pass: (r) => ({ scan: r.scan, start: r.start }), key: (r) => json(r.scan ?? r.start) }),
  financials: rowOf('Financials', 'Financials', { pass: (r) => ({ tab: r.tab, view: r.view }), key: (r) => parts(r, ['tab', 'view'], ':') }),
  factory: rowOf('Factory', 'Factory', { pass: whole, key: (r) => r.tab ?? '' }),
  garage: rowOf('Garage', 'Garage', { pass: whole }),
  jobOrders: rowOf('JobOrders', 'JobOrders', { pass: whole, key: byTabIdMode }),
  jobwork: rowOf('JobWorkChallans', 'JobWorkChallans', { pass: whole, key: (r) => parts(r, ['tab', 'id'], '') }),
  jobWork: rowOf('JobWork', 'JobWorkDesk', { base: [] }),
  lab: rowOf('Lab', 'Lab', { pass: whole, key: byTabIdMode }),
  loads: rowOf('MfgLoads', 'MfgLoads', { pass: whole, key: (r) => parts(r, ['kind', 'tab', 'id', 'mode'], '') }),
  lorryReceipts: rowOf('LorryReceipts', 'LorryReceipts', { pass: (r, c) => ({ route: r, forwardCharge: c.business?.gtaForwardCharge === true }) }),
  mandi: rowOf('Mandi', 'Mandi', { pass: whole, key: (r) => parts(r, ['tab', 'id', 'pattiId', 'farmerId', 'mode'], ':') }),
  memberships: rowOf('Memberships', 'Memberships', { pass: whole, key: byTabIdMode }),
  metalRates: rowOf('MetalRates', 'MetalRates', { pass: whole }),
  newPurchaseBill: rowOf('NewPurchaseBill', 'NewPurchaseBill', {
    pass: (r) => ({ scrap: r.scrap, draft: r.draft, scanV2: r.scanV2, fromOrder: r.fromOrder, guide: r.guide }),
    key: (r) => (r.scanV2 ? 'scanV2' : r.guide != null ? json(r.guide) : r.scrap ? 'scrap' : ''),
  }),
  paymentInbox: rowOf('PaymentInbox', 'PaymentInbox', { base: ['go', 'onSignedOut'] }),
  newTransaction: rowOf('NewTransaction', 'NewTransaction', { base: ['go', 'business'] }),
  projects: rowOf('Projects', 'Projects', { pass: whole, key: (r) => parts(r, ['tab', 'id', 'raId', 'mode'], ':') }),
  purchaseBill: rowOf('PurchaseBill', 'PurchaseBill', {
    pass: (r) => ({ id: r.id, payPaise: r.payPaise }),
    key: (r) => `${r.id ?? ''}|${r.payPaise ?? ''}`,
  }),
  purchaseOrders: rowOf('PurchaseOrders', 'PurchaseOrders'),
  purchases: rowOf('Purchases', 'Purchases'),
  realty: rowOf('Realty', 'Realty', { pass: whole, key: byTabIdMode }),
  recurring: rowOf('Recurring', 'Recurring', { pass: whole, key: byTabIdMode }),
  rentals: rowOf('Rentals', 'Rentals', { pass: whole, key: byTabIdMode }),
  rooms: rowOf('Rooms', 'Rooms', { pass: whole, key: (r) => parts(r, ['tab', 'id', 'mode', 'roomId'], ':') }),
  salesDebitNote: rowOf('SalesDebitNote', 'SalesDebitNote', { pass: (r) => ({ invoiceId: r.invoiceId, customer: r.customer }), key: (r) => r.invoiceId ?? '' }),
  salesOrders: rowOf('SalesOrders', 'SalesOrders', { pass: whole, key: byTabIdMode }),
  serviceItems: rowOf('ServiceList', 'ServiceList', { base: ['onSignedOut'] }),
  suppliers: rowOf('Suppliers', 'Suppliers'),
  supplierDebitNote: rowOf('SupplierDebitNote', 'SupplierDebitNote', { pass: (r) => ({ billId: r.billId, billLabel: r.billLabel }) }),
  voice: rowOf('Voice', 'Voice'),
  search: rowOf('Search', 'Search', { base: ['go'] }),
  vouchers: rowOf('Vouchers', 'Vouchers'),
  warehouse: rowOf('Warehouse', 'Warehouse', { pass: whole, key: byTabIdMode }),
  itemCategories: rowOf('Catalogue', 'Categories', { base: ['go'] }),
  accounting: rowOf('Accounting', 'Accounting', { base: ['onSignedOut'] }),
  banking: rowOf('Banking', 'Banking', { base: ['go', 'business', 'onSignedOut'] }),
  loans: rowOf('Loans', 'Loans', { base: ['onSignedOut'] }),
  priceLists: rowOf('PriceLists', 'PriceLists', { pass: whole, key: (r) => r.id ?? '' }),
  godowns: rowOf('Godowns', 'Godowns', { base: ['go'] }),
  commission: rowOf('Commission', 'Commission', { base: ['go', 'onSignedOut'] }),
  // A card that opens a desk this build lacks says so instead of opening an empty desk.
  reports: rowOf('Reports', 'Reports', { pass: () => ({ deskOpens: (name: string) => name in DESK_TABLE }) }),
};

/** The properties a desk screen receives. */
export function deskProps(row: DeskRow, r: Route, ctx: DeskContext): Record<string, unknown> {
  const base = row.base ?? ['go', 'onSignedOut', 'business'];
  const out: Record<string, unknown> = {};
  for (const b of base) out[b] = ctx[b];
  return { ...out, ...(row.pass ? row.pass(r, ctx) : {}) };
}

/** The React key of a desk: its screen, plus the row's key when the row has one. */
export function deskKey(r: Route): string {
  const row = DESK_TABLE[r.name];
  return row?.key ? `${r.name}#${row.key(r)}` : r.name;
}
