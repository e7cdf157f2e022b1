// Where desk screens come from: separately loaded modules, each fetched the first time one of its
// screens is shown (or while the counter is idle). Screens join here as they are built.
import type { ComponentType } from 'react';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnyScreen = ComponentType<any>;
export type ScreenModule = Record<string, unknown>;

// Screens handed over as components (a test's own, say): none in the build, where every desk's code
// comes in its own module so that opening one desk fetches no other desk's code.
export const MAIN_SCREENS: Readonly<Record<string, AnyScreen>> = {};

export const SCREEN_MODULES: Readonly<Record<string, () => Promise<ScreenModule>>> = {
  InvoiceList: () => import('../../billing/list/InvoiceList'),
  InvoiceView: () => import('../../billing/list/InvoiceView'),
  InvoiceEditor: () => import('../../billing/invoice/InvoiceEditor'),
  PartyList: () => import('../../parties/PartyDesk'),
  RecordPayment: () => import('../../parties/payments/RecordPayment'),
  Reminders: () => import('../../parties/reminders/Reminders'),
  ItemList: () => import('../../items/list/ItemList'),
  ItemEditor: () => import('../../items/editor/ItemEditor'),
  StockHub: () => import('../../stock/StockHub'),
  ServiceList: () => import('../../items/services/ServiceList'),
  Catalogue: () => import('../../items/categories/index'),
  Accounting: () => import('../../parties/books/index'),
  Banking: () => import('../../money/index'),
  EInvoice: () => import('../../sales/einvoice/index'),
  GstReturns: () => import('../../gst/returns/index'),
  GstPeriods: () => import('../../gst/index'),
  GstCompliance: () => import('../../gst/compliance/index'),
  SalesOrders: () => import('../../sales/orders/index'),
  PriceLists: () => import('../../sales/pricelists/index'),
  Challans: () => import('../../sales/challans/index'),
  Godowns: () => import('../../stock/GodownList'),
  CreditNote: () => import('../../sales/returns/index'),
  Estimates: () => import('../../sales/estimates/index'),
  PaymentInbox: () => import('../../sales/inbox/index'),
  Vouchers: () => import('../../sales/alldocs/index'),
  NewTransaction: () => import('../../sales/newtx/index'),
  SalesDebitNote: () => import('../../sales/debitnotes/index'),
  Recurring: () => import('../../sales/recurring/index'),
  Restaurant: () => import('../../restaurant/index'),
  RestaurantReports: () => import('../../restaurant/reports/index'),
  Voice: () => import('../../assistant/voice/index'),
  Search: () => import('../../assistant/screenmap/index'),
  Expenses: () => import('../../money/expenses/index'),
  Loans: () => import('../../money/loans/index'),
  Financials: () => import('../../money/financials/index'),
  NewPurchaseBill: () => import('../../purchases/index'),
  DocScan: () => import('../../assistant/docscan/DocScan'),
  PurchaseBill: () => import('../../purchases/view/index'),
  Purchases: () => import('../../purchases/list/index'),
  PurchaseOrders: () => import('../../purchases/orders/index'),
  SupplierDebitNote: () => import('../../purchases/debitnotes/index'),
  Suppliers: () => import('../../purchases/suppliers/index'),
  Commission: () => import('../../money/commission/index'),
  Collection: () => import('../../money/collection/index'),
  Mandi: () => import('../../trades/mandi/index'),
  Delivery: () => import('../../trades/delivery/index'),
  MetalRates: () => import('../../trades/metal/index'),
  Rooms: () => import('../../trades/rooms/index'),
  Memberships: () => import('../../trades/memberships/index'),
  Dairy: () => import('../../trades/dairy/index'),
  Reports: () => import('../../reports/desk/index'),
  LorryReceipts: () => import('../../trades/transport/index'),
  JobWork: () => import('../../trades/jobwork/index'),
  Care: () => import('../../trades/care/index'),
  Courier: () => import('../../trades/courier/index'),
  Lab: () => import('../../trades/lab/index'),
  JobOrders: () => import('../../trades/jobs/index'),
  Projects: () => import('../../trades/projects/index'),
  Garage: () => import('../../trades/garage/index'),
  Rentals: () => import('../../trades/rentals/index'),
};
