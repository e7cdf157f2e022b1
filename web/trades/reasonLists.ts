// Stock-out and challan reasons, and the common lists used when a profile names none.
import { markText } from '../i18n/translate';
import { tri } from './langTriple';
import { texts, type ChallanReason, type StockOutReason } from './listTypes';

const so = (code: string, text: string): StockOutReason => Object.freeze([code, tri(text)] as const);

export const STOCK_OUT = {
  DAMAGED: so('DAMAGED', markText('Damaged')),
  EXPIRED: so('EXPIRED', markText('Expired')),
  THEFT: so('THEFT', markText('Theft / missing')),
  WASTAGE: so('WASTAGE', markText('Wastage')),
  OWN_USE: so('OWN_USE', markText('Own use')),
  SAMPLE: so('SAMPLE', markText('Sample')),
  OTHER: so('OTHER', markText('Other')),
  KARIGAR: so('KARIGAR', markText('Given to karigar')),
  HALLMARK: so('HALLMARK', markText('Sent for hallmarking')),
  MELTED: so('MELTED', markText('Melted / remade')),
  ON_APPROVAL: so('ON_APPROVAL', markText('Given on approval')),
  ISSUED_SITE: so('ISSUED_SITE', markText('Issued to site')),
} as const;

/** Every stock-out reason: a code's text is found here when the profile's own list lacks it. */
export const STOCK_OUT_REASONS: readonly StockOutReason[] = Object.values(STOCK_OUT);

const S = STOCK_OUT;
export const COMMON_STOCK_OUT_REASONS: readonly StockOutReason[] = [S.DAMAGED, S.EXPIRED, S.THEFT, S.WASTAGE, S.OWN_USE, S.SAMPLE, S.OTHER];

const ch = (code: string, text: string, note?: string): ChallanReason => Object.freeze([code, tri(text), note ? tri(note) : null] as const);

export const CHALLAN = {
  JOB_WORK: ch('JOB_WORK', markText('Job work')),
  SUPPLY_ON_APPROVAL: ch('SUPPLY_ON_APPROVAL', markText('Supply on approval')),
  LINE_SALE: ch('LINE_SALE', markText('Line sale')),
  EXHIBITION: ch('EXHIBITION', markText('Exhibition')),
  OWN_USE: ch('OWN_USE', markText('Own use')),
  OTHER: ch('OTHER', markText('Other')),
  VEHICLE_DELIVERY: ch('VEHICLE_DELIVERY', markText('Delivery of a sold vehicle')),
} as const;

export const CHALLAN_REASONS: readonly ChallanReason[] = Object.values(CHALLAN);

const C = CHALLAN;
export const COMMON_CHALLAN_REASONS: readonly ChallanReason[] = [C.JOB_WORK, C.SUPPLY_ON_APPROVAL, C.LINE_SALE, C.EXHIBITION, C.OWN_USE, C.OTHER];

/** Goods of a challan with these reasons are expected back. */
export const RETURNING_CHALLAN_REASONS: readonly string[] = ['JOB_WORK', 'SUPPLY_ON_APPROVAL', 'EXHIBITION'];

export const GARMENTS_JOB_WORK = ch('JOB_WORK', markText('Given to karigar / tailor for job work'),
  markText('Goods given to the karigar for job work. Not a sale. To be returned after the work is done.'));
export const CONTRACTOR_OWN_USE = ch('OWN_USE', markText('Material to site / project'),
  markText('Material sent to the project site. Not a sale.'));
export const CONTRACTOR_JOB_WORK = ch('JOB_WORK', markText('Given to a sub-contractor'),
  markText('Material given to a sub-contractor for work. Not a sale. Returnable, or accounted for, after the work is done.'));

export const COMMON_SUPPLIER_RETURN_REASONS = texts(
  markText('Damaged in transit'), markText('Wrong item'), markText('Quality rejected'),
  markText('Excess quantity'), markText('Rate difference'), markText('Order cancelled'),
);

export const COMMON_EXPENSE_CATEGORIES = texts(
  markText('Rent'), markText('Salaries'), markText('Electricity'), markText('Transport'), markText('Packaging'),
  markText('Repairs'), markText('Tea & snacks'), markText('Phone & internet'), markText('Other'),
);
