// The reader's checks on a scanned bill in the shop's words; a code we do not know keeps the cloud's message.
import { translate, translateWith } from '../../i18n/translate';
import type { ScanCheck } from './draft';

export function scanCheckText(c: ScanCheck): string {
  const rows = c.rows.length ? translateWith('Row {0}', c.rows.join(', ')) : '';
  switch (c.code) {
    case 'SUPPLIER_SWAPPED': return translate('The seller on the bill looked like your own shop, so the other party was used as the supplier. Please check who sold you these goods.');
    case 'SUPPLIER_IS_YOUR_SHOP': return translate('The only business found on this bill is your own shop. Choose who sold you these goods.');
    case 'ROWS_DONT_ADD_UP': return translate('The rows do not add up to the total printed on the bill. A row may be missing or misread.');
    case 'GST_RATE_CHANGED': return rows
      ? translateWith('{0}: the GST rate printed on the bill is not the rate the law gives this item, so the law’s rate is shown. Please check it.', rows)
      : translate('On some rows the GST rate printed on the bill is not the rate the law gives, so the law’s rate is shown. Please check them.');
    case 'HSN_MISSING': return rows
      ? translateWith('{0}: no HSN code could be read. A GST bill needs one — add it before saving.', rows)
      : translate('Some rows have no HSN code. A GST bill needs one — add it before saving.');
    case 'LOW_QUALITY_IMAGE': return translate('The photo is small, unclear or cut off, so some numbers may be wrong. Check every row, or take the photo again, closer and in good light.');
    default: return c.message;
  }
}
