// Where desk screens come from: components in the main code, and separately loaded modules
// fetched the first time one of their screens is shown. Screens join here as they are built.
import type { ComponentType } from 'react';
import { InvoiceEditor } from '../../billing/invoice/InvoiceEditor';
import { PartyList } from '../../parties/PartyDesk';
import { ItemList } from '../../items/list/ItemList';
import { StockHub } from '../../stock/StockHub';
import { ItemEditor } from '../../items/editor/ItemEditor';
import { InvoiceList } from '../../billing/list/InvoiceList';
import { InvoiceView } from '../../billing/list/InvoiceView';
import { RecordPayment } from '../../parties/payments/RecordPayment';
import { Reminders } from '../../parties/reminders/Reminders';

// eslint-disable-next-line @typescript-eslint/no-explicit-any
export type AnyScreen = ComponentType<any>;
export type ScreenModule = Record<string, unknown>;

export const MAIN_SCREENS: Readonly<Record<string, AnyScreen>> = {
  InvoiceEditor,
  PartyList,
  ItemList,
  StockHub,
  ItemEditor,
  InvoiceList,
  InvoiceView,
  RecordPayment,
  Reminders,
};

export const SCREEN_MODULES: Readonly<Record<string, () => Promise<ScreenModule>>> = {
  ServiceList: () => import('../../items/services/ServiceList'),
  Catalogue: () => import('../../items/categories/index'),
  Accounting: () => import('../../parties/books/index'),
  EInvoice: () => import('../../sales/einvoice/index'),
  GstPeriods: () => import('../../gst/index'),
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
};
