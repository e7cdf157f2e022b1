// The report catalogue as data, the rules that pick the cards a shop sees, the search and the pins.
import { markText } from '../i18n/translate';

export type ReportNeed = 'stock' | 'tds' | 'overdueInterest';
export type ReportRoute = { name: string; tab?: string; view?: string };
export interface ReportEntry {
  label: string;
  key: string | null;
  hint: string;
  kw?: string;
  needs?: ReportNeed;
  report?: string;
  open?: ReportRoute;
  id?: string;
  where?: string;
}
export type ReportTint = 'teal' | 'blue' | 'gold' | 'olive' | 'plum' | 'slate';
export type ReportGroupId = 'sales' | 'party' | 'gst' | 'stock' | 'trade' | 'tax' | 'expense' | 'books';
export interface ReportGroup { id: ReportGroupId; group: string; about: string; entries: readonly ReportEntry[] }

export const REPORT_GROUP_LOOKS: Readonly<Record<ReportGroupId, { icon: string; tint: ReportTint }>> = {
  sales: { icon: 'chart', tint: 'teal' }, party: { icon: 'people', tint: 'blue' }, gst: { icon: 'percent', tint: 'gold' },
  tax: { icon: 'percent', tint: 'gold' }, stock: { icon: 'box', tint: 'olive' }, expense: { icon: 'wallet', tint: 'plum' },
  books: { icon: 'book', tint: 'slate' }, trade: { icon: 'shop', tint: 'teal' },
};

type Extra = Partial<Pick<ReportEntry, 'needs' | 'report' | 'open' | 'where'>>;
/** A card that runs here: its key is its id. */
const run = (key: string, label: string, hint: string, kw?: string, extra: Extra = {}): ReportEntry =>
  ({ label, key, hint, ...(kw ? { kw } : {}), ...extra });
/** A card that opens another desk. */
const opens = (id: string, label: string, hint: string, kw: string | undefined, open: ReportRoute, where?: string, extra: Extra = {}): ReportEntry =>
  ({ label, key: null, id, hint, ...(kw ? { kw } : {}), open, ...(where ? { where } : {}), ...extra });
/** A trade report of the profile's list: key "trade:" and the report id. */
const trade = (id: string, label: string, hint: string, kw: string, extra: Extra = {}): ReportEntry =>
  run(`trade:${id}`, label, hint, kw, { report: id, ...extra });

const IN_PHARMACY = markText('Opens in Pharmacy');
const IN_FINANCIALS = markText('Opens in Financial reports');

