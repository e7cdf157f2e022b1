// The counter's configuration record: trade defaults, cleaning field by field, and the trade
// tables that decide the sale layouts, desk jobs and floor tools of a shop.
import { markText } from '../i18n/translate';
import { normaliseTrade } from '../trades/trades';
import { screenTitle, tradeHasScreen, tradeWords } from '../shell/trade/menus';
import type { Route } from '../shell/frame/route';

export type CounterFamily = 'tiles' | 'scan' | 'search' | 'weight' | 'desk';
export type TileLook = 'photoNamePrice' | 'namePrice' | 'photoName';
export type PayMode = 'CASH' | 'UPI' | 'CARD' | 'BANK' | 'CREDIT';
export type GuardedAction = 'void' | 'refund' | 'priceChange' | 'discountOverCap' | 'openDrawer' | 'deleteLine';

export interface CounterLayout {
  family: CounterFamily;
  tileLook: TileLook;
  tileSize: 's' | 'm' | 'l';
  categories: 'top' | 'side';
  cartSide: 'right' | 'left';
  favourites: string[];
  hidden: string[];
  categoryColours: Record<string, string>;
  tablesFirst: boolean;
  deskActions: string[];
}

export interface CounterRules {
  autoLockSeconds: number;
  lockAfterBill: boolean;
  discountCapBps: number;
  managerPinFor: GuardedAction[];
  payModes: PayMode[];
  quickCashPaise: number[];
  askCustomer: 'never' | 'optional' | 'always';
  printAfterPay: 'ask' | 'always' | 'never';
  askOpeningCash: boolean;
  blindClose: boolean;
  practiceMode: boolean;
  voice: boolean;
  customerScreen: { on: boolean; showDues: boolean; idleLine: string };
}

export interface CounterConfig {
  v: 1;
  layout: CounterLayout;
  rules: CounterRules;
}

export const GUARDED_ACTIONS: readonly GuardedAction[] = ['void', 'refund', 'priceChange', 'discountOverCap', 'openDrawer', 'deleteLine'];
export const PAY_MODES: readonly PayMode[] = ['CASH', 'UPI', 'CARD', 'BANK', 'CREDIT'];
const ID_RE = /^[A-Za-z0-9_-]{1,64}$/;
const COLOURS = ['c1', 'c2', 'c3', 'c4', 'c5', 'c6', 'c7', 'c8'];

function tradeOf(trade: string | null | undefined): string {
  return normaliseTrade(trade) ?? String(trade ?? '');
}

function has(sections: readonly string[] | null | undefined, s: string): boolean {
  return (sections ?? []).includes(s);
}

/** The sale families a trade's counter offers, in order. */
function saleFamilies(trade: string, sections: readonly string[]): CounterFamily[] {
  switch (trade) {
    case 'kirana': return has(sections, 'sweets') ? ['tiles', 'scan'] : ['scan', 'tiles'];
    case 'retail': return has(sections, 'electronics') ? ['scan', 'search', 'tiles'] : ['scan', 'tiles', 'search'];
    case 'garments': return ['scan', 'tiles'];
    case 'other': return ['scan', 'tiles', 'search'];
    case 'restaurant': return ['tiles'];
    case 'services': return ['tiles'];
    case 'clinic': return ['tiles', 'search'];
    case 'pharmacy': return ['search', 'scan'];
    case 'automobile': return sections.length === 0 || has(sections, 'parts') ? ['search', 'scan'] : [];
    case 'jewellery': return ['weight'];
    default: return [];
  }
}

function ownDeskActions(trade: string, sections: readonly string[]): string[] {
  const s = (name: string) => has(sections, name);
  const out: string[] = [];
  const add = (k: string, when = true) => { if (when) out.push(k); };
  switch (trade) {
    case 'kirana': add('deliverySheet', s('delivery')); add('orders', s('sweets')); break;
    case 'retail': add('jobCards', s('electronics')); break;
    case 'garments': add('orders'); break;
    case 'restaurant': add('tables'); add('rooms', s('rooms')); break;
    case 'automobile': add('jobCards', s('workshop')); add('serviceDue', s('workshop')); add('bookings', s('vehicles')); break;
    case 'services': {
      const members = s('gym') || s('coaching') || s('subscription');
      add('members', members); add('renewalsDue', members); add('feesDue', members);
      add('rentals', s('rental')); add('rentalsDue', s('rental'));
      break;
    }
    case 'jewellery': add('rateBoard'); add('orders'); break;
    case 'transport': add('lorryReceipts'); add('courier', s('courier')); break;
    case 'contractor': add('projects'); add('raBills'); break;
    case 'mandi': add('mandi'); add('warehouse', s('warehouse')); add('dairy', s('dairy')); break;
    case 'manufacturing':
      add('factory', s('factory')); add('jobwork', s('jobwork')); add('loads', s('tiles') || s('chemicals'));
      if (out.length === 0) out.push('factory');
      break;
    case 'realty': add('realty'); break;
    case 'clinic': add('care'); add('lab', s('lab')); break;
    default: break;
  }
  return out;
}

