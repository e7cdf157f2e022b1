// The merged entry of one shop (its trade with its chosen sections) and what is read off it:
// screen titles, the tabs a screen offers, whether the trade has a screen at all.
import { markText } from '../../i18n/translate';
import { normaliseTrade, sectionsRunWith, tradeKeepsStock, isVehicleDealerOnly, TRADE_NAMES } from '../../trades/trades';
import { getTradeSections } from '../../trades/tradeStore';
import type { Route } from '../frame/route';
import { GROUPS, REGISTRY, REGISTRY_SECTIONS, ALL_LISTS, STANDARD, routeOfKey, type GroupName, type OwnGroup, type TradeMenu } from './registry';
import { tradeVocabulary, type ScreenWords, type EnrolWords } from './words';

export type TradeEntry = {
  code: string;
  label: string;
  words: ScreenWords;
  menu: TradeMenu;
  screens: readonly string[];
  enrol?: EnrolWords;
};

function codeOf(trade: string | null | undefined): string {
  return normaliseTrade(trade) ?? 'other';
}

export function effectiveSections(trade: string | null | undefined, sections?: readonly string[] | null): string[] {
  const code = codeOf(trade);
  if (!REGISTRY_SECTIONS[code]) return [];
  return sectionsRunWith(code, sections === undefined ? getTradeSections() : sections);
}

function mergeGroups(groups: readonly (OwnGroup | null)[]): OwnGroup[] {
  const out: { key: string; items: string[] }[] = [];
  for (const g of groups) {
    if (!g) continue;
    const same = out.find((o) => o.key === g.key);
    if (!same) out.push({ key: g.key, items: [...g.items] });
    else for (const i of g.items) if (!same.items.includes(i)) same.items.push(i);
  }
  return out;
}

export function tradeEntry(trade: string | null | undefined, sections?: readonly string[] | null): TradeEntry {
  const code = codeOf(trade);
  const label = TRADE_NAMES[code as keyof typeof TRADE_NAMES] ?? code;
  if (!REGISTRY_SECTIONS[code]) {
    const own = REGISTRY[code];
    return { code, label, words: tradeVocabulary(code, []).words, menu: own.menu, screens: own.screens };
  }
  const chosen = effectiveSections(code, sections);
  const lists = chosen.map((s) => REGISTRY[`${code}.${s}`]).filter(Boolean);
  const menu = {} as Record<GroupName, string[]>;
  for (const g of GROUPS) {
    const seen = new Set(lists.flatMap((l) => l.menu[g]));
    const std = STANDARD[g].filter((k) => seen.has(k));
    const extra: string[] = [];
    for (const l of lists) for (const k of l.menu[g]) if (!STANDARD[g].includes(k) && !extra.includes(k)) extra.push(k);
    menu[g] = [...std, ...extra];
  }
  const own = mergeGroups(lists.map((l) => l.menu.own));
  const screens: string[] = [];
  for (const l of lists) for (const s of l.screens) if (!screens.includes(s)) screens.push(s);
  const vocab = tradeVocabulary(code, chosen);
  const entry: TradeEntry = {
    code, label, words: vocab.words, screens,
    menu: { ...menu, own: own[0] ?? null, moreOwn: own.slice(1) },
  };
  if (vocab.enrol) entry.enrol = vocab.enrol;
  return entry;
}

export function tradeWords(trade: string | null | undefined): ScreenWords {
  return tradeEntry(trade).words;
}

function standardKeys(e: TradeEntry): string[] {
  return GROUPS.flatMap((g) => e.menu[g]);
}

export function tradeOffers(trade: string | null | undefined, what: string, sections?: readonly string[] | null): boolean {
  const e = tradeEntry(trade, sections);
  if (what === 'stock') return tradeKeepsStock(e.code);
  if (what === 'expiry') {
    return ['kirana', 'retail', 'pharmacy', 'automobile', 'other'].includes(e.code)
      && !isVehicleDealerOnly(e.code, effectiveSections(e.code, sections));
  }
  const keys = standardKeys(e);
  if (what === 'tds') return keys.includes('financials.tds');
  return keys.includes('reminders') || keys.includes('collection');
}