export const REPORT_CATALOGUE: readonly ReportGroup[] = [
  { id: 'sales', group: markText('Sales & profit'), about: markText('What you sold, and what you made'), entries: [
    run('sale', markText('Sale Report'), markText('Total sales, bills, GST payable and money collected'), 'sales bills invoices'),
    run('compare', markText('This month vs before'), markText('Sales compared with the period before'), 'compare growth'),
    run('profit-bill', markText('Bill-wise Profit'), markText('Profit on each bill after the cost of goods'), 'profit margin bill', { needs: 'stock' }),
    run('turnover-cash', markText('Turnover and Cash Share'), markText('Sales without GST, returns, net turnover and the cash share of receipts and payments'), 'turnover cash share 269st tax audit 44ab'),
    run('profit-loss', markText('Profit & Loss'), markText('Income, cost of goods, expenses and net profit'), 'profit loss p&l income'),
    run('discounts', markText('Discount Report'), markText('Discounts given, bill by bill'), 'discount offer'),
    run('cash-sheet', markText('Shop-day Cash Sheet'), markText('One page for a day: cash at the start, cash in, cash out and cash at the end'), 'cash sheet day closing opening drawer till'),
    run('cash', markText('Cash in and out by mode'), markText('Cash, UPI, card and credit, in and out'), 'cash upi card payment mode'),
  ] },
  { id: 'party', group: markText('Customers & suppliers'), about: markText('Who you sell to, who you buy from, and who owes what'), entries: [
    run('party-statement', markText('Party Statement'), markText('One customer account: every bill and payment in a period'), 'party ledger statement customer udhaar account'),
    run('profit-party', markText('Party-wise Profit & Loss'), markText('Profit earned from each customer'), 'party profit customer', { needs: 'stock' }),
    run('top', markText('Top customers, items and suppliers'), markText('Who and what brings in the most money'), 'top best customers items suppliers'),
    run('customers', markText('Active and inactive customers'), markText('Who still buys, and who has stopped'), 'inactive lost customers'),
    run('all-parties', markText('All Parties Report'), markText('What every customer owes, or every supplier you owe, in one place'), 'parties balance dues receivable payable'),
    run('party-totals', markText('Sale/Purchase by Party'), markText('What each customer bought and each supplier sold you, in a period'), 'party purchase sale customer supplier'),
    run('payables', markText('Supplier Payables'), markText('What you owe your suppliers, and for how long'), 'payable supplier ageing owe'),
  ] },
  // The return names are the law's and stay as they are in every language.
  { id: 'gst', group: markText('GST returns'), about: markText('Returns and tax records, ready for your CA'), entries: [
    run('gstr1', 'GSTR-1', markText('Outward supplies: invoices, taxable value and tax'), 'gst return filing'),
    run('gstr3b', 'GSTR-3B', markText('Monthly summary of taxable value and tax'), 'gst return'),
    run('tax-summary', markText('GST Transaction Report'), markText('Net GST on your invoices and credit notes'), 'gst tax transaction'),
    opens('gstr9', 'GSTR-9', markText('The yearly GST return'), 'gst annual', { name: 'gstCompliance', tab: 'annual' }, markText('Opens in GST due dates & filing')),
    run('hsn-summary', markText('Sale Summary by HSN'), markText('Sales grouped by HSN or SAC code, as in GSTR-1'), 'hsn sac gst code'),
  ] },
  { id: 'stock', group: markText('Stock & items'), about: markText('What you have, what sells, and what earns'), entries: [
    run('stock-summary', markText('Stock Summary'), markText('Value of your stock, items with no cost, negative stock'), 'stock inventory quantity value', { needs: 'stock' }),
    run('category-summary', markText('Category-wise sales & stock'), markText('Sales and stock for each category'), 'category', { needs: 'stock' }),
    run('stock-expiry', markText('Stock Expiry / Near-Expiry'), markText('Items that will expire soon, and those already expired'), 'expiry expired medicine', { report: 'stockExpiry' }),
    run('profit-item', markText('Item-wise Profit & Loss'), markText('Profit on each item you sell'), 'item profit', { needs: 'stock' }),
    run('profit-category', markText('Category-wise Profit'), markText('Profit for each category'), 'category profit', { needs: 'stock' }),
    trade('batchStock', markText('Item Batch Report'), markText('Stock batch by batch, with expiry dates'), 'batch expiry', { needs: 'stock' }),
  ] },
  { id: 'trade', group: markText('For your trade'), about: markText('Reports only your kind of shop needs'), entries: [
    trade('dailyKhata', markText('Daily khata'), markText('One day of cash, credit and collections'), 'khata daily udhaar credit'),
    opens('schedule-register', markText('Schedule Register'), markText('Schedule H, H1 and X medicines sold'), 'pharmacy medicine schedule', { name: 'pharmacy', tab: 'register' }, IN_PHARMACY, { report: 'scheduleRegister' }),
    opens('refills', markText('Refill Reminders'), markText('Customers whose regular medicines are due again'), 'pharmacy medicine refill', { name: 'pharmacy', tab: 'refills' }, IN_PHARMACY, { report: 'refills' }),
    opens('expiry-returns', markText('Expiry & Returns'), markText('Medicines near expiry, and returns to suppliers'), 'pharmacy medicine expiry return', { name: 'pharmacy', tab: 'expiry' }, IN_PHARMACY, { report: 'expiryReturns' }),
    trade('doctorSales', markText('Doctor-wise sales'), markText('Sales grouped by the prescribing doctor'), 'doctor pharmacy'),
    trade('clinicFollowUps', markText('Follow-ups due'), markText('Patients whose follow-up day is late, today or coming, with the phone to call'), 'follow up followup patient clinic recall visit doctor'),
    trade('waiterSales', markText('Waiter-wise sales'), markText('Sales grouped by the waiter who took the order'), 'waiter restaurant'),
    trade('roomOccupancy', markText('Room occupancy'), markText('For each day: rooms or beds in use and the occupancy percent'), 'room occupancy lodge hotel'),
    trade('roomRevenue', markText('Room revenue'), markText('What each room billed: stays, nights and the bill total'), 'room revenue lodge hotel'),
    trade('roomMovements', markText('Arrivals and departures'), markText('Guests checking in and checking out, day by day'), 'arrival departure check in out lodge hotel'),
    trade('roomInHouse', markText('Who is in'), markText('Guests staying in your rooms right now'), 'in house guests staying lodge hotel'),
    trade('variantSales', markText('Size and colour sales'), markText('Which sizes and colours sell, and how many'), 'size colour garments'),
    trade('garSalesman', markText('Salesman-wise sales and returns'), markText('What each salesperson sold and what came back'), 'salesman sales returns staff garments'),
    trade('garStockAge', markText('Stock and age by season and brand'), markText('Stock on hand, its cost and how old it is, by season and brand'), 'season brand stock age ageing garments'),
    trade('garSellThrough', markText('Sell-through by season and brand'), markText('Share of the goods that sold, by season and brand'), 'sell through season brand garments'),
    trade('garArticleProfit', markText('Profit by article'), markText('Sales, cost and profit of each article across all its sizes'), 'article profit margin garments'),
    trade('garSupplierMargin', markText('Margin by supplier'), markText('Sales, cost and profit of the goods bought from each supplier'), 'supplier margin profit garments'),
    trade('garB2cLarge', markText('Large bills to consumers'), markText('Bills of Rs 50,000 and over to buyers without a GSTIN: where they are reported and what is missing'), 'b2c large consumer 50000 igst gstr1 table 5 garments'),
    trade('warrantyRegister', markText('Warranty register'), markText('Find a sold item by its serial number and see its warranty'), 'warranty serial imei'),
    trade('othSalesman', markText('Sales by salesman'), markText('What each salesman sold and what came back'), 'salesman salesperson sales staff wholesale'),
    trade('othRoute', markText('Sales by route'), markText('Sales for each delivery route or area, from the route on the customer'), 'route area beat wholesale sales'),
    trade('othSlab', markText('Scheme and slab pricing'), markText('What each scheme and quantity price gave: bills, quantity, free quantity and sales'), 'scheme slab quantity price list wholesale offer'),
    trade('whDuesRoute', markText('Dues by route'), markText('What is still owed on issued bills, for each route or area (from the route on the customer)'), 'dues outstanding owed route area beat collection wholesale'),
    trade('whDuesSalesman', markText('Dues by salesman'), markText('What is still owed on the bills each salesman made, and how much of it is late'), 'dues outstanding owed salesman salesperson collection wholesale'),
    trade('emiOwed', markText('Money owed by financers'), markText('Each EMI financer: bills, bills still open and what is still to come from them'), 'emi finance financer bajaj hdb loan owed receivable'),
    trade('instalmentsDue', markText('Instalments due'), markText('Instalments that are late or fall due in the next 30 days, with the customer and phone'), 'instalment installment kist emi due furniture'),
    trade('stockByPlace', markText('Stock by showroom and godown'), markText('For each item: how much is in the showroom, how much in the godown and the rest'), 'showroom godown stock floor furniture'),
    trade('pesticideRegister', markText('Pesticide sale register'), markText('Every pesticide sold: the buyer, the batch and the quantity, for an inspector'), 'pesticide insecticide register agri licence inspector'),
    trade('fertiliserRegister', markText('Fertiliser sale register'), markText('Every fertiliser sold: the buyer, the batch and the quantity, for an inspector'), 'fertiliser fertilizer khad register agri licence inspector'),
    trade('seedRegister', markText('Seed sale register'), markText('Every seed sold: the buyer, the batch and the quantity, for an inspector'), 'seed bij register agri licence inspector'),
    trade('readyList', markText('Glasses due and ready'), markText('Orders with a Ready-on day: late, today, this week, and the balance to collect'), 'glasses optical ready due delivery pickup'),
    trade('lensStock', markText('Lens stock by power, index and coating'), markText('Lens items by index, coating and power, with what is on the shelf now'), 'lens stock power index coating sph cyl optical'),
    trade('lensDue', markText('Contact lenses due for replacement'), markText('Customers whose contact lenses run out: late, today, this week, with the phone to call'), 'contact lens replacement reminder due optical'),
    trade('vehicleSales', markText('Vehicle-wise sales'), markText('Sales grouped by vehicle'), 'vehicle automobile'),
    trade('vehicleStock', markText('Vehicle stock by colour'), markText('Opening, received, sold and closing units of each model and colour'), 'vehicle stock colour model opening closing maker'),
    trade('dealerStock', markText('Dealer stock (chassis list)'), markText('Every chassis in stock now with its engine no., colour and days in stock - the list a maker asks for'), 'dealer stock chassis engine maker dms vin'),
    trade('vehicleBookings', markText('Booking list'), markText('Vehicle bookings, the advance taken and what is left'), 'booking order vehicle advance delivery'),
    trade('financePending', markText('Finance pending'), markText('Vehicle bills with a financer that are not fully paid'), 'finance loan financer pending bank payout'),
    trade('insuranceRtoDue', markText('Insurance and RTO due'), markText('Insurance running out, and sold vehicles still without a registration number'), 'insurance rto registration renewal due'),
    trade('chassisMargin', markText('Margin per chassis'), markText('What each sold vehicle earned: its sale value less what that chassis cost'), 'margin profit chassis vehicle'),
    trade('hypothecationRegister', markText('Hypothecation register'), markText('Every vehicle sold on a loan, with the financer and the loan no.'), 'hypothecation loan financer hp'),
    trade('usedVehicles', markText('Used vehicles register'), markText('Used vehicles bought, with RC transfer and NOC papers, and the margin when sold'), 'used old second hand vehicle bike car rc transfer noc margin'),
    trade('bookingBoard', markText('Booking board'), markText('Bookings from booked to delivered: chassis, accessories kit, finance, RTO and insurance'), 'booking board allot chassis pdi delivery kit accessories finance loan rto registration insurance cover note form 21'),
    trade('vehicleEnquiries', markText('Enquiries and test drives'), markText('People who asked about a vehicle, their test drives and follow-up days'), 'enquiry enquiries test drive follow up lead walk in'),
    trade('brandSchemes', markText('Brand schemes and cashback'), markText('Schemes and cashback each brand owes the shop, what is claimed and what has come in'), 'brand scheme cashback dealer incentive target samsung vivo oppo owed'),
    opens('staff-sheet', markText('Staff commission'), markText('What each stylist or technician earned this month, from the "Done by" name on bill lines'), 'staff stylist commission incentive salon', { name: 'serviceItems' }, markText('Opens in Services'), { report: 'staffSheet' }),
    opens('staff-sheet-auto', markText('Mechanic commission'), markText('What each mechanic earned this month, from the "Done by" name on bill lines'), 'mechanic technician commission incentive workshop', { name: 'garage', tab: 'staff' }, markText('Opens in Garage'), { report: 'staffSheetAuto' }),
    opens('job-work-garments', markText('Job work register'), markText('Cloth given to tailors and job workers: what they hold, wastage, labour charged and due'), 'job work karigar tailor wastage labour register', { name: 'garments', tab: 'jobwork' }, markText('Opens in Garments'), { report: 'jobWorkGarments' }),
    opens('job-work-contractor', markText('Sub-contractor jobs'), markText('Work given to sub-contractors: material they hold, labour charged, paid and due'), 'sub contractor labour job work payments', { name: 'projects' }, markText('Opens in Projects'), { report: 'jobWorkContractor' }),
    trade('masonCommission', markText('Mason commission'), markText('Commission for each mason or contractor who brought work: rates, what is earned and what is still to pay'), 'mason contractor mistri thekedar commission'),
    trade('oldItems', markText('Old items register'), markText('Old gold, phones, vehicles and batteries taken from customers in exchange'), 'old gold exchange phone vehicle battery melt purity fine weight'),
    trade('jewSoldByMetal', markText('Grams sold by metal'), markText('Grams sold, returned and the net, for each metal and purity'), 'grams sold gold silver platinum metal purity jewellery'),
    trade('jewBoughtByMetal', markText('Grams bought by metal'), markText('Grams bought on purchase bills, for each metal and purity'), 'grams bought purchase gold silver metal purity jewellery'),
    trade('jewMakingIncome', markText('Making-charge income'), markText('Making charges, wastage and the discount given on making, month by month'), 'making charge income wastage jewellery'),
    trade('jewOldGold', markText('Old gold taken'), markText('Every old gold, silver and platinum voucher with its weight, fine weight and value'), 'old gold taken exchange voucher melt jewellery'),
    trade('jewFineMetal', markText('Fine metal balance'), markText('Pure metal in your stock, with your karigars and in old gold held, as it stands today'), 'fine gold balance pure metal karigar stock jewellery'),
    trade('jewKarigarLoss', markText('Loss per karigar'), markText('Pure metal lost on closed jobs, as a share of what was given, and the part over the allowance'), 'karigar loss wastage melting jewellery'),
    trade('jewHuid', markText('HUID register'), markText('Every HUID you hold or have sold, with the piece, hallmark batch and bill'), 'huid hallmark register bis jewellery'),
    trade('lrRegister', markText('LR register'), markText('Every lorry receipt in the dates, searchable by party, place, lorry or goods'), 'lr lorry receipt register bilty transport'),
    trade('lrPending', markText('Pending deliveries'), markText('Lorry receipts not delivered yet, oldest first, the late ones marked'), 'pending delivery lr bilty transport late'),
    trade('lrTransit', markText('Goods in transit'), markText('Goods on the road now: the lorry, the driver, where last seen and how many days'), 'in transit road lorry driver transport'),
    trade('lrUnbilled', markText('Unbilled freight'), markText('Lorry receipts with no freight bill yet, and the last day to bill'), 'unbilled freight bill lr transport'),
    trade('lrStatement', markText('LR-wise statement'), markText('The lorry receipts of one party with the freight bill each went into'), 'statement lr party transport'),
    trade('lrMonthly', markText('Monthly statement'), markText('One party month by month: LRs, freight bills issued and money received'), 'monthly statement party transport'),
    trade('lrOutstanding', markText('Outstanding freight by party'), markText('Who owes you freight: open freight bills and LRs not billed yet'), 'outstanding consignor party freight transport'),
    trade('gtaInward', markText('Freight under reverse charge'), markText('Freight you bought from transporters under reverse charge: the tax you pay, as GSTR-3B takes it'), 'gta reverse charge rcm freight inward transporter gstr 3b'),
    trade('tdsCerts', markText('TDS certificates and 26AS'), markText('The TDS customers cut, the Form 16A they gave and what 26AS shows, quarter by quarter'), 'tds certificate form 16a 26as quarter customer'),
  ] },
  { id: 'tax', group: markText('Other taxes'), about: markText('GST rates, TCS and TDS'), entries: [
    opens('tcs-receivable', markText('TCS Receivable'), markText('Tax collected at source that you can claim back'), 'tcs tax', { name: 'financials', tab: 'tds', view: 'tcsPaid' }, IN_FINANCIALS, { needs: 'tds' }),
    opens('tds-payable', markText('TDS Payable'), markText('Tax you deducted from suppliers and have to pay'), 'tds tax', { name: 'financials', tab: 'tds', view: 'payable' }, IN_FINANCIALS, { needs: 'tds' }),
    opens('tds-receivable', markText('TDS Receivable'), markText('Tax your customers deducted from your payments'), 'tds tax', { name: 'financials', tab: 'tds', view: 'receivable' }, IN_FINANCIALS, { needs: 'tds' }),
  ] },
  { id: 'expense', group: markText('Expenses'), about: markText('Where the money goes'), entries: [
    opens('expense-transaction', markText('Expense Transaction'), markText('Every expense, entry by entry'), undefined, { name: 'expenses' }),
    run('expense-category', markText('Expense Category'), markText('Rent, salary, electricity and the rest, by category'), 'expense category rent salary'),
  ] },
  { id: 'books', group: markText('Accounts'), about: markText('Books for you and your CA'), entries: [
    run('trial-balance', markText('Trial Balance'), markText('Every account with its debit and credit balance'), 'trial balance accounts ledger'),
    opens('cash-flow', markText('Cash Flow Statement'), markText('Where cash came from and where it went'), 'cash flow', { name: 'financials', tab: 'cf' }, IN_FINANCIALS),
    opens('interest', markText('Interest on overdue bills'), markText('Interest due on bills paid late'), 'interest overdue late', { name: 'financials', tab: 'interest' }, IN_FINANCIALS, { needs: 'overdueInterest' }),
    opens('tally', markText('Tally export'), markText('Send your books to Tally'), 'tally export', { name: 'financials', tab: 'tally' }, IN_FINANCIALS),
  ] },
];

