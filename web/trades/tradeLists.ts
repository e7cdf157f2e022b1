// The choice lists of each trade and section: reasons, expense categories, default terms and
// charge presets. A section's lists are added after its trade's (terms: replaced kind by kind).
import { markText } from '../i18n/translate';
import { tri, type LangTriple } from './langTriple';
import { charge, texts, type ChallanReason, type ChargePreset, type StockOutReason } from './listTypes';
import {
  CHALLAN as C, COMMON_EXPENSE_CATEGORIES, COMMON_SUPPLIER_RETURN_REASONS, CONTRACTOR_JOB_WORK, CONTRACTOR_OWN_USE,
  GARMENTS_JOB_WORK, STOCK_OUT as S,
} from './reasonLists';

export interface ProfileLists {
  readonly returnReasons: readonly LangTriple[];
  readonly supplierReturnReasons: readonly LangTriple[];
  readonly stockOutReasons: readonly StockOutReason[];
  readonly challanReasons: readonly ChallanReason[];
  readonly expenseCategories: readonly LangTriple[];
  readonly terms: Readonly<Record<string, LangTriple>>;
  readonly chargePresets: readonly ChargePreset[];
}

const common = (...more: string[]) => [...COMMON_EXPENSE_CATEGORIES, ...texts(...more)];
const terms = (map: Record<string, string>): Record<string, LangTriple> =>
  Object.fromEntries(Object.entries(map).map(([k, v]) => [k, tri(v)]));

const ORDER = markText('Rates as agreed at order. Delivery within the time shown.');
const CHECK = markText('Please check the goods and report any shortage or damage within 2 days.');
const QUOTE15 = markText('Valid for 15 days. Prices include GST unless shown separately.');
const PROFORMA = markText('Valid for 15 days. Goods are sent after full payment. This is not a tax invoice.');
const EST7 = markText('Valid for 7 days. Final bill may change if more parts are needed.');
const QUOTE_WARRANTY = markText('Valid for 15 days. Prices include GST unless shown separately. Warranty as per the manufacturer, from the date of the bill.');
const PROFORMA_WARRANTY = markText('Valid for 15 days. Goods are sent after full payment. This is not a tax invoice. Warranty as per the manufacturer, from the date of the bill.');
const WHOLESALE_TERMS = terms({ salesOrder: ORDER, challan: CHECK });

const RETAIL_RETURNS = texts(markText('Damaged in transit'), markText('Wrong item'), markText('Quality rejected'),
  markText('Excess quantity'), markText('Rate difference'), markText('Order cancelled'));
const PARTS_RETURNS = texts(markText('Wrong fit'), markText('Warranty claim'), markText('Defective on arrival'), markText('Exchange'), markText('Wrong part ordered'));
const PARTS_SUPPLIER_RETURNS = texts(markText('Defective on arrival'), markText('Wrong part sent'), markText('Warranty claim to the supplier'), markText('Excess quantity'), markText('Rate difference'));
const PARTS_CHALLANS = [C.SUPPLY_ON_APPROVAL, C.JOB_WORK, C.OWN_USE, C.OTHER];
const PARTS_EXPENSES = common(markText('Workshop consumables'), markText('Mechanic commission'), markText('Battery / tyre disposal'));
const LOADING = [charge(markText('Loading'), '996719'), charge(markText('Unloading'), '996719')];

