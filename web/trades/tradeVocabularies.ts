// The screen words of each trade: the common words with the trade's own laid over them, the words
// of set-ups of sections that speak differently (a vehicle dealer, a gym, a coaching class), and the
// words of the membership desk.
import { markText } from '../i18n/translate';
import type { TradeCode } from './trades';

export const COMMON_TRADE_WORDS = {
  items: markText('Items'),
  creditNote: markText('Returns (Credit Notes)'),
  stock: markText('Stock'),
  item: markText('Item'),
  addItem: markText('Add Item'),
  editItem: markText('Edit Item'),
  saveItem: markText('Save item'),
  importItems: markText('Import Items'),
  searchItems: markText('Search items'),
  totalItems: markText('Total Items'),
  emptyItems: markText('Your item list is empty'),
  addFirstItem: markText('Add an item'),
  itemsSubtitle: markText('Products, services & live stock — with GST rate, HSN and low-stock alerts.'),
  emptyItemsBody: markText('Add what you sell once, and it is ready every time you make a bill.'),
  noReturnsBody: markText('When a customer brings goods back, raise a credit note against their bill.'),
  newReturn: markText('+ New Credit Note'),
  returnForm: markText('Credit Note'),
  returnTile: markText('Credit Note'),
  returnsAbout: markText('Sales returns — goods back from a customer, money owed to them.'),
  noReturns: markText('No credit notes yet'),
  customers: markText('Customers'),
  suppliers: markText('Suppliers'),
  collection: markText('Payment Collection'),
  partyStatement: markText('Statement'),
  partyOne: markText('Customer'),
  partyAdd: markText('Add Customer'),
  partyTotal: markText('Total Customers'),
  partyAbout: markText('Every buyer you bill. GSTIN and state drive the CGST/SGST vs IGST decision.'),
  partySearch: markText('Search customers or GSTIN…'),
  partyNameLabel: markText('Customer name'),
  partyNone: markText('No customers added'),
  partyNoneBody: markText('Add the people you sell to once, and their ledger, outstanding and ageing build themselves out of your invoices.'),
  partyFirst: markText('Add your first customer and they are ready every time you make a bill.'),
  salesOrders: markText('Sale Orders'),
  newSalesOrder: markText('+ New Sale Order'),
  noSalesOrders: markText('No sale orders yet'),
  salesOrderNo: markText('Sale Order {0}'),
  salesOrderExample: markText('e.g. 20 boxes for Sharma Traders · deliver by Friday'),
  estimateExample: markText('e.g. Estimate for a full service · valid 7 days'),
  quotationExample: markText('e.g. Quotation for 50 chairs · valid 15 days'),
  serviceItemsEmpty: markText('Add what you charge for that is not goods — repairs, fitting, delivery. Each needs a SAC code (4 or 6 digits) for the GST return.'),
  estimateAbout: markText('A price for the work and parts, before the job. Not a bill. An accepted one becomes an invoice without being retyped.'),
  challans: markText('Delivery Challans'),
  newChallan: markText('New Delivery Challan'),
  itemExample: markText('e.g. Steel water bottle 1 L · HSN 7323 · Rs 250'),
  aliasExample: markText('Flask, bottle'),
  aliasHelp: markText('What customers also call it — "flask" for a steel bottle. Search and voice find it by these too.'),
} as const;

export type TradeWordKey = keyof typeof COMMON_TRADE_WORDS;
export type TradeVocabulary = Readonly<Record<TradeWordKey, string>>;
export type Words = Partial<Record<TradeWordKey, string>>;

const MEDICINE_ITEMS: Words = {
  stock: markText('Medicines & Stock'), item: markText('Medicine'), addItem: markText('Add medicine'), editItem: markText('Edit medicine'),
  saveItem: markText('Save medicine'), importItems: markText('Import medicines'), searchItems: markText('Search medicines'),
  totalItems: markText('Total medicines'), emptyItems: markText('Your medicine list is empty'), addFirstItem: markText('Add a medicine'),
};
const MATERIAL_ITEMS: Words = {
  items: markText('Materials'), stock: markText('Materials & Stock'), item: markText('Material'), addItem: markText('Add material'),
  editItem: markText('Edit material'), saveItem: markText('Save material'), importItems: markText('Import materials'),
  searchItems: markText('Search materials'), totalItems: markText('Total materials'), emptyItems: markText('Your material list is empty'),
  addFirstItem: markText('Add a material'),
};
const REFUNDS: Words = {
  newReturn: markText('+ New refund'), returnForm: markText('Refund'), returnTile: markText('Refund'), noReturns: markText('No refunds yet'),
};

