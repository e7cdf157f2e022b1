// The feature toggles: what each switches on, the trade fields it gates, and which trades and
// sections name it with which default. Trade profiles take their `prefs` from this table.
import { markText } from '../i18n/translate';
import { tri, type LangTriple } from './langTriple';
import { TRADES, type TradeCode } from './trades';

export interface FeatureToggle {
  readonly key: string;
  readonly label: LangTriple;
  readonly about: LangTriple;
  /** Trade field references ("level.key") that this toggle turns on. */
  readonly fields?: readonly string[];
}

interface ToggleRow {
  readonly key: string;
  readonly label: string;
  readonly about: string;
  readonly fields?: readonly string[];
  readonly on?: readonly TradeCode[];
  readonly off?: readonly TradeCode[];
  /** [trade, section, value] set when that section is merged into the profile. */
  readonly sections?: readonly (readonly [TradeCode, string, boolean])[];
}

const EVERY: readonly TradeCode[] = TRADES;
const BUT_RESTAURANT = TRADES.filter((t) => t !== 'restaurant');
const WHOLESALE_ON = (['kirana', 'retail', 'pharmacy', 'garments'] as const).map((t) => [t, 'wholesale', true] as const);
const at = (level: string, ...keys: string[]) => keys.map((k) => `${level}.${k}`);

