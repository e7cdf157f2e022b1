// Trade fields of a purchase bill and its lines.
import { markText } from '../i18n/translate';
import { defineFields } from './fieldTypes';

export const PURCHASE_HEADER_FIELDS = defineFields('purchaseHeader', [
  { key: 'lrNumber', type: 'text', label: markText('LR no.'), max: 30 },
  { key: 'transporterName', type: 'text', label: markText('Transporter'), max: 100 },
  { key: 'vehicleNo', type: 'upper', label: markText('Vehicle / trip'), max: 30 },
  { key: 'agentName', type: 'text', label: markText('Agent / broker'), max: 60 },
]);

export const PURCHASE_LINE_FIELDS = defineFields('purchaseLine', [
  { key: 'partNo', type: 'upper', label: markText('Part no.'), max: 40 },
  { key: 'metal', type: 'select', label: markText('Metal'), options: 'metal' },
  { key: 'purity', type: 'upper', label: markText('Purity'), max: 10, pattern: 'G', hint: markText('e.g. 22K, 18K, 925') },
  { key: 'netWt', type: 'text', label: markText('Net weight of one piece (g)'), max: 9, pattern: 'H', strict: true, hint: markText('Grams, e.g. 10.250') },
  { key: 'ratePerGram', type: 'text', label: markText('Supplier rate a gram (₹)'), max: 9, pattern: 'Q', strict: true, hint: markText('Fills the cost box: net weight × this rate + making. The supplier\'s printed amount still decides.') },
  { key: 'makingRs', type: 'text', label: markText('Making for one piece (₹)'), max: 12, pattern: 'R', strict: true },
]);