export const OWN_WORDS: Readonly<Partial<Record<TradeCode, Words>>> = {
  kirana: {
    customers: markText('Customers & khata'), collection: markText('Udhaar collection'), partyStatement: markText('Khata statement'),
    itemExample: markText('e.g. Tata Salt 1 kg · HSN 2501 · ₹28'), aliasExample: markText('Maggi, noodles packet'),
    aliasHelp: markText('What customers also call it — "Maggi" for instant noodles. Search and voice find it by these too.'),
  },
  pharmacy: {
    ...MEDICINE_ITEMS,
    items: markText('Medicines'), creditNote: markText('Medicine Returns'),
    itemsSubtitle: markText('Medicines with batch and expiry, live stock, GST rate, HSN and low-stock alerts.'),
    emptyItemsBody: markText('Add each medicine once, with its batch and expiry, and it is ready every time you make a bill.'),
    noReturnsBody: markText('When a customer brings medicines back, raise a medicine return against their bill.'),
    newReturn: markText('+ New medicine return'), returnForm: markText('Medicine return'), returnTile: markText('Medicine return'),
    returnsAbout: markText('Medicines back from a customer, money owed to them.'), noReturns: markText('No medicine returns yet'),
    customers: markText('Patients & customers'),
    estimateExample: markText('e.g. Estimate for a month of regular medicines · valid 7 days'),
    quotationExample: markText('e.g. Quotation for 500 strips of Dolo 650 · valid 15 days'),
    itemExample: markText('e.g. Dolo 650, strip of 15 · HSN 3004 · Rs 30'), aliasExample: markText('Crocin, paracetamol'),
  },
  restaurant: {
    ...REFUNDS,
    items: markText('Menu Items'), creditNote: markText('Refunds'), stock: markText('Menu & Stock'), item: markText('Menu item'),
    addItem: markText('Add menu item'), editItem: markText('Edit menu item'), saveItem: markText('Save menu item'),
    importItems: markText('Import menu items'), searchItems: markText('Search menu items'), totalItems: markText('Total menu items'),
    emptyItems: markText('Your menu is empty'), addFirstItem: markText('Add a menu item'),
    itemsSubtitle: markText('Your menu items with price and GST rate — and the stock you cook with, with low-stock alerts.'),
    emptyItemsBody: markText('Add each dish once, with its price and GST rate, and it is ready every time you make a bill.'),
    noReturnsBody: markText('When a guest is refunded for a dish, make a refund against their bill.'),
    returnsAbout: markText('Money handed back to a guest for a dish or a bill.'),
    customers: markText('Guests & regulars'),
    estimateExample: markText('e.g. Estimate for a birthday dinner for 40 guests · valid 7 days'),
    quotationExample: markText('e.g. Quotation for a wedding lunch for 100 guests · valid 15 days'),
    itemExample: markText('e.g. Paneer butter masala · SAC 996331 · ₹180'), aliasExample: markText('PBM, paneer masala'),
    aliasHelp: markText('What guests or the kitchen also call this dish - "PBM" for paneer butter masala. Search and voice find it by these too.'),
  },
  garments: {
    items: markText('Items (sizes & colours)'), creditNote: markText('Returns & Exchanges'),
    itemsSubtitle: markText('Items with sizes and colours, live stock, GST rate, HSN and low-stock alerts.'),
    emptyItemsBody: markText('Add each item once, with its sizes and colours, and it is ready every time you make a bill.'),
    noReturnsBody: markText('When a customer brings goods back or swaps them, raise a return or exchange against their bill.'),
    newReturn: markText('+ New return or exchange'), returnForm: markText('Return or exchange'), returnTile: markText('Return or exchange'),
    returnsAbout: markText('Returns and exchanges — goods back from a customer, money owed to them.'),
    noReturns: markText('No returns or exchanges yet'),
    estimateExample: markText('e.g. Estimate for 20 school uniforms · valid 7 days'),
    quotationExample: markText('e.g. Quotation for 100 uniforms · valid 15 days'),
    itemExample: markText('e.g. Cotton shirt, size M · HSN 6205 · Rs 799'), aliasExample: markText('Half sleeve, formal shirt'),
  },
  automobile: {
    items: markText('Parts'), creditNote: markText('Returns (wrong fit / exchange)'), stock: markText('Parts & Stock'), item: markText('Part'),
    addItem: markText('Add part'), editItem: markText('Edit part'), saveItem: markText('Save part'), importItems: markText('Import parts'),
    searchItems: markText('Search parts'), totalItems: markText('Total parts'), emptyItems: markText('Your parts list is empty'),
    addFirstItem: markText('Add a part'),
    itemsSubtitle: markText('Parts, tyres, batteries and oil, with live stock, GST rate, HSN and low-stock alerts.'),
    emptyItemsBody: markText('Add each part once, and it is ready every time you make a bill.'),
    noReturnsBody: markText('When a customer brings a part back, raise a part return against their bill.'),
    newReturn: markText('+ New part return'), returnForm: markText('Part return'), returnTile: markText('Part return'),
    returnsAbout: markText('Parts back from a customer (wrong fit or exchange), money owed to them.'), noReturns: markText('No part returns yet'),
    customers: markText('Customers & mechanics'), suppliers: markText('Distributors'),
    quotationExample: markText('e.g. Quotation for 4 tyres and a battery · valid 7 days'),
    itemExample: markText('e.g. Exide car battery 35Ah · HSN 8507 · Rs 4,500'), aliasExample: markText('Battery, Exide'),
  },
  services: {
    ...REFUNDS,
    items: markText('Products'), creditNote: markText('Refunds (Credit Notes)'), stock: markText('Products & Stock'), item: markText('Product'),
    addItem: markText('Add product'), editItem: markText('Edit product'), saveItem: markText('Save product'), importItems: markText('Import products'),
    searchItems: markText('Search products'), totalItems: markText('Total products'), emptyItems: markText('Your product list is empty'),
    addFirstItem: markText('Add a product'),
    itemsSubtitle: markText('The products you sell beside your services (shampoo, oils, kits), with live stock and GST rate.'),
    emptyItemsBody: markText('Add each product you sell once. Your services (haircut, facial...) are under Services.'),
    noReturnsBody: markText('When a client is refunded for a service or a product, raise a refund against their bill.'),
    returnsAbout: markText('Money given back to a client for a service or product.'),
    customers: markText('Clients'),
    serviceItemsEmpty: markText('Add what you charge for — haircut, facial, massage, alteration. Each needs a SAC code (4 or 6 digits) for the GST return.'),
    estimateAbout: markText('A price for the services, before the visit. Not a bill. An accepted one becomes an invoice without being retyped.'),
    itemExample: markText('e.g. Hair serum 100 ml · HSN 3305 · Rs 350'), aliasExample: markText('Serum, hair oil'),
  },
  transport: {
    creditNote: markText('Freight credit notes'),
    noReturnsBody: markText('When freight on a bill is reduced or refunded, raise a credit note against that bill.'),
    newReturn: markText('+ New freight credit note'), returnForm: markText('Freight credit note'), returnTile: markText('Freight credit note'),
    returnsAbout: markText('Freight given back or reduced on a bill already made.'), noReturns: markText('No freight credit notes yet'),
    customers: markText('Consignors & consignees'), suppliers: markText('Vehicle owners & suppliers'),
    partyOne: markText('Consignor / consignee'), partyAdd: markText('Add consignor or consignee'), partyTotal: markText('Total consignors & consignees'),
    partyAbout: markText('The firms that send your goods and the firms that receive them. GSTIN and state drive the CGST/SGST vs IGST decision.'),
    partySearch: markText('Search consignors, consignees or GSTIN…'), partyNameLabel: markText('Consignor or consignee name'),
    partyNone: markText('No consignors or consignees added'),
    partyNoneBody: markText('Add the firms that send and receive your goods once, and their ledger, outstanding and ageing build themselves out of your freight bills.'),
    partyFirst: markText('Add your first consignor or consignee and they are ready every time you book a lorry receipt.'),
    estimateExample: markText('e.g. Estimate for a full truck load, Surat to Delhi · valid 7 days'),
    quotationExample: markText('e.g. Quotation for monthly freight, Ahmedabad to Mumbai · valid 15 days'),
    itemExample: markText('e.g. Tarpaulin 18x24 ft · HSN 6306 · Rs 1,800'), aliasExample: markText('Tirpal, cover'),
  },
  jewellery: {
    items: markText('Ornaments'), creditNote: markText('Returns & exchanges'), stock: markText('Ornaments & Stock'), item: markText('Ornament'),
    addItem: markText('Add ornament'), editItem: markText('Edit ornament'), saveItem: markText('Save ornament'), importItems: markText('Import ornaments'),
    searchItems: markText('Search ornaments'), totalItems: markText('Total ornaments'), emptyItems: markText('Your ornament list is empty'),
    addFirstItem: markText('Add an ornament'),
    itemsSubtitle: markText('Ornaments with metal, purity, weights and HUID - priced from today\'s rate board.'),
    emptyItemsBody: markText('Add each ornament once, with its weights and making charge, and the day\'s rate prices it on every bill.'),
    noReturnsBody: markText('When a customer brings an ornament back or exchanges it, raise a return against their bill.'),
    newReturn: markText('+ New ornament return'), returnForm: markText('Ornament return'), returnTile: markText('Ornament return'),
    returnsAbout: markText('Ornaments back from a customer, money owed to them.'), noReturns: markText('No ornament returns yet'),
    salesOrderExample: markText('e.g. Order for Mrs Shah · 22K bangles, 2 pieces · ready by the 10th'),
    estimateExample: markText('e.g. Estimate for a 22K gold chain · 12 g · at the rate of the day'),
    quotationExample: markText('e.g. Quotation for a bridal set · 22K · 85 g · making ₹950 a gram'),
    itemExample: markText('e.g. Gold ring 22K · HSN 7113 · 4.250 g'), aliasExample: markText('Rani haar, necklace set'),
    aliasHelp: markText('What customers also call it — "Rani haar" for a necklace set. Search and voice find it by these too.'),
  },
  contractor: {
    ...MATERIAL_ITEMS,
    itemsSubtitle: markText('The material you buy for your sites (cement, steel, pipes, wire), with live stock and GST rate. The work you bill is in Projects.'),
    emptyItemsBody: markText('Add each material once. The work you bill is the bill of quantities of each project.'),
    customers: markText('Clients'), suppliers: markText('Suppliers & sub-contractors'), partyStatement: markText('Client statement'),
    estimateExample: markText('e.g. Estimate for plastering a 12 x 10 ft room · valid 15 days'),
    quotationExample: markText('e.g. Quotation for the interior of a 2 BHK flat · valid 30 days'),
    itemExample: markText('e.g. Cement OPC 53 grade, 50 kg bag · HSN 2523 · Rs 380'), aliasExample: markText('Cement, OPC bag'),
  },
  mandi: {
    items: markText('Produce'), stock: markText('Produce'), item: markText('Produce'), addItem: markText('Add produce'),
    editItem: markText('Edit produce'), saveItem: markText('Save produce'), importItems: markText('Import produce'),
    searchItems: markText('Search produce'), totalItems: markText('Total produce'), emptyItems: markText('Your produce list is empty'),
    addFirstItem: markText('Add produce'),
    itemsSubtitle: markText('The produce farmers bring (wheat, onion, cotton) in the unit it is weighed and sold in, with its HSN. It is the farmers\', never your stock.'),
    emptyItemsBody: markText('Add each produce once, in kg or quintal. Arrivals and sales are in the Mandi menu.'),
    customers: markText('Traders / buyers'), suppliers: markText('Farmers'),
    estimateExample: markText('e.g. Estimate for 100 quintal of cumin · valid 7 days'),
    quotationExample: markText('e.g. Quotation for 500 bags of wheat · valid 15 days'),
    itemExample: markText('e.g. Wheat Lokwan · HSN 1001 · Rs 2,450 a quintal'), aliasExample: markText('Gehun, wheat'),
  },
  clinic: {
    ...MEDICINE_ITEMS,
    items: markText('Medicines & supplies'),
    itemsSubtitle: markText('The few medicines and supplies the clinic sells at its counter, with live stock, GST rate and HSN. Fees for visits and procedures are in Services.'),
    emptyItemsBody: markText('Add each medicine once. Consultation and procedure fees are Services, not stock.'),
    noReturnsBody: markText('When a fee or a medicine is refunded, raise a credit note against that bill.'),
    customers: markText('Patients'), partyStatement: markText('Patient statement'), partyOne: markText('Patient'),
    partyAdd: markText('Add Patient'), partyTotal: markText('Total Patients'),
    partyAbout: markText('Every patient you treat. The UHID, age, phone and allergies stay with the patient; a GSTIN is only for a company you bill.'),
    partySearch: markText('Search patients, UHID or phone…'), partyNameLabel: markText('Patient name'), partyNone: markText('No patients added'),
    partyNoneBody: markText('Add each patient once, with the UHID, age and phone, and their visits, bills and balance build themselves out of your bills.'),
    partyFirst: markText('Add your first patient and they are ready every time you bill a visit.'),
    estimateExample: markText('e.g. Estimate for a dental scaling · valid 15 days'),
    quotationExample: markText('e.g. Quotation for a health check package · valid 15 days'),
    serviceItemsEmpty: markText('Add what the clinic charges for: a consultation, a dressing, a procedure. Each needs a SAC code (health care is 9993 and exempt; cosmetic surgery is 999722 and taxed).'),
    estimateAbout: markText('The likely fee for a procedure, before it is done. Not a bill. An accepted one becomes a bill without being retyped.'),
    itemExample: markText('e.g. ORS sachet · HSN 3004 · Rs 20'), aliasExample: markText('ORS, electral'),
  },
  realty: {
    ...MATERIAL_ITEMS,
    itemsSubtitle: markText('Cement, steel, tiles and the other material you buy for your sites, with GST rate and HSN. Stage bills to buyers are made from the Units screen.'),
    emptyItemsBody: markText('Add each material once, so a purchase bill can name it.'),
    noReturnsBody: markText('When a booking is cancelled after a stage was billed, raise a credit note against that stage bill.'),
    customers: markText('Buyers'), partyStatement: markText('Buyer statement'), partyOne: markText('Buyer'), partyAdd: markText('Add Buyer'),
    partyTotal: markText('Total Buyers'),
    partyAbout: markText('Every person who books a unit. Their payments, stage bills and balance build themselves out of your bills.'),
    partySearch: markText('Search buyers or phone…'), partyNameLabel: markText('Buyer name'), partyNone: markText('No buyers added'),
    partyNoneBody: markText('Add a buyer when you book a unit, and their stage bills, payments and balance build themselves out of your bills.'),
    partyFirst: markText('Add your first buyer and book a unit for them.'),
    estimateExample: markText('e.g. Estimate for Mr Patel · 2 BHK in Tower B, 3rd floor'),
    quotationExample: markText('e.g. Quotation for a 2 BHK flat · valid 15 days'),
    serviceItemsEmpty: markText('Stage bills use the SAC 9954 items the app makes for you. Add other services you charge for here, each with a SAC code.'),
    estimateAbout: markText('The likely price of a unit with its payment schedule, before it is booked. Not a bill.'),
    itemExample: markText('e.g. Cement OPC 53 · HSN 2523 · Rs 380 a bag'), aliasExample: markText('cement, OPC'),
  },
  manufacturing: {
    items: markText('Materials & Goods'), stock: markText('Materials & Stock'),
    itemsSubtitle: markText('Raw material you buy and the goods you make, with live stock, GST rate and HSN. What goes into a product is its recipe, in Factory.'),
    emptyItemsBody: markText('Add each raw material and each finished product once. The recipe of a product and the production entries are in the Factory menu.'),
    salesOrderExample: markText('e.g. Order from Shree Plastics · 500 chairs by the 15th'),
    estimateExample: markText('e.g. Estimate for 500 plastic chairs · valid 7 days'),
    quotationExample: markText('e.g. Quotation for 1,000 cartons, printed · valid 15 days'),
    itemExample: markText('e.g. MS sheet 2 mm (raw material) or Steel almirah 4 door (finished) · HSN 7326 · Rs 18,500'),
    aliasExample: markText('MS sheet, iron sheet'),
  },
};

