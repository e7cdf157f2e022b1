// Trade fields of parties, enrolments and purchase bills.
import { markText } from '../i18n/translate';
import { defineFields } from './fieldTypes';

const EYE = markText('e.g. -1.25');
const C = 'customer' as const;
const S = 'supplier' as const;

export const PARTY_FIELDS = defineFields('party', [
  { key: 'village', type: 'text', label: markText('Village'), max: 60, party: C },
  { key: 'landAcres', type: 'text', label: markText('Land (acres)'), max: 8, pattern: 'P', party: C, hint: markText('e.g. 2.5') },
  { key: 'crop', type: 'text', label: markText('Crop'), max: 60, party: C, hint: markText('e.g. cotton, groundnut') },
  { key: 'harvestOn', type: 'date', label: markText('Season-end due date'), party: C },
  { key: 'rxRightSph', type: 'text', label: markText('Right eye SPH'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxRightCyl', type: 'text', label: markText('Right eye CYL'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxRightAxis', type: 'int', label: markText('Right eye AXIS'), min: 1, max: 180, party: C },
  { key: 'rxRightAdd', type: 'text', label: markText('Right eye ADD'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxLeftSph', type: 'text', label: markText('Left eye SPH'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxLeftCyl', type: 'text', label: markText('Left eye CYL'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxLeftAxis', type: 'int', label: markText('Left eye AXIS'), min: 1, max: 180, party: C },
  { key: 'rxLeftAdd', type: 'text', label: markText('Left eye ADD'), max: 7, pattern: 'F', strict: true, party: C, hint: EYE },
  { key: 'rxPd', type: 'text', label: markText('PD (mm)'), max: 9, party: C },
  { key: 'rxBy', type: 'text', label: markText('Prescribed by'), max: 60, party: C },
  { key: 'rxDate', type: 'date', label: markText('Prescription date'), party: C },
  { key: 'rxHistory', type: 'text', label: markText('Earlier prescriptions'), max: 4000, hidden: true, party: C },
  { key: 'birthday', type: 'date', label: markText('Birthday'), party: C },
  { key: 'anniversary', type: 'date', label: markText('Anniversary'), party: C },
  { key: 'kycId', type: 'text', label: markText('ID if no PAN (KYC)'), max: 40, party: C, hint: markText('ID type and number, e.g. Aadhaar 1234 or Form 60') },
  { key: 'foodPref', type: 'select', label: markText('Food preference'), party: C, options: 'food' },
  { key: 'allergy', type: 'text', label: markText('Allergies'), max: 80, party: C },
  { key: 'patientAge', type: 'int', label: markText('Age'), min: 0, max: 130, party: C },
  { key: 'regularDoctor', type: 'text', label: markText('Regular doctor'), max: 100, party: C },
  { key: 'uhid', type: 'upper', label: markText('UHID / patient no.'), max: 20, party: C },
  { key: 'gender', type: 'select', label: markText('Sex'), party: C, options: 'gender' },
  { key: 'bloodGroup', type: 'select', label: markText('Blood group'), party: C, options: 'bloodGroup' },
  { key: 'chronic', type: 'bool', label: markText('Regular medicine (chronic)'), party: C },
  { key: 'chronicMeds', type: 'text', label: markText('Regular medicines'), max: 200, party: C },
  { key: 'mrpDiscountPct', type: 'int', label: markText('Discount on MRP (%)'), min: 0, max: 50, party: C },
  { key: 'messageLang', type: 'select', label: markText('Message language'), party: C, options: 'language' },
  { key: 'drugLicenceNo', type: 'text', label: markText('Drug licence no.'), max: 40 },
  { key: 'dlValidTill', type: 'date', label: markText('Drug licence valid till') },
  { key: 'sizeNotes', type: 'text', label: markText('Size notes'), max: 100, party: C },
  { key: 'agentName', type: 'text', label: markText('Agent / broker'), max: 60, party: S },
  { key: 'apmcLicenceNo', type: 'upper', label: markText('APMC trader licence no.'), max: 40, party: C },
  { key: 'buyerType', type: 'select', label: markText('Type of buyer'), party: C, options: 'buyerType' },
  { key: 'isMechanic', type: 'bool', label: markText('This customer is a mechanic'), party: C, store: 'tag:mechanic' },
  { key: 'isMason', type: 'bool', label: markText('This customer is a mason or contractor'), party: C, store: 'tag:mason' },
  { key: 'vehicleNos', type: 'text', label: markText('Vehicle nos.'), max: 100, party: C },
  { key: 'lrRole', type: 'select', label: markText('Consignor or consignee'), party: C, options: 'lrRole' },
  { key: 'isVehicleOwner', type: 'bool', label: markText('Vehicle owner or transporter'), party: S },
  { key: 'ownerVehicleNos', type: 'upper', label: markText('Vehicle nos. of this owner'), max: 100, party: S },
  { key: 'ownsTenOrFewer', type: 'bool', label: markText('Owns 10 or fewer goods vehicles (gave PAN declaration)'), party: S },
  { key: 'panDeclarationOn', type: 'date', label: markText('Date of PAN declaration'), party: S },
  { key: 'priceListId', type: 'contact', label: markText('Price level'), store: 'column:priceListId' },
  { key: 'route', type: 'text', label: markText('Route / area'), max: 40, party: C, hint: markText('e.g. Naroda route, Monday beat') },
]);

export const ENROLMENT_FIELDS = defineFields('enrolment', [
  { key: 'memberNo', type: 'upper', label: markText('Member no.'), max: 20 },
  { key: 'studentName', type: 'text', label: markText('Student name'), max: 80, hint: markText('If the payer is a parent, the child\'s name') },
  { key: 'trainerName', type: 'text', label: markText('Trainer'), max: 60 },
  { key: 'lockerNo', type: 'upper', label: markText('Locker no.'), max: 10, hint: markText('One locker for one member') },
  { key: 'accessCardNo', type: 'upper', label: markText('Access card no.'), max: 30 },
  { key: 'familyMembers', type: 'text', label: markText('Others on this plan'), max: 200, hint: markText('Names, separated by commas (a couple or family plan)') },
  { key: 'classBatch', type: 'text', label: markText('Class / batch'), max: 40 },
  { key: 'guardianPhone', type: 'text', label: markText('Guardian phone'), max: 15, pattern: 'S', hint: markText('10-digit mobile number') },
  { key: 'accountNo', type: 'upper', label: markText('Subscriber / account no.'), max: 30 },
  { key: 'deviceSerial', type: 'upper', label: markText('Set-top box / router serial'), max: 40 },
  { key: 'connectionAddress', type: 'text', label: markText('Connection address'), max: 200 },
  { key: 'area', type: 'text', label: markText('Area / route'), max: 60, hint: markText('The collector\'s route, e.g. Ward 4') },
  { key: 'packageName', type: 'text', label: markText('Package / speed'), max: 60 },
]);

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