const ROWS: readonly ToggleRow[] = [
  { key: 'bill.transport', label: markText('Transport details'), about: markText('Transport, lorry number and order details on a bill'),
    on: ['retail', 'garments', 'automobile', 'transport', 'mandi', 'manufacturing', 'other'], off: ['kirana', 'pharmacy', 'services', 'jewellery', 'contractor', 'clinic', 'realty'], sections: WHOLESALE_ON },
  { key: 'bill.shipTo', label: markText('Delivery address'), about: markText('A separate delivery address on a bill'),
    on: ['retail', 'garments', 'automobile', 'contractor', 'manufacturing', 'other'], off: ['kirana', 'pharmacy', 'services', 'transport', 'jewellery', 'clinic', 'realty'], sections: WHOLESALE_ON },
  { key: 'bill.export', label: markText('Export details'), about: markText('Export details on a bill'),
    on: ['manufacturing', 'other'], off: ['retail', 'garments', 'automobile'] },
  { key: 'bill.rcm', label: markText('Reverse charge'), about: markText('The reverse-charge switch on a bill'),
    on: ['manufacturing', 'other'], off: ['retail', 'garments', 'automobile'] },
  { key: 'bill.tcs', label: markText('TCS on the bill'), about: markText('A TCS percentage on a bill'),
    on: ['other'], sections: [['automobile', 'vehicles', true]] },
  { key: 'bill.priceList', label: markText('Price lists'), about: markText('Picking a price list on a bill'),
    on: ['retail', 'garments', 'automobile', 'manufacturing', 'other'], sections: WHOLESALE_ON },
  { key: 'bill.byAmount', label: markText('Sell loose goods by amount'), about: markText('A box on loose goods (kg, litre) to type rupees and get the quantity'),
    on: ['kirana'] },
  { key: 'bill.hold', label: markText('Hold a bill'), about: markText('Holding a bill while the next customer is served'),
    on: ['kirana'] },
  { key: 'bill.freeQty', label: markText('Free quantity'), about: markText('A free quantity on each line'),
    on: ['kirana', 'retail', 'pharmacy', 'garments', 'automobile', 'manufacturing', 'other'], off: ['restaurant', 'services', 'transport', 'jewellery', 'contractor', 'clinic', 'realty'], sections: WHOLESALE_ON },
  { key: 'bill.lineHsn', label: markText('HSN column'), about: markText('The HSN column on screen (the HSN is always stored and printed)'),
    on: BUT_RESTAURANT, off: ['restaurant'] },
  { key: 'bill.vehicle', label: markText('Vehicle details'), about: markText('Vehicle details on a bill'),
    fields: at('header', 'vehicleRegNo', 'vehicleMake', 'vehicleModel', 'vehicleVariant', 'vehicleYear', 'fuelType', 'chassisNo', 'engineNo', 'kmReading'),
    on: ['automobile'] },
  { key: 'bill.vehicleMore', label: markText('All vehicle details open'), about: markText('Keeping the further vehicle fields open'),
    off: ['automobile'], sections: [['automobile', 'workshop', true]] },
  { key: 'bill.mechanic', label: markText('Mechanic on the bill'), about: markText('Picking the mechanic on a bill'),
    fields: at('header', 'mechanicContactId'), sections: [['automobile', 'parts', true], ['automobile', 'workshop', true]] },
  { key: 'bill.patientMore', label: markText('More patient details'), about: markText('More patient details'),
    fields: at('header', 'patientPhone', 'patientAddress', 'prescriptionNo', 'prescriptionDate'), on: ['pharmacy', 'clinic'] },
  { key: 'bill.scheduleHRx', label: markText('Prescription for Schedule H'), about: markText('Asking patient, doctor and registration number for Schedule H medicines too (H1 and X always ask)'),
    off: ['pharmacy'] },
  { key: 'bill.pharmacist', label: markText('Pharmacist on the bill'), about: markText('The pharmacist\'s name on a bill'),
    fields: at('header', 'pharmacistName'), on: ['pharmacy'] },
  { key: 'bill.agent', label: markText('Agent and bales'), about: markText('Agent or broker and bale count'),
    fields: at('header', 'agentName', 'baleCount'), on: ['garments'] },
  { key: 'bill.serviceCharge', label: markText('Service charge'), about: markText('A service charge on the bill'),
    on: ['restaurant'] },
  { key: 'print.balance', label: markText('Print the balance'), about: markText('Printing the party\'s old and new balance'),
    on: ['kirana', 'automobile', 'transport', 'contractor', 'mandi', 'manufacturing', 'realty'], off: ['retail', 'pharmacy', 'garments', 'services', 'jewellery', 'clinic', 'other'] },
  { key: 'line.partNo', label: markText('Part number'), about: markText('The part number under each item'),
    fields: at('line', 'partNo'), sections: [['automobile', 'parts', true], ['automobile', 'workshop', true]] },
  { key: 'line.warranty', label: markText('Warranty date'), about: markText('The warranty date under each item'),
    fields: at('line', 'warrantyTill', 'warrantyMonths', 'warrantyAuto'), on: ['automobile'], off: ['other'],
    sections: [['retail', 'electronics', true], ['retail', 'furniture', true], ['retail', 'electricals', true]] },
  { key: 'bill.emi', label: markText('EMI details'), about: markText('Financer and loan number on a bill'),
    fields: at('header', 'emiFinancer', 'emiLoanNo', 'emiMonths'), sections: [['retail', 'electronics', true]] },
  // A vehicle shop may take an old item in, but its bills start without the exchange fields: their
  // words are a phone shop's, and a garage's counter showed "Old phone exchange" under the customer.
  { key: 'bill.exchange', label: markText('Old item exchange'), about: markText('Old phone model and IMEI on a bill'),
    fields: at('header', 'oldModel', 'oldImei', 'oldItemRs', 'oldItemPaise'), off: ['automobile'], sections: [['retail', 'electronics', true]] },
  { key: 'line.area', label: markText('Tiles by area'), about: markText('Tiles by area: the square feet are typed and the boxes worked out'),
    fields: at('line', 'areaSqft', 'wastagePct', 'coverSqft'), sections: [['retail', 'building', true]] },
  { key: 'line.shade', label: markText('Shade code'), about: markText('A shade or colour code under each item'),
    fields: at('line', 'shadeCode'), sections: [['retail', 'building', true]] },
  { key: 'line.tint', label: markText('Paint tinting'), about: markText('Base and colorants under a tinted paint'),
    fields: at('line', 'tintBase', 'tintColorants'), sections: [['retail', 'building', true]] },
  { key: 'line.rating', label: markText('Rating and ISI number'), about: markText('Ratings and the ISI / BIS number under each item'),
    fields: at('line', 'ratings', 'isiNo'), sections: [['retail', 'electricals', true]] },
  { key: 'bill.project', label: markText('Project or site'), about: markText('The client\'s project or site on a bill, quotation and challan'),
    fields: at('header', 'projectName'), sections: [['retail', 'building', true], ['retail', 'electricals', true]] },
  { key: 'bill.mason', label: markText('Mason on the bill'), about: markText('Picking the mason or contractor who brought the job'),
    fields: at('header', 'masonContactId'), sections: [['retail', 'building', true]] },
  { key: 'item.batch', label: markText('Batch and expiry'), about: markText('Batch and expiry on the item form'),
    on: ['pharmacy', 'manufacturing'], off: ['kirana', 'retail', 'automobile', 'services', 'jewellery', 'other'], sections: [['retail', 'agri', true]] },
  { key: 'item.serial', label: markText('Serial / IMEI'), about: markText('Serial or IMEI tracking'),
    on: ['automobile'], off: ['other'], sections: [['retail', 'electronics', true]] },
  { key: 'item.variants', label: markText('Variants'), about: markText('Sizes, colours or portions of an item'),
    on: ['restaurant', 'garments'], off: ['retail', 'other'] },
  { key: 'item.units', label: markText('Other units'), about: markText('The box, kg and packet units open on every new item'),
    on: ['kirana'] },
  { key: 'item.cess', label: markText('Cess'), about: markText('The cess percentage box on the item form'),
    off: ['kirana', 'retail', 'automobile', 'manufacturing', 'other'] },
  { key: 'party.birthday', label: markText('Birthday and anniversary'), about: markText('Birthday and anniversary of a customer'),
    fields: at('party', 'birthday', 'anniversary'), on: ['restaurant', 'garments', 'services', 'jewellery'], off: ['kirana', 'retail', 'other'] },
  { key: 'buy.transport', label: markText('Transport on purchases'), about: markText('LR number, transporter, agent and vehicle on a purchase bill'),
    fields: at('purchaseHeader', 'lrNumber', 'transporterName', 'agentName', 'vehicleNo'),
    on: ['retail', 'garments', 'automobile', 'transport', 'manufacturing', 'other'], off: ['kirana'] },
  { key: 'bill.oldGold', label: markText('Old gold'), about: markText('Old gold taken in at the day\'s rate, paid as a payment on the bill'),
    fields: at('header', 'oldMetal', 'oldPurity', 'oldWt', 'oldDeduct', 'oldValuePaise'), on: ['jewellery'] },
  { key: 'staff.lockWeight', label: markText('Lock the weight for staff'), about: markText('A salesman or cashier bills each ornament at the weight on its item or tag; only owner, admin or accountant may change it'),
    off: ['jewellery'] },
  { key: 'staff.lockMaking', label: markText('Lock the making charge for staff'), about: markText('The making charge and how it is worked out stay as on the item for staff; only owner, admin or accountant may change them'),
    off: ['jewellery'] },
  { key: 'quote.extra', label: markText('Delivery and payment terms'), about: markText('Delivery time and payment terms on quotations'),
    fields: at('header', 'deliveryTime', 'paymentTerms'), on: ['retail', 'garments', 'automobile', 'transport', 'jewellery', 'contractor', 'manufacturing', 'other'] },
  { key: 'job.lateUntilDelivered', label: markText('Overdue until delivered'), about: markText('A job past its promised day shows overdue until delivered, even when ready (off: overdue stops once ready)'),
    off: ['garments', 'other'], sections: [['retail', 'electronics', false], ['automobile', 'workshop', false]] },
  { key: 'order.aggregators', label: markText('Food delivery apps'), about: markText('Orders from food-delivery apps, whose GST the app pays (section 9(5))'),
    off: ['restaurant'] },
  { key: 'stock.recipes', label: markText('Recipes take stock'), about: markText('A dish takes its ingredients out of stock when billed'),
    off: ['restaurant'] },
  { key: 'order.separateTokens', label: markText('Separate token series'), about: markText('Takeaway and delivery each count tokens from 1 every day (off: one shared series)'),
    off: ['restaurant'] },
  { key: 'room.inclusive', label: markText('Room rates include GST'), about: markText('Room rates as typed already hold the GST (off: the rate is before GST)'),
    sections: [['restaurant', 'rooms', false]] },
  { key: 'shop.sellsFood', label: markText('Sells food'), about: markText('The shop sells food (FSSAI number expected)'),
    off: ['retail'] },
  { key: 'pay.CHEQUE', label: markText('Cheque payments'), about: markText('Cheque as a payment mode'), on: EVERY },
  { key: 'pay.CARD', label: markText('Card payments'), about: markText('Card as a payment mode'), on: EVERY },
  { key: 'pay.BANK', label: markText('Bank transfer payments'), about: markText('Bank transfer as a payment mode'), on: EVERY },
];

