// The trade registry: per trade and section, the screens a shop has and the menu that lists
// them. Menus are derived from the standard group lists, so one table of screens drives both.
import type { Route } from '../frame/route';

export type GroupName = 'sell' | 'buy' | 'stock' | 'parties' | 'money' | 'gst' | 'reports';
export const GROUPS: readonly GroupName[] = ['sell', 'buy', 'stock', 'parties', 'money', 'gst', 'reports'];

export type OwnGroup = { key: string; items: readonly string[] };
export type TradeMenu = { own: OwnGroup | null; moreOwn: readonly OwnGroup[] } & Record<GroupName, readonly string[]>;

export const STANDARD: Readonly<Record<GroupName, readonly string[]>> = {
  sell: ['newInvoice', 'invoices', 'lorryReceipts', 'estimates', 'estimates.estimate', 'estimates.proforma', 'salesOrders',
    'jobOrders', 'jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.events', 'jobOrders.printing', 'garage', 'challans',
    'recurring', 'priceLists', 'vouchers', 'creditNote', 'recordPayment'],
  buy: ['purchases', 'purchaseOrders', 'supplierDebitNote', 'expenses', 'docScan'],
  stock: ['serviceItems', 'items', 'itemCategories', 'stockPro.inout', 'stockPro.count', 'stockPro.reorder', 'stockPro.reports',
    'stockPro.expiry', 'stockPro.serials', 'godowns', 'labels', 'bulkEdit'],
  parties: ['customers', 'suppliers', 'loyalty', 'messages'],
  money: ['banking', 'collection', 'paymentInbox', 'connectPayments', 'reminders', 'loans', 'accounting'],
  gst: ['gst', 'gstCompliance', 'eInvoice', 'financials.tds', 'caSuggestions'],
  reports: ['reports', 'financials', 'financials.tally'],
};

/** Sections of each trade, in order. Contractor, realty and other have none. */
export const REGISTRY_SECTIONS: Readonly<Record<string, readonly string[]>> = {
  kirana: ['general', 'sweets', 'delivery', 'wholesale'],
  retail: ['general', 'electronics', 'building', 'stationery', 'furniture', 'electricals', 'agri', 'optical', 'wholesale', 'scrap', 'empties'],
  pharmacy: ['general', 'wholesale'],
  restaurant: ['general', 'rooms'],
  garments: ['general', 'wholesale', 'textile'],
  automobile: ['parts', 'workshop', 'vehicles'],
  services: ['general', 'salon', 'gym', 'coaching', 'subscription', 'rental', 'tailoring', 'events', 'laundry', 'agent', 'recharge', 'manpower', 'amc', 'printing'],
  transport: ['general', 'courier'],
  jewellery: ['general', 'diamonds'],
  mandi: ['general', 'warehouse', 'dairy'],
  clinic: ['general', 'lab', 'dental', 'physio', 'vet'],
  manufacturing: ['factory', 'jobwork', 'mill', 'tiles', 'chemicals'],
};
export const TRADES_WITHOUT_SECTIONS: readonly string[] = ['contractor', 'realty', 'other'];

/** Every list: "trade.section" for sectioned trades, the trade code for the three without. */
export const ALL_LISTS: readonly string[] = [
  ...Object.entries(REGISTRY_SECTIONS).flatMap(([t, ss]) => ss.map((s) => `${t}.${s}`)),
  ...TRADES_WITHOUT_SECTIONS,
];

const IN_EVERY_LIST = ['dashboard', 'newInvoice', 'invoices', 'recordPayment', 'vouchers', 'purchases', 'expenses', 'docScan',
  'customers', 'suppliers', 'messages', 'banking', 'paymentInbox', 'connectPayments', 'accounting', 'gst', 'gstCompliance',
  'caSuggestions', 'reports', 'financials'];