export const DEFAULT_REPORT_PINS: readonly string[] = ['sale', 'gstr1', 'stock-summary', 'profit-loss'];
const GST_RETURN_KEYS = new Set(['gstr1', 'gstr3b', 'hsn-summary', 'tax-summary']);

export function reportEntryId(e: ReportEntry): string | null {
  return e.key ?? e.id ?? null;
}

export function isGstReturnReport(e: ReportEntry): boolean {
  return (e.key !== null && GST_RETURN_KEYS.has(e.key)) || e.label === 'GSTR-9';
}

export interface ReportShop {
  /** Whether the trade offers a need (stock, tds, overdueInterest). */
  offers: (need: ReportNeed) => boolean;
  registrationType: string | null;
  tradeReports: readonly string[];
  batchesAllowed: boolean;
}

function shows(e: ReportEntry, shop: ReportShop): boolean {
  if (e.needs && !shop.offers(e.needs)) return false;
  if (e.report && !shop.tradeReports.includes(e.report)) return false;
  if (!shop.batchesAllowed && e.key === 'stock-expiry') return false;
  const noReturns = shop.registrationType === 'unregistered' || shop.registrationType === 'composition';
  return !(noReturns && isGstReturnReport(e));
}

export function visibleReportGroups(shop: ReportShop, catalogue: readonly ReportGroup[] = REPORT_CATALOGUE): ReportGroup[] {
  return catalogue.map((g) => ({ ...g, entries: g.entries.filter((e) => shows(e, shop)) })).filter((g) => g.entries.length > 0);
}