const VEHICLE_DEALER_WORDS: Words = {
  items: markText('Vehicles'), creditNote: markText('Returns & cancellations'), stock: markText('Vehicles & Stock'), item: markText('Vehicle'),
  addItem: markText('Add vehicle'), editItem: markText('Edit vehicle'), saveItem: markText('Save vehicle'), importItems: markText('Import vehicles'),
  searchItems: markText('Search vehicles'), totalItems: markText('Total vehicles'), emptyItems: markText('Your vehicle list is empty'),
  addFirstItem: markText('Add a vehicle'),
  itemsSubtitle: markText('Vehicle models and accessories, with live stock by chassis, GST rate, HSN and warranty.'),
  emptyItemsBody: markText('Add each vehicle model once, with its HSN and warranty, and it is ready every time you book or bill.'),
  noReturnsBody: markText('When a booking is cancelled or a vehicle comes back, raise a return against its bill.'),
  newReturn: markText('+ New vehicle return'), returnForm: markText('Vehicle return'), returnTile: markText('Vehicle return'),
  returnsAbout: markText('Vehicles back from a customer (booking cancelled or loan rejected), money owed to them.'),
  noReturns: markText('No vehicle returns yet'),
  salesOrders: markText('Bookings'), newSalesOrder: markText('+ New Booking'), noSalesOrders: markText('No bookings yet'),
  salesOrderNo: markText('Booking {0}'),
  salesOrderExample: markText('e.g. Booking for Mr Desai · Activa 6G, grey · delivery on Friday'),
  estimateExample: markText('e.g. Estimate for the on-road price of an Activa 6G · valid 7 days'),
  quotationExample: markText('e.g. Quotation for an Activa 6G with a helmet and insurance · valid 7 days'),
  estimateAbout: markText('A price for the vehicle, before the booking. Not a bill. An accepted one becomes an invoice without being retyped.'),
  challans: markText('Delivery Notes'), newChallan: markText('New Delivery Note'),
  itemExample: markText('e.g. Honda Activa 6G · HSN 8711 · ₹82,000'), aliasExample: markText('Activa, scooter'),
  aliasHelp: markText('What customers also call it — "Activa" for the Honda Activa 6G. Search and voice find it by these too.'),
};