// A selector names a whole trade ("transport") or one list ("automobile.parts").
type Listing = readonly [screen: string, how: 'except' | 'only', selectors: readonly string[]];
const LISTINGS: readonly Listing[] = [
  ['items', 'except', ['transport']],
  ['itemCategories', 'except', ['transport']],
  ['stockPro', 'except', ['transport', 'mandi']],
  ['bulkEdit', 'except', ['transport', 'mandi']],
  ['loyalty', 'except', ['automobile.parts', 'automobile.workshop', 'transport', 'contractor', 'mandi', 'clinic', 'realty', 'manufacturing']],
  ['creditNote', 'except', ['restaurant']],
  ['supplierDebitNote', 'except', ['restaurant', 'transport']],
  ['labels', 'except', ['restaurant', 'automobile.workshop', 'services', 'transport', 'contractor', 'mandi', 'clinic', 'realty']],
  ['collection', 'except', ['restaurant']],
  ['reminders', 'except', ['restaurant']],
  ['salesOrders', 'only', ['kirana.sweets', 'kirana.wholesale', 'retail', 'pharmacy.wholesale', 'garments', 'automobile.vehicles', 'jewellery', 'manufacturing', 'other']],
  ['priceLists', 'only', ['kirana.sweets', 'kirana.wholesale', 'retail', 'pharmacy.wholesale', 'garments', 'automobile.parts', 'automobile.vehicles', 'manufacturing', 'other']],
  ['delivery', 'only', ['kirana.delivery']],
  ['challans', 'only', ['kirana.wholesale', 'retail', 'pharmacy.wholesale', 'garments', 'automobile.parts', 'automobile.vehicles', 'contractor', 'manufacturing', 'other']],
  ['estimates', 'except', ['kirana', 'pharmacy', 'restaurant', 'mandi']],
  ['purchaseOrders', 'only', ['retail', 'pharmacy', 'garments', 'automobile.parts', 'automobile.vehicles', 'jewellery', 'contractor', 'manufacturing', 'other']],
  ['godowns', 'only', ['retail', 'pharmacy', 'garments', 'automobile.parts', 'automobile.vehicles', 'contractor', 'manufacturing', 'other']],
  ['loans', 'except', ['kirana', 'restaurant', 'automobile.workshop', 'services', 'jewellery', 'clinic', 'realty']],
  ['eInvoice', 'except', ['kirana', 'restaurant', 'automobile.workshop', 'services', 'clinic', 'realty']],
  ['jobOrders', 'only', ['retail.electronics', 'garments', 'automobile.workshop', 'services.tailoring', 'services.events', 'services.printing', 'other']],
  ['empties', 'only', ['retail.empties']],
  ['pharmacy', 'only', ['pharmacy']],
  ['tables', 'only', ['restaurant.general']],
  ['kitchen', 'only', ['restaurant.general']],
  ['restaurantSetup', 'only', ['restaurant.general']],
  ['restaurantReports', 'only', ['restaurant.general']],
  ['rooms', 'only', ['restaurant.rooms']],
  ['garments', 'only', ['garments']],
  ['auto', 'only', ['automobile.parts']],
  ['garage', 'only', ['automobile.workshop']],
  ['serviceItems', 'only', ['services', 'transport', 'clinic', 'realty']],
  ['salon', 'only', ['services.salon']],
  ['memberships', 'only', ['services.gym', 'services.coaching', 'services.subscription']],
  ['rentals', 'only', ['services.rental']],
  ['laundry', 'only', ['services.laundry']],
  ['travel', 'only', ['services.agent']],
  ['recharge', 'only', ['services.recharge']],
  ['manpower', 'only', ['services.manpower']],
  ['amc', 'only', ['services.amc']],
  ['lorryReceipts', 'only', ['transport.general']],
  ['courier', 'only', ['transport.courier']],
  ['metalRates', 'only', ['jewellery']],
  ['diamonds', 'only', ['jewellery.diamonds']],
  ['projects', 'only', ['contractor']],
  ['mandi', 'only', ['mandi.general']],
  ['warehouse', 'only', ['mandi.warehouse']],
  ['dairy', 'only', ['mandi.dairy']],
  ['lab', 'only', ['clinic.lab']],
  ['care', 'only', ['clinic.dental', 'clinic.physio', 'clinic.vet']],
  ['realty', 'only', ['realty']],
  ['factory', 'only', ['manufacturing.factory']],
  ['jobwork', 'only', ['manufacturing.jobwork']],
  ['mill', 'only', ['manufacturing.mill']],
  ['loads', 'only', ['manufacturing.tiles', 'manufacturing.chemicals']],
  ['recurring', 'only', ['other']],
];

function selects(selector: string, list: string): boolean {
  return selector === list || list.startsWith(`${selector}.`);
}

function screensOfList(list: string): string[] {
  const out = [...IN_EVERY_LIST];
  for (const [screen, how, sels] of LISTINGS) {
    const hit = sels.some((s) => selects(s, list));
    if ((how === 'only') === hit) out.push(screen);
  }
  return out;
}

