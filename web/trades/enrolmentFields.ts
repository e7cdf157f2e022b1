// Trade fields of an enrolment: a member, student or subscriber on a plan.
import { markText } from '../i18n/translate';
import { defineFields } from './fieldTypes';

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