// Labels of the route catalogue that titles use.
const LABELS: Readonly<Record<string, string>> = {
  newInvoice: markText('Create Invoice'), 'scrap.sell': markText('Sell scrap by weight'), invoices: markText('All Invoices'),
  salesOrders: markText('Sale Orders'), jobOrders: markText('Job orders'), 'jobOrders.tailoring': markText('Tailoring orders'),
  garage: markText('Garage'), lorryReceipts: markText('Lorry receipts'), creditNote: markText('Returns (Credit Notes)'),
  recordPayment: markText('Record Payment'), items: markText('Items'), customers: markText('Customers'),
  suppliers: markText('Suppliers'), collection: markText('Payment Collection'), challans: markText('Delivery Challans'),
  tables: markText('Tables'), metalRates: markText('Rate board'), memberships: markText('Members'),
  'memberships.due': markText('Renewals due'), 'memberships.fees': markText('Fees due'), delivery: markText("Today's delivery"),
  rentals: markText('Rental bookings'), 'rentals.due': markText('Due back'), rooms: markText('Room board'),
  projects: markText('Projects'), 'projects.bills': markText('RA bills'), mandi: markText('Arrivals'),
  courier: markText('Courier parcels'), warehouse: markText('Storage lots'), dairy: markText('Milk collection'),
  lab: markText('Lab samples'), 'care.dental': markText('Dental plans'), 'care.physio': markText('Therapy plans'),
  'care.vet': markText('Animal plans'), factory: markText('Production'), tiles: markText('Tile loads'),
  chemicals: markText('Chemical loads'), jobwork: markText('Job-work challans'), realty: markText('Units'),
};

export type MenuEntry = { key: string; route: Route; label: string | undefined };

const WORD_KEYS = ['customers', 'suppliers', 'collection', 'salesOrders', 'challans'] as const;

function entryOf(key: string, e: TradeEntry): MenuEntry {
  let label: string | undefined = LABELS[key];
  const w = e.words as Record<string, string | undefined>;
  if (key === 'items' && w.items) label = w.items;
  else if (key === 'creditNote' && w.creditNote) label = w.creditNote;
  else if ((WORD_KEYS as readonly string[]).includes(key) && w[key]) label = w[key];
  else if (key === 'memberships' && e.enrol?.list) label = e.enrol.list;
  else if (key === 'memberships.plans' && e.enrol?.plans) label = e.enrol.plans;
  else if (key === 'stockPro.serials' && e.code === 'automobile') label = markText('Serial numbers');
  return { key, route: routeOfKey(key), label };
}

/** The shop's menu in order: home, own groups, the standard groups. */
export function menuEntries(trade: string | null | undefined, sections?: readonly string[] | null): MenuEntry[] {
  const e = tradeEntry(trade, sections);
  const keys = [
    'dashboard',
    ...(e.menu.own ? e.menu.own.items : []),
    ...e.menu.moreOwn.flatMap((g) => g.items),
    ...standardKeys(e),
  ];
  return keys.map((k) => entryOf(k, e));
}

export function screenTitle(trade: string | null | undefined, route: Route, sections?: readonly string[] | null): string | undefined {
  for (const m of menuEntries(trade, sections)) {
    if (m.route.name === route.name && (m.route.tab ?? undefined) === (route.tab ?? undefined)) return m.label;
  }
  return undefined;
}

export function menuTabsOf(trade: string | null | undefined, routeName: string, sections?: readonly string[] | null): string[] {
  return menuEntries(trade, sections).filter((m) => m.route.name === routeName).map((m) => m.route.tab ?? '');
}

const TRADE_SPECIFIC: ReadonlySet<string> = (() => {
  const lists = ALL_LISTS.map((l) => REGISTRY[l].screens);
  const named = new Set(lists.flat());
  return new Set([...named].filter((s) => lists.some((l) => !l.includes(s))));
})();

export function tradeHasScreen(trade: string | null | undefined, screen: string, sections?: readonly string[] | null): boolean {
  if (!TRADE_SPECIFIC.has(screen)) return true;
  return tradeEntry(trade, sections).screens.includes(screen);
}

export function tradeHasRefund(trade: string | null | undefined, screen: string, sections?: readonly string[] | null): boolean {
  return tradeHasScreen(trade, screen, sections) || (codeOf(trade) === 'restaurant' && screen === 'creditNote');
}
