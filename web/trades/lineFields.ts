// Trade fields of a document line (a line of an item, never of a service item).
import { markText } from '../i18n/translate';
import { d, defineFields } from './fieldTypes';

const TILE = d('inv', 'quo', 'pro', 'ch');
const OPT = d('inv', 'quo', 'pro', 'so');
const JEWEL = d('inv', 'quo', 'est', 'pro', 'so', 'cn');
const GRAMS = markText('Grams, e.g. 10.250');
const AMPS = markText('Amps or watts, e.g. 16 A or 40 W');
const ISI = markText('The standard on the product, e.g. IS 694');
const FRAME = markText('e.g. 52-18-140 (lens width - bridge - arm)');
const WHY = markText('Reason (owner / admin, only if no-credit is not ticked)');
const MAKING = markText('₹ a gram, % of the metal, or ₹ for the piece. Making charges include wastage and hallmarking, all taxed at 3% with the metal.');

export const LINE_FIELDS = defineFields('line', [
  { key: 'boxGrams', type: 'select', label: markText('Box weight'), docs: d('inv'), print: true, options: 'boxWeight' },
  { key: 'boxCount', type: 'int', label: markText('Number of boxes'), min: 1, max: 999, docs: d('inv') },
  { key: 'madeOn', type: 'date', label: markText('Made on'), docs: d('inv'), print: true },
  { key: 'bestBefore', type: 'date', label: markText('Best before'), docs: d('inv'), print: true },
  { key: 'partNo', type: 'upper', label: markText('Part no.'), max: 40, docs: d('inv', 'quo', 'est', 'pro', 'cn', 'ch'), print: true },
  { key: 'warrantyTill', type: 'date', label: markText('Warranty till'), docs: d('inv', 'cn'), print: true },
  { key: 'warrantyMonths', type: 'int', label: markText('Warranty (months)'), min: 0, max: 120, docs: d('inv'), hidden: true },
  { key: 'warrantyAuto', type: 'bool', label: markText('Warranty date is automatic'), docs: d('inv'), hidden: true },
  { key: 'freeServices', type: 'int', label: markText('Free services'), min: 0, max: 12, docs: d('inv'), print: true },
  { key: 'shadeCode', type: 'text', label: markText('Shade / colour code'), max: 30, docs: TILE, print: true },
  { key: 'areaSqft', type: 'text', label: markText('Area (sq ft)'), max: 12, pattern: 'J', strict: true, docs: TILE, print: true },
  { key: 'wastagePct', type: 'text', label: markText('Wastage %'), max: 5, pattern: 'K', strict: true, docs: TILE },
  { key: 'coverSqft', type: 'text', label: markText('Sq ft in one box'), max: 10, pattern: 'H', docs: TILE, hidden: true },
  { key: 'tintBase', type: 'text', label: markText('Tint base'), max: 30, docs: TILE, print: true, hint: markText('The base the paint was mixed on, e.g. Base A') },
  { key: 'tintColorants', type: 'text', label: markText('Colorants'), max: 120, docs: TILE, print: true, hint: markText('Each colorant and its amount, e.g. 2 x Oxide Red 30 ml') },
  { key: 'ratings', type: 'text', label: markText('Rating'), max: 30, docs: d('inv', 'quo', 'pro'), print: true, hint: AMPS },
  { key: 'isiNo', type: 'text', label: markText('ISI / BIS no.'), max: 30, docs: d('inv', 'quo', 'pro'), print: true, hint: ISI },
  { key: 'lensType', type: 'select', label: markText('Lens type'), docs: OPT, print: true, options: 'lensType' },
  { key: 'frameSize', type: 'text', label: markText('Frame size'), max: 20, docs: OPT, print: true, hint: FRAME },
  { key: 'frameColour', type: 'text', label: markText('Frame colour'), max: 30, docs: OPT, print: true },
  { key: 'frameMaterial', type: 'select', label: markText('Frame material'), docs: OPT, print: true, options: 'frameMaterial' },
  { key: 'staff', type: 'text', label: markText('Done by'), max: 60, docs: d('inv') },
  { key: 'finish', type: 'text', label: markText('Finish / colour'), max: 40, docs: OPT, print: true },
  { key: 'madeSize', type: 'text', label: markText('Made to size'), max: 40, docs: OPT, print: true, hint: markText('Width x depth x height, e.g. 6 ft x 5 ft x 2 ft') },
  { key: 'vChassisNo', type: 'upper', label: markText('Chassis no.'), max: 25, group: 'vehicleLine', docs: d('inv', 'so'), print: true },
  { key: 'vEngineNo', type: 'upper', label: markText('Engine no.'), max: 25, group: 'vehicleLine', docs: d('inv', 'so'), print: true },
  { key: 'vColour', type: 'upper', label: markText('Colour'), max: 25, group: 'vehicleLine', docs: OPT, print: true },
  { key: 'vKeyNo', type: 'upper', label: markText('Key no.'), max: 25, group: 'vehicleLine', docs: d('inv', 'so'), print: true },
  { key: 'vBatteryNo', type: 'upper', label: markText('Battery no.'), max: 25, group: 'vehicleLine', docs: d('inv', 'so'), print: true },
  { key: 'vMarginCostRs', type: 'text', label: markText('Used vehicle: purchase price (Rs)'), max: 12, pattern: 'L', strict: true, group: 'vehicleLine', docs: d('inv'), hint: markText('Fill only for a used vehicle sold on the margin: GST is charged on the selling price less this') },
  { key: 'vMarginSource', type: 'select', label: markText('Used vehicle bought from'), group: 'vehicleLine', docs: d('inv'), options: 'boughtFrom' },
  { key: 'vMarginItc', type: 'bool', label: markText('No input tax credit was taken on this vehicle'), group: 'vehicleLine', docs: d('inv') },
  { key: 'vMarginRate', type: 'select', label: markText('GST rate on the margin'), group: 'vehicleLine', docs: d('inv'), options: 'marginRate' },
  { key: 'vMarginWhy', type: 'text', label: WHY, max: 300, group: 'vehicleLine', docs: d('inv') },
  { key: 'uMarginCostRs', type: 'text', label: markText('Used item: purchase price (Rs)'), max: 12, pattern: 'L', strict: true, docs: d('inv'), hint: markText('Fill only for a used phone sold as it is: GST is charged on the selling price less this') },
  { key: 'uMarginItc', type: 'bool', label: markText('No input tax credit was taken on this item'), docs: d('inv') },
  { key: 'uMarginWhy', type: 'text', label: WHY, max: 300, docs: d('inv') },
  { key: 'metal', type: 'select', label: markText('Metal'), group: 'jewel', docs: JEWEL, print: true, options: 'metal' },
  { key: 'purity', type: 'upper', label: markText('Purity'), max: 10, pattern: 'G', group: 'jewel', docs: JEWEL, print: true, hint: markText('e.g. 22K, 18K, 925') },
  { key: 'grossWt', type: 'text', label: markText('Gross weight (g)'), max: 9, pattern: 'H', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: GRAMS },
  { key: 'stoneWt', type: 'text', label: markText('Stone weight (g)'), max: 9, pattern: 'H', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: GRAMS },
  { key: 'netWt', type: 'text', label: markText('Net weight (g)'), max: 9, pattern: 'H', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: GRAMS },
  { key: 'makingMode', type: 'select', label: markText('Making charge by'), group: 'jewel', docs: JEWEL, print: true, options: 'makingMode' },
  { key: 'making', type: 'text', label: markText('Making charge'), max: 12, pattern: 'L', group: 'jewel', docs: JEWEL, print: true, hint: MAKING },
  { key: 'stoneValue', type: 'text', label: markText('Stone value (₹)'), max: 12, pattern: 'L', group: 'jewel', docs: JEWEL, print: true },
  { key: 'wastage', type: 'text', label: markText('Wastage %'), max: 6, pattern: 'I', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: markText('% of the metal value, e.g. 2 or 2.5') },
  { key: 'huid', type: 'upper', label: markText('HUID'), max: 6, pattern: 'M', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: markText('6 letters / digits of the BIS hallmark') },
  { key: 'makingDisc', type: 'text', label: markText('Discount on making %'), max: 6, pattern: 'I', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: markText('% off the making charge only') },
  { key: 'tagNo', type: 'upper', label: markText('Tag no.'), max: 30, pattern: 'N', strict: true, group: 'jewel', docs: JEWEL, print: true, hint: markText('The tag on the piece; its weights and HUID are filled from the tag register') },
  { key: 'ratePaise', type: 'int', label: markText('Rate a gram'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
  { key: 'metalPaise', type: 'int', label: markText('Metal value'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
  { key: 'makingPaise', type: 'int', label: markText('Making'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
  { key: 'stonePaise', type: 'int', label: markText('Stones'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
  { key: 'wastagePaise', type: 'int', label: markText('Wastage'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
  { key: 'makingDiscPaise', type: 'int', label: markText('Making discount'), min: 0, group: 'jewel', docs: JEWEL, print: true, readOnly: true },
]);