export function counterFamiliesOf(trade: string | null | undefined, sections: readonly string[] = []): CounterFamily[] {
  const t = tradeOf(trade);
  const sale = saleFamilies(t, sections);
  if (sale.length) return sale;
  return ownDeskActions(t, sections).length ? ['desk'] : [];
}

export function hasCounterScreen(trade: string | null | undefined, sections: readonly string[] = []): boolean {
  return counterFamiliesOf(trade, sections).length > 0;
}

export function deskActionsOf(trade: string | null | undefined, sections: readonly string[] = []): string[] {
  const t = tradeOf(trade);
  const own = ownDeskActions(t, sections);
  if (own.length && saleFamilies(t, sections).length === 0) own.push('newBill', 'bills', 'payment');
  return own;
}

export type FloorTool = 'priceCheck' | 'labelList' | 'stockCount' | 'addItem' | 'addCustomer';
const BASE_TOOLS = ['priceCheck', 'stockCount', 'labelList', 'addItem', 'addCustomer', 'payQr'];

export function floorToolCandidates(trade: string | null | undefined, sections: readonly string[] = []): string[] {
  switch (tradeOf(trade)) {
    case 'kirana': return [...BASE_TOOLS, 'nearExpiry'];
    case 'retail': case 'garments': return [...BASE_TOOLS, 'sendToCounter'];
    case 'other': return [...BASE_TOOLS];
    case 'automobile':
      return sections.length === 0 || has(sections, 'parts') ? [...BASE_TOOLS, 'sendToCounter'] : ['addCustomer', 'payQr'];
    case 'manufacturing': return ['priceCheck', 'stockCount', 'labelList'];
    case 'pharmacy': return ['priceCheck', 'stockCount', 'nearExpiry', 'addItem', 'addCustomer', 'payQr'];
    case 'jewellery': return ['priceCheck', 'stockCount', 'addCustomer', 'payQr', 'sendToCounter'];
    case 'restaurant': case 'services': case 'clinic': return ['addCustomer', 'payQr', 'priceCheck'];
    case 'transport': case 'contractor': case 'mandi': case 'realty': return ['addCustomer', 'payQr'];
    default: return [];
  }
}

export interface DeskJobSpec { route: (sections: readonly string[]) => Route; label: string; labelFor?: (sections: readonly string[]) => string }