export const FEATURE_TOGGLES: ReadonlyMap<string, FeatureToggle> = new Map(
  ROWS.map((r) => [r.key, Object.freeze({
    key: r.key, label: tri(r.label), about: tri(r.about), ...(r.fields ? { fields: r.fields } : {}),
  })] as const),
);

export type TradePrefs = Record<string, boolean>;

/** The toggles a trade's base profile names, with their defaults. */
export function baseToggleDefaults(trade: TradeCode): TradePrefs {
  const out: TradePrefs = {};
  for (const r of ROWS) {
    if (r.on?.includes(trade)) out[r.key] = true;
    else if (r.off?.includes(trade)) out[r.key] = false;
  }
  return out;
}

/** The toggles a section names when it is merged, with the values it sets. */
export function sectionToggleDefaults(trade: TradeCode, section: string): TradePrefs {
  const out: TradePrefs = {};
  for (const r of ROWS) {
    const hit = r.sections?.find(([t, s]) => t === trade && s === section);
    if (hit) out[r.key] = hit[2];
  }
  return out;
}

/** Toggles that list a field reference ("level.key") in their fields. */
export function togglesGating(ref: string): readonly string[] {
  return GATES.get(ref) ?? [];
}

const GATES = new Map<string, string[]>();
for (const r of ROWS) for (const f of r.fields ?? []) GATES.set(f, [...(GATES.get(f) ?? []), r.key]);
