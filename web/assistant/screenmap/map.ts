// The system's own description of its screens, searched by the Search screen in English and in
// the interface language. The order is the tie-break of the search.
import { markText } from '../../i18n/translate';
import type { Route } from '../../shell/frame/route';

export type ScreenAnchor = { about: string };
export type ScreenMapEntry = { id: string; route: Route; title: string; about: string; anchors: ScreenAnchor[] };

const e = (id: string, title: string, about: string, route?: Omit<Route, 'name'> & { name?: string }, anchors: string[] = []): ScreenMapEntry =>
  ({ id, route: { name: id, ...(route ?? {}) }, title, about, anchors: anchors.map((a) => ({ about: a })) });

export const SCREEN_MAP: ReadonlyArray<ScreenMapEntry> = [
  e('dashboard', markText('Dashboard'), markText("Today's sales, money to collect and quick links")),
  e('invoices', markText('Sales & Billing'), markText('All sales bills: find, open, print or share a bill')),
  e('newInvoice', markText('New sales bill'), markText('Make a new bill for a customer'), undefined, [
    markText('Customer name box'), markText('Add an item to the bill'), markText('How many (quantity)'), markText('Price of one piece'),
    markText('GST rate of the item'), markText('Discount on the item'), markText('Save the bill')]),
  e('newTransaction', markText('New Transaction'), markText('Start any document: bill, quotation, challan, purchase or payment')),
  e('customers', markText('Customers'), markText('Customers, their phone numbers and what they owe')),
  e('newParty', markText('Add customer'), markText('Add a new customer with phone and GSTIN'), { name: 'customers', addParty: 'CUSTOMER' }),
  e('suppliers', markText('Suppliers'), markText('Suppliers you buy from and what you owe them')),
  e('items', markText('Items'), markText('Your items with prices, stock and barcodes')),
  e('newItem', markText('Add item'), markText('Add a new item with its price and GST rate')),
  e('recordPayment', markText('Record Payment'), markText('Write down money a customer paid you'), undefined, [
    markText('Who paid'), markText('How much was paid'), markText('Save the payment')]),
  e('paymentInbox', markText('Payments'), markText('Money received online, waiting to be matched to bills')),
  e('collection', markText('Payment Collection'), markText('Who owes you money and collecting it')),
  e('reminders', markText('Payment reminders'), markText('Remind customers about money they owe')),
  e('messages', markText('Messages to customers'), markText('Send offers and notes to your customers')),
  e('grow', markText('Grow Your Business'), markText('Ideas and tools to bring more customers')),
  e('reports', markText('Reports'), markText('Sales, stock, tax and party reports')),
  e('financials', markText('Financial Reports'), markText('Profit and loss, balance sheet and cash flow')),
  e('tallyExport', markText('Tally Export'), markText('Send to Tally'), { name: 'financials', tab: 'tally' }),
  e('gst', markText('GST & Compliance'), markText('GST returns, filing and tax summaries')),
  e('gstCompliance', markText('GST due dates'), markText('When each GST return is due and late fees')),
  e('eInvoice', markText('E-Invoice & E-Way'), markText('E-invoice numbers and e-way bills for goods on the road')),
  e('purchases', markText('Purchases'), markText('Bills from suppliers and what you bought')),
  e('newPurchaseBill', markText('New purchase bill'), markText('Enter a bill you got from a supplier')),
  e('purchaseOrders', markText('Purchase orders'), markText('Orders you place with suppliers')),
  e('expenses', markText('Expenses'), markText('Rent, salaries, electricity and other spending')),
  e('newExpense', markText('New expense'), markText('Write down money spent on the shop'), { name: 'expenses', start: { amount: '', category: '', party: '' } }),
  e('banking', markText('Cash & Bank'), markText('Cash in hand, bank accounts and cheques')),
  e('accounting', markText('Accounting'), markText('Day book, ledgers and accounting entries')),
  e('vouchers', markText('Vouchers'), markText('Every document of the shop in one list')),
  e('creditNote', markText('Credit notes'), markText('Goods returned by a customer, or money given back')),
  e('supplierDebitNote', markText('Debit note'), markText('Goods you send back to a supplier')),
  e('estimates', markText('Quotations'), markText('Price quotes for customers, turned into bills later')),
  e('estimateDocs', markText('Estimates'), markText('Rough estimates of a job or order'), { name: 'estimates', tab: 'estimate' }),
  e('proformas', markText('Proforma invoices'), markText('Advance bills sent before the goods'), { name: 'estimates', tab: 'proforma' }),
  e('newEstimate', markText('New quotation'), markText('Make a new price quote'), { name: 'estimates', mode: 'new' }),
  e('challans', markText('Delivery challans'), markText('Send goods now, make the bill later')),
  e('salesOrders', markText('Sales orders'), markText("Customers' orders to be delivered and billed")),
  e('jobOrders', markText('Job orders'), markText('Repair and service jobs from intake to delivery')),
  e('lorryReceipts', markText('Lorry receipts'), markText('Consignment notes for goods sent by truck')),
  e('metalRates', markText('Rate board'), markText("Today's gold and silver rates")),
  e('memberships', markText('Members'), markText('Memberships, plans and renewals')),
  e('delivery', markText("Today's delivery"), markText('The morning round: mark who got their milk, water or paper; one bill a month'), undefined, [
    markText('One tap: delivered the usual quantity today'), markText("Make each customer's bill for the month as a draft to check and issue")]),
  e('salon', markText('Salon'), markText('Appointments, services and staff of the salon')),
  e('courier', markText('Courier parcels'), markText('Parcels booked, sent and delivered')),
  e('lab', markText('Lab samples'), markText('Samples collected, tests and reports')),
  e('careDental', markText('Dental plans'), markText('Treatment plans and visits of dental patients'), { name: 'care', section: 'dental' }),
  e('carePhysio', markText('Therapy plans'), markText('Therapy sessions and plans of patients'), { name: 'care', section: 'physio' }),
  e('careVet', markText('Animal plans'), markText('Vaccines and visits of pets and animals'), { name: 'care', section: 'vet' }),
  e('realty', markText('Units'), markText('Flats, plots and shops for sale or rent')),
  e('diamonds', markText('Diamond parcels'), markText('Diamond lots, weights and their sale')),
  e('travel', markText('Travel bookings'), markText('Tickets, tours and hotel bookings')),
  e('recharge', markText('Recharge and CSC'), markText("The recharge amount is the provider's money, not your sale. Your income is the commission and your fee. Keep the wallet filled and count the cash at day end.")),
  e('laundry', markText('Laundry bags'), markText('Clothes taken in, washed and handed back')),
  e('manpower', markText('Monthly bills'), markText('Monthly bills for staff supplied to clients')),
  e('amc', markText('AMC contracts'), markText('Yearly maintenance contracts and their visits')),
  e('dairy', markText('Milk collection'), markText("Farmers' milk by fat and quantity, and their payments")),
  e('empties', markText('Cylinders, cans and crates'), markText('Empties given out and brought back')),
  e('warehouse', markText('Storage lots'), markText('Goods stored for others and the rent on them')),
  e('rentals', markText('Rental bookings'), markText('Things rented out, their return and deposit')),
  e('factory', markText('Production'), markText('Raw material turned into finished goods')),
  e('jobwork', markText('Job-work challans'), markText('Material sent for job work and received back')),
  e('loads', markText('Truck loads'), markText('Tiles and goods loaded on trucks'), { name: 'loads', kind: 'TILES' }),
  e('mill', markText('Weighbridge slips'), markText('Weights of loaded and empty vehicles')),
  e('mandi', markText('Arrivals'), markText('Farmers’ produce arriving at the mandi and its sale')),
  e('projects', markText('Projects'), markText('Work done for a client, stage by stage')),
  e('rooms', markText('Room board'), markText('Rooms free and taken, check-in and check-out')),
  e('serviceItems', markText('Services'), markText('Services you sell, with their rates')),
  e('garage', markText('Garage'), markText('Vehicles in for repair and their job cards')),
  e('recurring', markText('Recurring bills'), markText('Bills made again every month by themselves')),
  e('priceLists', markText('Price lists'), markText('Different prices for different customers')),
  e('stockPro', markText('Stock tools'), markText('Stock counts, transfers and adjustments')),
  e('tables', markText('Tables'), markText('Restaurant tables and their running orders')),
  e('kitchen', markText('Kitchen'), markText('Orders for the kitchen to cook')),
  e('restaurantSetup', markText('Set up tables'), markText('Add and arrange the tables of the restaurant')),
  e('restaurantReports', markText('Restaurant reports'), markText('Sales by dish, table and waiter')),
  e('loyalty', markText('Loyalty & offers'), markText('Points, discounts and offers for regular customers')),
  e('pharmacy', markText('Pharmacy'), markText('Medicines, batches, expiry and prescriptions')),
  e('garments', markText('Garments'), markText('Clothes by size and colour')),
  e('auto', markText('Auto Parts'), markText('Vehicle parts and which vehicles they fit')),
  e('godowns', markText('Godowns'), markText('Stock kept in each godown or store room')),
  e('labels', markText('Barcode Labels'), markText('Print barcode stickers for items')),
  e('docScan', markText('Smart Doc Scan'), markText('Photo of a supplier bill becomes a purchase entry')),
  e('voice', markText('Voice invoicing'), markText('Speak a bill instead of typing it')),
  e('assistant', markText('The Assistant'), markText('Ask questions about your shop')),
  e('loans', markText('Loan Accounts'), markText('Loans taken and their instalments')),
  e('store', markText('Online Store'), markText('Your shop online for customers to order from')),
  e('connectPayments', markText('Connect payments'), markText('Razorpay or Cashfree, to collect money online')),
  e('integrations', markText('Integrations'), markText('Connect other apps and services')),
  e('settings', markText('Settings'), markText('All settings of the shop')),
  e('appearance', markText('Appearance'), markText('Theme, colours and text size')),
  e('printSettings', markText('Print settings'), markText('Bill layout, printer and paper size')),
  e('numbering', markText('Invoice Numbering'), markText('How bill numbers are made')),
  e('businessProfile', markText('Business profile'), markText('Shop name, address, GSTIN and logo')),
  e('taxSettings', markText('Tax & Preferences'), markText('GST and other tax choices of the shop')),
  e('taxParty', markText('Party settings'), markText('Choices for customers and suppliers'), { name: 'taxSettings', tab: 'party' }),
  e('taxItem', markText('Item settings'), markText('Choices for items and stock'), { name: 'taxSettings', tab: 'item' }),
  e('units', markText('Units & conversions'), markText('Units like kg, box and piece, and how they convert'), { name: 'taxSettings', tab: 'units' }),
  e('team', markText('Team & Roles'), markText('Staff and what each may do')),
  e('modules', markText('Modules'), markText('Turn parts of the app on or off')),
  e('utilities', markText('Utilities & Backup'), markText('Backup, restore and import of data')),
  e('dataTools', markText('Data Tools'), markText('Clean up and fix your data')),
  e('documents', markText('Documents'), markText('Files and papers of the shop')),
  e('search', markText('Search'), markText('Find a bill, customer or item')),
  e('notifications', markText('Notifications'), markText('Alerts and news for you')),
  e('notificationSettings', markText('Notification settings'), markText('Which alerts you get, and how')),
  e('help', markText('Help & Support'), markText('Guides and talking to support')),
  e('account', markText('Account'), markText('Your login, plan and subscription')),
  e('archive', markText('Bring back my old business'), markText('Open the records of a closed business again')),
  e('privacy', markText('Privacy'), markText('Your data and the choices about its use')),
  e('compliance', markText('Compliance centre'), markText('Legal duties of the shop in one place')),
  e('security', markText('Security centre'), markText('Keep your account and data safe')),
  e('loginSecurity', markText('Login & security'), markText('Password, PIN and sign-in checks')),
  e('devices', markText('Devices & sync'), markText('Computers and phones linked to the shop')),
  e('caAccess', markText('CA access'), markText('Let your accountant see the books')),
  e('caSuggestions', markText('CA suggestions'), markText("Your accountant's suggested corrections")),
  e('itemCategories', markText('Item categories'), markText('Groups of items')),
  e('bulkEdit', markText('Bulk edit items'), markText('Change prices or details of many items at once')),
  e('customFields', markText('Custom fields'), markText('Extra fields of your own on bills and items')),
  e('mergeDuplicates', markText('Merge duplicates'), markText('Join customers or items entered twice')),
  e('gstRateChanges', markText('GST rate changes'), markText('New GST rates and the items they touch')),
  e('posSettings', markText('POS settings'), markText('Set up your Palvento: screen, rules, staff')),
];

type Translate = (text: string) => string;

const WORD_SPLIT = /[\s,.?!।]+/u;

export function searchScreens(map: ReadonlyArray<ScreenMapEntry>, text: string, translate: Translate, limit: number): ScreenMapEntry[] {
  const words = text.toLowerCase().split(WORD_SPLIT).filter((w) => w.length >= 2);
  if (words.length === 0) return [];
  const scored: Array<{ entry: ScreenMapEntry; score: number; at: number }> = [];
  map.forEach((entry, at) => {
    const title = `${entry.title} ${translate(entry.title)}`.toLowerCase();
    const about = [entry.about, translate(entry.about), ...entry.anchors.flatMap((a) => [a.about, translate(a.about)])].join(' ').toLowerCase();
    let score = 0;
    for (const w of words) score += title.includes(w) ? 3 : about.includes(w) ? 1 : 0;
    if (score > 0) scored.push({ entry, score, at });
  });
  scored.sort((a, b) => b.score - a.score || a.at - b.at);
  return scored.slice(0, limit).map((s) => s.entry);
}