export const DESK_JOBS: Readonly<Record<string, DeskJobSpec>> = {
  deliverySheet: { route: () => ({ name: 'delivery' }), label: markText("Today's delivery") },
  orders: { route: () => ({ name: 'salesOrders' }), label: markText('Sale Orders') },
  jobCards: { route: () => ({ name: 'jobOrders' }), label: markText('Job orders') },
  tables: { route: () => ({ name: 'tables' }), label: markText('Tables') },
  rooms: { route: () => ({ name: 'rooms' }), label: markText('Room board') },
  serviceDue: { route: () => ({ name: 'garage' }), label: markText('Garage') },
  bookings: { route: () => ({ name: 'salesOrders' }), label: markText('Bookings') },
  members: { route: () => ({ name: 'memberships' }), label: markText('Members') },
  renewalsDue: { route: () => ({ name: 'memberships', tab: 'due' }), label: markText('Renewals due') },
  feesDue: { route: () => ({ name: 'memberships', tab: 'fees' }), label: markText('Fees due') },
  rentals: { route: () => ({ name: 'rentals' }), label: markText('Rental bookings') },
  rentalsDue: { route: () => ({ name: 'rentals', tab: 'due' }), label: markText('Due back') },
  rateBoard: { route: () => ({ name: 'metalRates' }), label: markText('Rate board') },
  lorryReceipts: { route: () => ({ name: 'lorryReceipts' }), label: markText('Lorry receipts') },
  courier: { route: () => ({ name: 'courier' }), label: markText('Courier parcels') },
  projects: { route: () => ({ name: 'projects' }), label: markText('Projects') },
  raBills: { route: () => ({ name: 'projects', tab: 'bills' }), label: markText('RA bills') },
  mandi: { route: () => ({ name: 'mandi' }), label: markText('Arrivals') },
  warehouse: { route: () => ({ name: 'warehouse' }), label: markText('Warehouse') },
  dairy: { route: () => ({ name: 'dairy' }), label: markText('Dairy') },
  loads: { route: (s) => ({ name: 'loads', kind: s.includes('tiles') ? 'TILES' : 'CHEMICALS' }), label: markText('Tile loads'),
    labelFor: (s) => (s.includes('tiles') ? markText('Tile loads') : markText('Chemical loads')) },
  factory: { route: () => ({ name: 'factory' }), label: markText('Production') },
  jobwork: { route: () => ({ name: 'jobwork' }), label: markText('Job-work challans') },
  realty: { route: () => ({ name: 'realty' }), label: markText('Units') },
  care: {
    route: (s) => ({ name: 'care', section: ['dental', 'physio', 'vet'].find((x) => s.includes(x)) ?? 'dental' }),
    label: markText('Dental plans'),
  },
  lab: { route: () => ({ name: 'lab' }), label: markText('Lab samples') },
  newBill: { route: () => ({ name: 'newInvoice' }), label: markText('New bill') },
  bills: { route: () => ({ name: 'invoices' }), label: markText('All bills') },
  payment: { route: () => ({ name: 'recordPayment' }), label: markText('Record payment') },
};

export interface DeskJob { key: string; label: string; route: Route }

export function deskJobs(trade: string | null | undefined, sections: readonly string[], deskActions: readonly string[]): DeskJob[] {
  const offered = deskActionsOf(trade, sections);
  const seen = new Set<string>();
  const out: DeskJob[] = [];
  for (const key of deskActions) {
    const spec = DESK_JOBS[key];
    if (!spec || seen.has(key) || !offered.includes(key)) continue;
    seen.add(key);
    const route = spec.route(sections);
    if (!tradeHasScreen(trade, route.name, sections)) continue;
    let label = screenTitle(trade, route, sections);
    if (!label && (key === 'orders' || key === 'bookings')) label = (tradeWords(trade) as Record<string, string | undefined>).salesOrders;
    out.push({ key, label: label || spec.labelFor?.(sections) || spec.label, route });
  }
  return out;
}

// ---- the record ----

export function defaultCounterConfig(trade: string | null | undefined, sections: readonly string[] = []): CounterConfig | null {
  const families = counterFamiliesOf(trade, sections);
  if (!families.length) return null;
  const t = tradeOf(trade);
  const family = families[0];
  return {
    v: 1,
    layout: {
      family,
      tileLook: t === 'restaurant' || t === 'services' || t === 'clinic' ? 'namePrice' : 'photoNamePrice',
      tileSize: 'm',
      categories: family === 'tiles' ? 'top' : 'side',
      cartSide: 'right',
      favourites: [],
      hidden: [],
      categoryColours: {},
      tablesFirst: t === 'restaurant',
      deskActions: deskActionsOf(trade, sections),
    },
    rules: {
      autoLockSeconds: 0,
      lockAfterBill: false,
      discountCapBps: 1000,
      managerPinFor: ['void', 'refund', 'discountOverCap'],
      payModes: ['kirana', 'pharmacy', 'automobile', 'other'].includes(t) ? ['CASH', 'UPI', 'CARD', 'CREDIT'] : ['CASH', 'UPI', 'CARD'],
      quickCashPaise: [10000, 20000, 50000, 200000],
      askCustomer: t === 'pharmacy' || t === 'jewellery' || t === 'clinic' ? 'always' : 'optional',
      printAfterPay: 'ask',
      askOpeningCash: true,
      blindClose: false,
      practiceMode: false,
      voice: true,
      customerScreen: { on: false, showDues: false, idleLine: '' },
    },
  };
}

function obj(v: unknown): Record<string, unknown> | null {
  return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
}

function oneOf<T extends string>(v: unknown, allowed: readonly T[], fallback: T): T {
  return typeof v === 'string' && (allowed as readonly string[]).includes(v) ? (v as T) : fallback;
}

function bool(v: unknown, fallback: boolean): boolean {
  return typeof v === 'boolean' ? v : fallback;
}

