// The icon of a screen, by route name (and tab). The icons are decorative line drawings.
import type { Route } from './route';

const PATHS = {
  wrench: 'M14.7 6.3a4 4 0 0 0-5.4 5.4L3 18l3 3 6.3-6.3a4 4 0 0 0 5.4-5.4l-2.5 2.5-2.5-.5-.5-2.5z',
  receipt: 'M6 3h12v18l-3-2-3 2-3-2-3 2zM9 8h6M9 12h6M9 16h4',
  plus: 'M12 5v14M5 12h14',
  users: 'M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM2 21a7 7 0 0 1 14 0M17 11a3 3 0 1 0 0-6M22 21a6 6 0 0 0-4-5.6',
  box: 'M3 7l9-4 9 4-9 4zM3 7v10l9 4 9-4V7M12 11v10',
  cart: 'M3 4h2l2.5 11h11L21 8H7M9 20a1 1 0 1 0 0-.01M18 20a1 1 0 1 0 0-.01',
  rupee: 'M7 4h10M7 8h10M7 4c6 0 6 8 0 8l8 8',
  chart: 'M4 20V10M10 20V4M16 20v-7M22 20H2',
  table: 'M3 5h18v14H3zM3 10h18M9 10v9M15 10v9',
  truck: 'M2 6h12v10H2zM14 10h4l4 4v2h-8M6 19a2 2 0 1 0 0-.01M18 19a2 2 0 1 0 0-.01',
  calendar: 'M4 5h16v15H4zM4 10h16M9 3v4M15 3v4',
  gem: 'M6 3h12l4 6-10 12L2 9zM2 9h20M12 21L8 9l4-6 4 6z',
  scan: 'M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4M7 12h10',
  mic: 'M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5 11a7 7 0 0 0 14 0M12 18v3',
  home: 'M3 11l9-8 9 8M5 9v11h14V9',
  flask: 'M9 3h6M10 3v6L4 20h16L14 9V3',
  factory: 'M2 20V10l6 4V10l6 4V6l8 4v10z',
  leaf: 'M5 21c0-9 6-15 16-16-1 10-7 16-16 16zM5 21l8-8',
} as const;

type IconName = keyof typeof PATHS;

// Screens and tabs of the route catalogue; a key without an entry gets the wrench.
const SCREEN_ICONS: Readonly<Record<string, IconName>> = {
  dashboard: 'home', counter: 'home', newInvoice: 'plus', invoices: 'receipt', invoice: 'receipt',
  estimates: 'receipt', 'estimates.estimate': 'receipt', 'estimates.proforma': 'receipt', salesOrders: 'receipt',
  challans: 'truck', creditNote: 'receipt', salesDebitNote: 'receipt', recordPayment: 'rupee', collection: 'rupee',
  paymentInbox: 'rupee', reminders: 'calendar', customers: 'users', suppliers: 'users', items: 'box', newItem: 'plus',
  editItem: 'box', itemCategories: 'box', serviceItems: 'box', stockPro: 'box', 'stockPro.inout': 'box',
  'stockPro.count': 'box', 'stockPro.reorder': 'box', 'stockPro.reports': 'chart', 'stockPro.expiry': 'calendar',
  'stockPro.serials': 'box', purchases: 'cart', purchaseOrders: 'cart', newPurchaseBill: 'cart', purchaseBill: 'cart',
  supplierDebitNote: 'cart', expenses: 'rupee', docScan: 'scan', eInvoice: 'receipt', reports: 'chart',
  tables: 'table', runningOrder: 'table', kitchen: 'table', rooms: 'home', lorryReceipts: 'truck', courier: 'truck',
  delivery: 'truck', metalRates: 'gem', memberships: 'users', rentals: 'calendar', projects: 'factory',
  mandi: 'leaf', dairy: 'leaf', warehouse: 'box', lab: 'flask', care: 'flask', factory: 'factory', jobwork: 'factory',
  loads: 'factory', realty: 'home', garage: 'wrench', jobOrders: 'wrench', voice: 'mic',
};

export function leafKey(leaf: Route): string {
  if (leaf.name === 'soon') return `soon.${String((leaf as { screen?: unknown }).screen ?? '').replace(/^next:/, '')}`;
  return leaf.tab ? `${leaf.name}.${leaf.tab}` : leaf.name;
}

export function iconOf(leaf: Route): IconName {
  return SCREEN_ICONS[leafKey(leaf)] ?? 'wrench';
}

export function LeafIcon({ leaf, size = 15 }: { leaf: Route; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.9}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" focusable="false">
      <path d={PATHS[iconOf(leaf)]} />
    </svg>
  );
}