export type MainSection = 'gym' | 'coaching' | 'subscription' | 'rental';
export const MAIN_SECTIONS: readonly MainSection[] = ['gym', 'coaching', 'subscription', 'rental'];

export const SERVICES_SECTION_WORDS: Readonly<Record<MainSection, Words>> = {
  gym: {
    estimateExample: markText('e.g. Estimate for a 3-month membership with a trainer · valid 7 days'),
    quotationExample: markText('e.g. Quotation for a corporate gym tie-up · valid 15 days'),
    serviceItemsEmpty: markText('Add what you charge for beside the membership plans — a day pass, a trainer session, a locker. Each needs a SAC code (4 or 6 digits) for the GST return.'),
    estimateAbout: markText('A price for the membership or service, before the member joins. Not a bill. An accepted one becomes an invoice without being retyped.'),
  },
  coaching: {
    estimateExample: markText('e.g. Estimate for a one-year JEE course · valid 7 days'),
    quotationExample: markText('e.g. Quotation for a school tie-up, 40 students · valid 15 days'),
    serviceItemsEmpty: markText('Add what you charge for beside the fee plans — a test series, study material, an exam fee. Each needs a SAC code (4 or 6 digits) for the GST return.'),
    estimateAbout: markText('A price for the course or service, before the student joins. Not a bill. An accepted one becomes an invoice without being retyped.'),
  },
  subscription: {
    estimateExample: markText('e.g. Estimate for a new 100 Mbps connection · valid 7 days'),
    quotationExample: markText('e.g. Quotation for broadband for 20 flats · valid 15 days'),
    serviceItemsEmpty: markText('Add what you charge for beside the monthly plans — installation, a set-top box, a reconnection. Each needs a SAC code (4 or 6 digits) for the GST return.'),
    estimateAbout: markText('A price for the connection or service, before the work. Not a bill. An accepted one becomes an invoice without being retyped.'),
  },
  rental: {
    estimateExample: markText('e.g. Estimate for a 20 x 20 tent for 2 days · valid 7 days'),
    quotationExample: markText('e.g. Quotation for 200 chairs for a wedding · valid 15 days'),
    serviceItemsEmpty: markText('Add the things you rent out and what you charge for — a tent, a chair, transport. Each needs a SAC code (4 or 6 digits) for the GST return.'),
    estimateAbout: markText('A price for the hire, before it goes out. Not a bill. An accepted one becomes an invoice without being retyped.'),
  },
};