/** The search over a card: its (translated) label, hint and search words. */
export function reportMatches(e: ReportEntry, lowered: string, tr: (text: string) => string = (t) => t): boolean {
  return `${tr(e.label)} ${tr(e.hint)} ${e.kw ?? ''}`.toLowerCase().includes(lowered);
}

export const pinsKey = (businessId: string | null | undefined) => `vq.reports.pins.${businessId || 'shop'}`;

/** The stored pins, or null when nothing readable is stored (the defaults then stand). */
export function readReportPins(businessId: string | null | undefined): string[] | null {
  try {
    const raw = localStorage.getItem(pinsKey(businessId));
    if (raw === null) return null;
    const v: unknown = JSON.parse(raw);
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : null;
  } catch {
    return null;
  }
}

export function saveReportPins(businessId: string | null | undefined, pins: readonly string[]): void {
  try { localStorage.setItem(pinsKey(businessId), JSON.stringify(pins)); } catch { /* a full or shut store keeps the old pins */ }
}

/** The pins shown: stored order, only those of visible cards. */
export function shownPins(stored: readonly string[] | null, visible: readonly ReportGroup[]): Array<{ entry: ReportEntry; group: ReportGroup }> {
  const byId = new Map<string, { entry: ReportEntry; group: ReportGroup }>();
  for (const group of visible) for (const entry of group.entries) { const id = reportEntryId(entry); if (id) byId.set(id, { entry, group }); }
  return (stored ?? DEFAULT_REPORT_PINS).map((id) => byId.get(id)).filter((x): x is { entry: ReportEntry; group: ReportGroup } => Boolean(x));
}

/** A star pressed: out when shown, else in at the end; only pins of visible cards are kept. */
export function togglePin(shown: readonly string[], id: string): string[] {
  return shown.includes(id) ? shown.filter((p) => p !== id) : [...shown, id];
}

export const INSIGHT_REPORT_KEYS = ['compare', 'profit-item', 'profit-bill', 'profit-party', 'profit-category', 'discounts', 'top', 'customers', 'cash'] as const;

export type ReportRunner = { kind: 'trade'; id: string } | { kind: 'insight'; key: string } | { kind: 'category' } | { kind: 'builtIn'; key: string };
export function runnerOf(key: string): ReportRunner {
  if (key.startsWith('trade:')) return { kind: 'trade', id: key.slice(6) };
  if (key === 'category-summary') return { kind: 'category' };
  if ((INSIGHT_REPORT_KEYS as readonly string[]).includes(key)) return { kind: 'insight', key };
  return { kind: 'builtIn', key };
}