// Keys each list drops from its standard groups.
const LESS: ReadonlyArray<readonly [lists: readonly string[], keys: readonly string[]]> = [
  [['kirana'], ['stockPro.serials', 'financials.tds']],
  [['retail.general', 'retail.building', 'retail.stationery', 'retail.furniture', 'retail.electricals', 'retail.agri', 'retail.optical', 'retail.wholesale', 'retail.scrap', 'retail.empties'],
    ['estimates.estimate', 'stockPro.expiry', 'stockPro.serials']],
  [['retail.electronics'], ['estimates.estimate', 'jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.events', 'jobOrders.printing', 'stockPro.expiry']],
  [['pharmacy', 'manufacturing'], ['stockPro.expiry', 'stockPro.serials']],
  [['restaurant'], ['stockPro.reports', 'stockPro.expiry', 'stockPro.serials']],
  [['garments'], ['estimates.estimate', 'jobOrders', 'jobOrders.stitching', 'jobOrders.events', 'jobOrders.printing', 'stockPro.expiry', 'stockPro.serials']],
  [['automobile.parts', 'automobile.vehicles'], ['estimates.estimate', 'stockPro.expiry']],
  [['automobile.workshop'], ['estimates', 'jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.events', 'jobOrders.printing', 'stockPro.expiry', 'stockPro.serials']],
  [['services.general', 'services.salon', 'services.gym', 'services.coaching', 'services.subscription', 'services.rental', 'services.laundry', 'services.agent', 'services.recharge', 'services.manpower', 'services.amc'],
    ['estimates.proforma', 'stockPro.expiry', 'stockPro.serials', 'financials.tds']],
  [['services.tailoring'], ['estimates.proforma', 'jobOrders', 'jobOrders.tailoring', 'jobOrders.events', 'jobOrders.printing', 'stockPro.expiry', 'stockPro.serials', 'financials.tds']],
  [['services.events'], ['estimates.proforma', 'jobOrders', 'jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.printing', 'stockPro.expiry', 'stockPro.serials', 'financials.tds']],
  [['services.printing'], ['estimates.proforma', 'jobOrders', 'jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.events', 'stockPro.expiry', 'stockPro.serials', 'financials.tds']],
  [['transport'], ['estimates.estimate', 'estimates.proforma']],
  [['jewellery'], ['estimates.proforma', 'stockPro.expiry', 'stockPro.serials']],
  [['contractor'], ['estimates.proforma', 'stockPro.reorder', 'stockPro.expiry', 'stockPro.serials']],
  [['clinic', 'realty'], ['estimates.proforma', 'stockPro.reports', 'stockPro.expiry', 'stockPro.serials', 'financials.tds']],
  [['other'], ['jobOrders.tailoring', 'jobOrders.stitching', 'jobOrders.events', 'jobOrders.printing', 'stockPro.expiry', 'stockPro.serials']],
];