export function wordsOver(...layers: Words[]): TradeVocabulary {
  return Object.freeze(Object.assign({}, COMMON_TRADE_WORDS, ...layers) as TradeVocabulary);
}

export const TRADE_VOCABULARY: Readonly<Record<TradeCode, TradeVocabulary>> = {
  kirana: wordsOver(OWN_WORDS.kirana ?? {}), retail: wordsOver(), pharmacy: wordsOver(OWN_WORDS.pharmacy ?? {}),
  restaurant: wordsOver(OWN_WORDS.restaurant ?? {}), garments: wordsOver(OWN_WORDS.garments ?? {}), automobile: wordsOver(OWN_WORDS.automobile ?? {}),
  services: wordsOver(OWN_WORDS.services ?? {}), transport: wordsOver(OWN_WORDS.transport ?? {}), jewellery: wordsOver(OWN_WORDS.jewellery ?? {}),
  contractor: wordsOver(OWN_WORDS.contractor ?? {}), mandi: wordsOver(OWN_WORDS.mandi ?? {}), clinic: wordsOver(OWN_WORDS.clinic ?? {}),
  manufacturing: wordsOver(OWN_WORDS.manufacturing ?? {}), realty: wordsOver(OWN_WORDS.realty ?? {}), other: wordsOver(),
};