function intIn(v: unknown, lo: number, hi: number, fallback: number): number {
  return typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi ? v : fallback;
}

function idList(v: unknown, max: number, fallback: string[]): string[] {
  if (!Array.isArray(v)) return fallback;
  const out: string[] = [];
  for (const x of v) {
    if (typeof x !== 'string' || !ID_RE.test(x) || out.includes(x)) return fallback;
    out.push(x);
  }
  return out.length > max ? fallback : out;
}

/** Members of `allowed` that the list holds, in the allowed order; null when it is no list of texts. */
function subset<T extends string>(v: unknown, allowed: readonly T[]): T[] | null {
  if (!Array.isArray(v) || v.some((x) => typeof x !== 'string')) return null;
  return allowed.filter((a) => v.includes(a));
}

export function sanitiseCounterConfig(raw: unknown, trade: string | null | undefined, sections: readonly string[] = []): CounterConfig | null {
  const d = defaultCounterConfig(trade, sections);
  if (!d) return null;
  const r = obj(raw) ?? {};
  const l = obj(r.layout) ?? {};
  const u = obj(r.rules) ?? {};
  const families = counterFamiliesOf(trade, sections);
  const t = tradeOf(trade);
  const offered = deskActionsOf(trade, sections);

  const colours: Record<string, string> = {};
  const cc = obj(l.categoryColours);
  if (cc) {
    for (const k of Object.keys(cc).slice(0, 200)) {
      const c = cc[k];
      if (ID_RE.test(k) && typeof c === 'string' && COLOURS.includes(c)) colours[k] = c;
    }
  }
  let desk = d.layout.deskActions;
  if (Array.isArray(l.deskActions)) {
    const kept: string[] = [];
    for (const k of l.deskActions) if (typeof k === 'string' && offered.includes(k) && !kept.includes(k)) kept.push(k);
    if (kept.length) desk = kept;
  }
  const layout: CounterLayout = {
    family: oneOf(l.family, families, d.layout.family),
    tileLook: oneOf(l.tileLook, ['photoNamePrice', 'namePrice', 'photoName'] as const, d.layout.tileLook),
    tileSize: oneOf(l.tileSize, ['s', 'm', 'l'] as const, 'm'),
    categories: 'top',
    cartSide: oneOf(l.cartSide, ['right', 'left'] as const, 'right'),
    favourites: idList(l.favourites, 60, []),
    hidden: idList(l.hidden, 2000, []),
    categoryColours: colours,
    tablesFirst: t === 'restaurant' ? bool(l.tablesFirst, true) : false,
    deskActions: desk,
  };
  layout.categories = oneOf(l.categories, ['top', 'side'] as const, layout.family === 'tiles' ? 'top' : 'side');

  const pin = subset(u.managerPinFor, GUARDED_ACTIONS) ?? d.rules.managerPinFor;
  let pay = subset(u.payModes, PAY_MODES) ?? d.rules.payModes;
  if (!pay.includes('CASH')) pay = ['CASH', ...pay];
  let quick = d.rules.quickCashPaise;
  if (Array.isArray(u.quickCashPaise)) {
    quick = u.quickCashPaise.filter((x): x is number => typeof x === 'number' && Number.isInteger(x) && x > 0 && x <= 100_000_000).slice(0, 6);
  }
  const cs = obj(u.customerScreen) ?? {};
  const rules: CounterRules = {
    autoLockSeconds: intIn(u.autoLockSeconds, 0, 3600, 0),
    lockAfterBill: bool(u.lockAfterBill, false),
    discountCapBps: intIn(u.discountCapBps, 0, 10000, 1000),
    managerPinFor: pin,
    payModes: pay,
    quickCashPaise: quick,
    askCustomer: oneOf(u.askCustomer, ['never', 'optional', 'always'] as const, d.rules.askCustomer),
    printAfterPay: oneOf(u.printAfterPay, ['ask', 'always', 'never'] as const, 'ask'),
    askOpeningCash: bool(u.askOpeningCash, true),
    blindClose: bool(u.blindClose, false),
    practiceMode: bool(u.practiceMode, false),
    voice: bool(u.voice, true),
    customerScreen: {
      on: bool(cs.on, false),
      showDues: bool(cs.showDues, false),
      idleLine: typeof cs.idleLine === 'string' ? cs.idleLine.slice(0, 80) : '',
    },
  };
  return { v: 1, layout, rules };
}