const OWN: Readonly<Record<string, OwnGroup>> = (() => {
  const g = (key: string, items: string[]): OwnGroup => ({ key, items });
  const pharmacy = g('pharmacy', ['pharmacy.register', 'pharmacy.refills', 'pharmacy.expiry', 'pharmacy.doctors', 'pharmacy.patients', 'pharmacy.generic', 'pharmacy.inspector', 'pharmacy.fridge', 'pharmacy.credit']);
  const garmentItems = ['garments.commission', 'garments.rates', 'garments.attributes', 'garments.packs', 'garments.rolls', 'garments.agents', 'garments.bales', 'garments.targets'];
  const members = ['memberships', 'memberships.plans', 'memberships.due', 'memberships.fees'];
  const care = (s: string) => g(s, [`care.${s}`, `care.${s}.due`, `care.${s}.procedures`]);
  return {
    'kirana.delivery': g('delivery', ['delivery', 'delivery.customers', 'delivery.bills', 'delivery.collection', 'delivery.cans']),
    'retail.scrap': g('scrap', ['scrap.buy', 'scrap.self', 'scrap.sell']),
    'retail.empties': g('empties', ['empties', 'empties.moves']),
    'pharmacy.general': pharmacy,
    'pharmacy.wholesale': pharmacy,
    'restaurant.general': g('restaurant', ['tables', 'kitchen', 'restaurantSetup']),
    'restaurant.rooms': g('rooms', ['rooms', 'rooms.stays', 'rooms.setup']),
    'garments.general': g('garments', garmentItems),
    'garments.wholesale': g('garments', garmentItems),
    'garments.textile': g('garments', [...garmentItems, 'garments.jobwork', 'garments.terms']),
    'automobile.parts': g('auto', ['auto.fitment', 'auto.partNumbers', 'auto.commission', 'auto.claims', 'auto.exchange']),
    'services.salon': g('salon', ['salon', 'salon.prepaid', 'salon.clients', 'salon.setup', 'salon.report']),
    'services.gym': g('memberships', members),
    'services.coaching': g('memberships', members),
    'services.subscription': g('memberships', [...members, 'memberships.collection']),
    'services.rental': g('rentals', ['rentals', 'rentals.due']),
    'services.laundry': g('laundry', ['laundry', 'laundry.rates']),
    'services.agent': g('travel', ['travel', 'travel.commission']),
    'services.recharge': g('recharge', ['recharge', 'recharge.bills']),
    'services.manpower': g('manpower', ['manpower', 'manpower.contracts']),
    'services.amc': g('amc', ['amc', 'amc.visits', 'amc.renewals']),
    'transport.courier': g('courier', ['courier', 'courier.cod', 'courier.rates', 'courier.report']),
    'jewellery.general': g('jewellery', ['metalRates', 'metalRates.history', 'metalRates.stock', 'metalRates.karigar', 'metalRates.ledger', 'metalRates.hallmark', 'metalRates.repairs', 'metalRates.schemes', 'metalRates.girvi', 'metalRates.memos', 'metalRates.stones', 'metalRates.stocktake']),
    'jewellery.diamonds': g('diamonds', ['diamonds', 'diamonds.jobs', 'diamonds.brokers']),
    contractor: g('projects', ['projects', 'projects.bills', 'projects.retention', 'projects.settings']),
    'mandi.general': g('mandi', ['mandi', 'mandi.sales', 'mandi.bills', 'mandi.pattis', 'mandi.reports', 'mandi.settings']),
    'mandi.warehouse': g('warehouse', ['warehouse', 'warehouse.loans']),
    'mandi.dairy': g('dairy', ['dairy', 'dairy.dues', 'dairy.cycles', 'dairy.prices']),
    'clinic.lab': g('lab', ['lab', 'lab.ready', 'lab.tests']),
    'clinic.dental': care('dental'),
    'clinic.physio': care('physio'),
    'clinic.vet': care('vet'),
    realty: g('realty', ['realty', 'realty.dues']),
    'manufacturing.factory': g('factory', ['factory', 'factory.recipes', 'factory.orders', 'factory.report']),
    'manufacturing.jobwork': g('jobwork', ['jobwork', 'jobwork.itc04']),
    'manufacturing.mill': g('mill', ['mill', 'mill.runs', 'mill.recovery', 'mill.grinding']),
    'manufacturing.tiles': g('tiles', ['tiles', 'tiles.trucks', 'tiles.brokers']),
    'manufacturing.chemicals': g('chemicals', ['chemicals', 'chemicals.hazard']),
  };
})();

/** The route a catalogue key opens. */
export function routeOfKey(key: string): Route {
  switch (key) {
    case 'jobOrders.tailoring': return { name: 'jobOrders' };
    case 'jobOrders.stitching': return { name: 'jobOrders', tab: 'tailoring' };
    case 'scrap.buy': return { name: 'newPurchaseBill', scrap: true };
    case 'scrap.self': return { name: 'gstCompliance', tab: 'rcm' };
    case 'scrap.sell': return { name: 'newInvoice' };
    default: break;
  }
  const [head, ...rest] = key.split('.');
  if (head === 'tiles' || head === 'chemicals') {
    const r: Route = { name: 'loads', kind: head.toUpperCase() };
    if (rest.length) r.tab = rest.join('.');
    return r;
  }
  if (head === 'care' && rest.length) {
    const r: Route = { name: 'care', section: rest[0] };
    if (rest.length > 1) r.tab = rest.slice(1).join('.');
    return r;
  }
  return rest.length ? { name: head, tab: rest.join('.') } : { name: head };
}

export type RegistryList = { menu: TradeMenu; screens: readonly string[] };

function buildList(list: string): RegistryList {
  const screens = screensOfList(list);
  const less = new Set(LESS.filter(([ls]) => ls.some((s) => selects(s, list))).flatMap(([, keys]) => keys));
  const group = (g: GroupName) => STANDARD[g].filter((k) => screens.includes(routeOfKey(k).name) && !less.has(k));
  const menu = { own: OWN[list] ?? null, moreOwn: [] } as unknown as TradeMenu;
  for (const g of GROUPS) (menu as Record<GroupName, readonly string[]>)[g] = group(g);
  if (list === 'restaurant.general') menu.reports = [...menu.reports, 'restaurantReports'];
  return { menu, screens };
}

export const REGISTRY: Readonly<Record<string, RegistryList>> = Object.fromEntries(ALL_LISTS.map((l) => [l, buildList(l)]));