export const TRADE_LISTS: Readonly<Record<string, Partial<ProfileLists>>> = {
  kirana: {
    returnReasons: texts(markText('Damaged'), markText('Expired'), markText('Wrong item'), markText('Excess quantity')),
    expenseCategories: common(markText('Hamali / labour')),
  },
  'kirana/sweets': { terms: terms({ salesOrder: ORDER }) },
  'kirana/delivery': { expenseCategories: texts(markText('Delivery staff'), markText('Fuel & vehicle')) },
  'kirana/wholesale': { terms: WHOLESALE_TERMS },
  retail: {
    returnReasons: RETAIL_RETURNS,
    expenseCategories: COMMON_EXPENSE_CATEGORIES,
    terms: terms({
      invoice: markText('Goods can be exchanged within 7 days with this bill if unused and in the original packing. Made-to-order, cut or customised goods are not taken back. Keep this bill.'),
      quotation: QUOTE15, proforma: PROFORMA, salesOrder: ORDER, challan: CHECK,
    }),
  },
  'retail/general': { chargePresets: [charge(markText('Gift wrap'), '998540')] },
  'retail/electronics': {
    terms: terms({ invoice: markText('Warranty as per manufacturer. Keep this bill for warranty claims.'), quotation: QUOTE_WARRANTY, proforma: PROFORMA_WARRANTY }),
    chargePresets: [
      charge(markText('Extended warranty'), '998719'), charge(markText('Device protection plan'), '998719'),
      charge(markText('Maker or insurer plan (collected for them)'), '997133', 0, true),
    ],
  },
  'retail/building': { chargePresets: LOADING },
  'retail/furniture': {
    terms: terms({ quotation: QUOTE_WARRANTY, proforma: PROFORMA_WARRANTY }),
    chargePresets: [charge(markText('Delivery'), '999799'), charge(markText('Fitting / assembly'), '999799')],
  },
  'retail/electricals': {
    terms: terms({
      invoice: markText('Items marked ISI / BIS carry the mark on the product or pack; the number is printed under the item. Brand products carry the brand\'s own warranty and are serviced through the brand\'s authorised service centre. Keep this bill for claims.'),
      quotation: QUOTE_WARRANTY, proforma: PROFORMA_WARRANTY,
    }),
  },
  'retail/agri': {
    returnReasons: texts(markText('Expired'), markText('Near expiry'), markText('Damaged bag'), markText('Wrong item'), markText('Quality rejected')),
    expenseCategories: texts(markText('Transport & unloading'), markText('Licence renewal')),
    terms: terms({ invoice: markText('Pesticides, fertilisers and seeds are sold under the licences printed on this bill. Read the label and check the batch and expiry before use. Opened packs and seeds are not taken back. Keep this bill.') }),
    chargePresets: LOADING,
  },
  'retail/optical': {
    returnReasons: texts(markText('Wrong power'), markText('Frame broke'), markText('Not comfortable'), markText('Wrong item')),
    chargePresets: [charge(markText('Eye test'), '999799', 1800)],
  },
  'retail/wholesale': { terms: WHOLESALE_TERMS },
  'retail/scrap': { expenseCategories: texts(markText('Labour and loading'), markText('Weighing charges'), markText('Transport to recycler')) },
  'retail/empties': { expenseCategories: texts(markText('Cylinder and can purchase'), markText('Delivery and loading'), markText('Safety check and testing')) },
  pharmacy: {
    returnReasons: texts(markText('Expired'), markText('Near expiry'), markText('Damaged strip'), markText('Wrong medicine'), markText('Doctor changed medicine'), markText('Excess quantity')),
    supplierReturnReasons: texts(markText('Expired'), markText('Near expiry'), markText('Damaged strip'), markText('Wrong medicine'), markText('Excess quantity'), markText('Rate difference')),
    expenseCategories: common(markText('Drug licence renewal'), markText('Cold chain')),
    terms: terms({ invoice: markText('Medicines to be used as directed by the doctor. Goods once sold are not taken back except as the law allows.') }),
  },
  'pharmacy/wholesale': { terms: WHOLESALE_TERMS },
  restaurant: {
    expenseCategories: common(markText('Gas / LPG'), markText('Kitchen staff'), markText('Aggregator commission'), markText('Water'), markText('Wastage')),
    terms: terms({ invoice: markText('No input tax credit has been taken on this bill.') }),
    chargePresets: [charge(markText('Service charge'), '996331'), charge(markText('Packing'), '996331'), charge(markText('Delivery'), '996331')],
  },
  'restaurant/rooms': { expenseCategories: texts(markText('Laundry & linen'), markText('Housekeeping'), markText('Room supplies')) },
  garments: {
    returnReasons: texts(markText('Size issue'), markText('Colour issue'), markText('Exchange'), markText('Defect'), markText('Quality rejected')),
    supplierReturnReasons: texts(markText('Defect'), markText('Wrong size / colour'), markText('Quality rejected'), markText('Excess quantity'), markText('Rate difference'), markText('Order cancelled')),
    stockOutReasons: [S.DAMAGED, S.THEFT, S.KARIGAR, S.SAMPLE, S.OWN_USE, S.OTHER],
    challanReasons: [GARMENTS_JOB_WORK, C.SUPPLY_ON_APPROVAL, C.LINE_SALE, C.EXHIBITION, C.OTHER],
    expenseCategories: common(markText('Tailoring / alteration'), markText('Courier')),
    terms: terms({ quotation: QUOTE15, proforma: PROFORMA, salesOrder: ORDER, challan: CHECK, invoice: markText('Exchange within 7 days with this bill. No cash refund.') }),
  },
  'garments/wholesale': { terms: WHOLESALE_TERMS },
  automobile: {
    terms: terms({
      quotation: QUOTE15, proforma: PROFORMA, challan: CHECK,
      invoice: markText('Returns within 7 days with this bill. Electrical parts are not returnable. Warranty as per manufacturer.'),
    }),
  },
  'automobile/parts': {
    returnReasons: PARTS_RETURNS, supplierReturnReasons: PARTS_SUPPLIER_RETURNS, challanReasons: PARTS_CHALLANS, expenseCategories: PARTS_EXPENSES,
  },
  'automobile/workshop': {
    returnReasons: PARTS_RETURNS, supplierReturnReasons: PARTS_SUPPLIER_RETURNS, challanReasons: PARTS_CHALLANS, expenseCategories: PARTS_EXPENSES,
    terms: terms({ estimate: EST7, invoice: markText('Warranty on labour: 30 days or 1,000 km. Parts as per manufacturer.') }),
  },
  'automobile/vehicles': {
    returnReasons: texts(markText('Booking cancelled'), markText('Loan rejected'), markText('Defect found before delivery')),
    supplierReturnReasons: texts(markText('Defective vehicle on arrival'), markText('Wrong model, variant or colour sent'), markText('Rate difference')),
    challanReasons: [C.VEHICLE_DELIVERY, C.OTHER],
    terms: terms({
      salesOrder: markText('Booking amount is adjusted in the final bill. Delivery subject to stock.'),
      invoice: markText('Vehicle delivered as inspected and accepted by the buyer. Warranty as per the manufacturer.'),
    }),
    chargePresets: [
      charge(markText('RTO road tax & registration'), '999799', 0, true),
      charge(markText('Insurance premium'), '999799', 0, true),
      charge(markText('HSRP plates & registration service'), '996799', 1800),
      charge(markText('Handling & documentation charges'), '999799', 1800),
    ],
  },
  services: {
    returnReasons: texts(markText('Not happy with the service'), markText('Wrong item'), markText('Quality rejected')),
    expenseCategories: common(markText('Salon products'), markText('Staff incentive')),
    terms: terms({ quotation: QUOTE15, estimate: EST7 }),
  },
  'services/gym': { expenseCategories: texts(markText('Equipment upkeep'), markText('Trainer fees')) },
  'services/coaching': { expenseCategories: texts(markText('Study material'), markText('Teacher fees')) },
  'services/subscription': { expenseCategories: texts(markText('Channel / bandwidth fees'), markText('Cable & equipment')) },
  'services/rental': { expenseCategories: texts(markText('Repairs to rented goods'), markText('Loading & transport')) },
  'services/tailoring': { expenseCategories: texts(markText('Karigar pay'), markText('Cloth, lining & thread'), markText('Buttons & zips')) },
  'services/events': {
    expenseCategories: texts(markText('Caterer'), markText('Decoration & flowers'), markText('Sound, DJ & lights'), markText('Photographer & video'), markText('Event staff')),
    chargePresets: [
      charge(markText('Outdoor catering (5%, no input credit)'), '996334', 500),
      charge(markText('Catering with the hall as one package (5%, no input credit)'), '996334', 500),
      charge(markText('Event management fee (18%)'), '998596', 1800),
      charge(markText('Hall or party plot rent (18%)'), '997212', 1800),
    ],
  },
  'services/laundry': { expenseCategories: texts(markText('Detergent & chemicals'), markText('Dry-cleaning solvent'), markText('Pickup & delivery'), markText('Packing covers & tags')) },
  'services/manpower': { expenseCategories: texts(markText('Wages paid to staff'), markText('PF and ESI paid'), markText('Bonus paid'), markText('Uniforms & equipment')) },
  'services/amc': { expenseCategories: texts(markText('Spare parts'), markText('Technician pay'), markText('Travel & fuel')) },
  'services/agent': { expenseCategories: texts(markText('Ticketing software & portal fees'), markText('Courier & documents'), markText('Visa and passport agent fees')) },
  'services/recharge': { expenseCategories: texts(markText('Printing & stationery'), markText('Internet & electricity'), markText('Scanner & printer upkeep')) },
  'services/printing': { expenseCategories: texts(markText('Paper and board'), markText('Ink and chemicals'), markText('Plates and film'), markText('Binding and finishing')) },
  transport: {
    returnReasons: texts(markText('Freight charged twice'), markText('Rate difference'), markText('Order cancelled')),
    expenseCategories: common(markText('Diesel'), markText('Toll'), markText('Driver allowance'), markText('Vehicle repair'), markText('Hamali / loading'), markText('Tyres'), markText('Insurance'),
      markText('RTO / permit / road tax'), markText('Hire charges'), markText('Fines / challan'), markText('Parking'), markText('Vehicle EMI'), markText('GPS / tracking')),
    terms: terms({ quotation: QUOTE15, consignmentNote: markText('Goods are carried at the owner\'s risk. Claims for shortage or damage must be made at delivery.') }),
  },
  'transport/courier': { expenseCategories: texts(markText('Packing material'), markText('Pickup and delivery staff'), markText('Bike fuel')) },
  jewellery: {
    returnReasons: texts(markText('Size does not fit'), markText('Defect'), markText('Exchange'), markText('Wrong item')),
    supplierReturnReasons: texts(markText('Hallmark rejected'), markText('Purity below the stated'), markText('Weight short'), markText('Damaged'), markText('Wrong design'), markText('Rate difference')),
    stockOutReasons: [S.DAMAGED, S.THEFT, S.KARIGAR, S.HALLMARK, S.MELTED, S.ON_APPROVAL, S.SAMPLE, S.OTHER],
    expenseCategories: common(markText('Hallmarking charges'), markText('Karigar / repair'), markText('Locker & insurance')),
    terms: terms({
      quotation: markText('Metal is billed at the rate on the day of the bill. Making and stone charges are as quoted. GST is extra, as shown.'),
      estimate: markText('Valid for today only: metal is priced at the day\'s rate.'),
      salesOrder: markText('The advance is adjusted in the final bill. Metal is billed at the rate on the day of the bill, unless a rate lock is written above.'),
      invoice: markText('Weights and purity as shown. Check the HUID on the BIS CARE app. Exchange as per shop policy.'),
    }),
    chargePresets: [charge(markText('Hallmarking charges'), '999799', 300)],
  },
  'jewellery/diamonds': { expenseCategories: texts(markText('Broker commission'), markText('Certificate / lab fees')) },
  contractor: {
    returnReasons: texts(markText('Measurement corrected'), markText('Rate difference'), markText('Work not accepted')),
    supplierReturnReasons: texts(markText('Damaged / wet material'), markText('Quality rejected'), markText('Wrong grade or size'), markText('Excess quantity'), markText('Rate difference'), markText('Not needed at the site')),
    stockOutReasons: [S.ISSUED_SITE, S.OWN_USE, S.DAMAGED, S.THEFT, S.WASTAGE, S.OTHER],
    challanReasons: [CONTRACTOR_OWN_USE, CONTRACTOR_JOB_WORK, C.OTHER],
    expenseCategories: common(markText('Labour wages'), markText('Site expenses'), markText('Machinery hire'), markText('Sub-contractor')),
    terms: terms({
      quotation: markText('Rates are for the work described. Quantities are as measured at site. Valid for 30 days.'),
      estimate: markText('Approximate quantities. The final bill is on the work measured at the agreed rates.'),
      challan: markText('Material sent to the site named above. Please check it and sign on receipt.'),
      invoice: markText('Running account bill for the work done to date. Retention and advance recovery, if any, are shown under the total.'),
    }),
  },
  mandi: {
    returnReasons: texts(markText('Weight short'), markText('Quality rejected'), markText('Rate difference')),
    expenseCategories: common(markText('Farmer payment (patti)'), markText('Farmer advance'), markText('Market fee paid to APMC'), markText('Hamali / labour'), markText('Farmer earlier balance paid')),
    terms: terms({ invoice: markText('Sold on behalf of the farmers, at the rate of the auction. Please check the weight at delivery.') }),
  },
  'mandi/warehouse': { expenseCategories: texts(markText('Electricity and power'), markText('Refrigeration repair'), markText('Hamali / loading')) },
  'mandi/dairy': { expenseCategories: texts(markText('Milk payment to farmers'), markText('Cattle feed purchase'), markText('Chilling and electricity')) },
  manufacturing: {
    returnReasons: texts(markText('Rejected in inspection'), markText('Quality rejected'), markText('Rate difference')),
    supplierReturnReasons: texts(markText('Raw material not as per specification'), markText('Quality rejected'), markText('Excess quantity'), markText('Rate difference')),
    expenseCategories: common(markText('Factory wages'), markText('Power and fuel'), markText('Job work charges paid'), markText('Machinery repair'), markText('Packing material')),
    terms: terms({
      quotation: QUOTE15, estimate: EST7, proforma: PROFORMA, salesOrder: ORDER, challan: CHECK,
      invoice: markText('Goods are made as per the order and specification. Report any shortage or damage within 7 days of delivery.'),
    }),
  },
  'manufacturing/mill': { expenseCategories: texts(markText('Weighbridge'), markText('Mill power and wear'), markText('Bags and stitching')) },
  'manufacturing/tiles': { expenseCategories: texts(markText('Broker commission'), markText('Kiln fuel and gas'), markText('Loading and freight')) },
  'manufacturing/chemicals': { expenseCategories: texts(markText('Testing and certificates'), markText('Hazardous goods transport'), markText('Drums and packing')) },
  clinic: {
    returnReasons: texts(markText('Visit cancelled'), markText('Charged more than the fee'), markText('Medicine returned'), markText('Expired')),
    expenseCategories: common(markText('Medicines & consumables'), markText('Visiting doctor fee'), markText('Equipment upkeep'), markText('Biomedical waste')),
    terms: terms({
      invoice: markText('Fees are for the consultation and treatment shown. Please keep this bill for your records.'),
      estimate: markText('Estimate for the procedure shown. The final bill depends on the treatment needed. Valid for 15 days.'),
    }),
  },
  'clinic/lab': { expenseCategories: texts(markText('Reagents & kits'), markText('Sample tubes & consumables'), markText('Outside lab (referred tests)')) },
  'clinic/dental': { expenseCategories: texts(markText('Dental materials'), markText('Lab work (crowns, dentures)')) },
  'clinic/physio': { expenseCategories: texts(markText('Therapy equipment upkeep'), markText('Gel, tapes & supplies')) },
  'clinic/vet': { expenseCategories: texts(markText('Vaccines & animal medicines'), markText('Animal feed & supplements')) },
  realty: {
    returnReasons: texts(markText('Booking cancelled'), markText('Charged more than agreed'), markText('Rate difference')),
    expenseCategories: common(markText('Construction material'), markText('Contractor payments'), markText('Approvals and RERA fees'), markText('Site expenses'), markText('Brokerage paid')),
    terms: terms({
      estimate: EST7,
      invoice: markText('Stage payment as per the agreement for sale. Buyer deducts TDS u/s 194-IA where it applies. Subject to RERA and the agreement.'),
    }),
  },
  other: {
    returnReasons: RETAIL_RETURNS,
    expenseCategories: COMMON_EXPENSE_CATEGORIES,
    terms: terms({ quotation: QUOTE15, estimate: EST7, proforma: PROFORMA, salesOrder: ORDER, challan: CHECK }),
  },
};

export { COMMON_SUPPLIER_RETURN_REASONS };