export const VEHICLE_DEALER_VOCABULARY = wordsOver(VEHICLE_DEALER_WORDS);

export interface MembershipWords {
  readonly list: string; readonly one: string; readonly enrol: string; readonly plans: string; readonly newPlan: string;
  readonly empty: string; readonly emptyBody: string; readonly search: string;
}

export const MEMBERSHIP_WORDS: Readonly<Record<'gym' | 'coaching' | 'subscription', MembershipWords>> = {
  gym: {
    list: markText('Members'), one: markText('Member'), enrol: markText('+ Add member'), plans: markText('Membership plans'),
    newPlan: markText('+ New membership plan'), empty: markText('No members yet'),
    emptyBody: markText('Add a member on a plan: the first bill is made for you to check and issue.'), search: markText('Search members'),
  },
  coaching: {
    list: markText('Students'), one: markText('Student'), enrol: markText('+ Admit student'), plans: markText('Fee plans'),
    newPlan: markText('+ New fee plan'), empty: markText('No students yet'),
    emptyBody: markText('Admit a student on a fee plan: the first fee bill is made for you to check and issue.'), search: markText('Search students'),
  },
  subscription: {
    list: markText('Subscribers'), one: markText('Subscriber'), enrol: markText('+ Add subscriber'), plans: markText('Packages'),
    newPlan: markText('+ New package'), empty: markText('No subscribers yet'),
    emptyBody: markText('Add a subscriber on a package: each month\'s bill is made for you to check and issue.'), search: markText('Search subscribers'),
  },
};
