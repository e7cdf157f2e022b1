// Option lists of the select trade fields: stored value, then its label.
import { markText } from '../i18n/translate';

type Options = readonly (readonly [value: string, label: string])[];

export const FIELD_OPTIONS = {
  fuel: [['petrol', markText('Petrol')], ['diesel', markText('Diesel')], ['cng', markText('CNG')], ['lpg', markText('LPG')], ['electric', markText('Electric')], ['other', markText('Other')]],
  visit: [['opd', markText('OPD consultation')], ['followUp', markText('Follow-up visit')], ['procedure', markText('Procedure / day care')]],
  orderType: [['dineIn', markText('Dine-in')], ['takeaway', markText('Takeaway')], ['delivery', markText('Delivery')]],
  boxWeight: [['250', markText('250 g')], ['500', markText('500 g')], ['1000', markText('1 kg')], ['2000', markText('2 kg')]],
  instalmentCount: [
    ['2', markText('2 monthly instalments')], ['3', markText('3 monthly instalments')], ['4', markText('4 monthly instalments')],
    ['6', markText('6 monthly instalments')], ['9', markText('9 monthly instalments')], ['12', markText('12 monthly instalments')],
    ['18', markText('18 monthly instalments')], ['24', markText('24 monthly instalments')],
  ],
  subsidy: [['dbt-fertiliser', markText('Subsidised fertiliser - sold on the government POS device')]],
  metal: [['GOLD', markText('Gold')], ['SILVER', markText('Silver')], ['PLATINUM', markText('Platinum')]],
  lensType: [['single', markText('Single vision')], ['bifocal', markText('Bifocal')], ['progressive', markText('Progressive')], ['contact', markText('Contact lens')], ['other', markText('Other')]],
  frameMaterial: [['metal', markText('Metal')], ['plastic', markText('Plastic / acetate')], ['tr90', markText('TR90 / flexible')], ['titanium', markText('Titanium')], ['rimless', markText('Rimless')], ['other', markText('Other')]],
  boughtFrom: [['PRIVATE', markText('Private person (no GST)')], ['REGISTERED', markText('Registered dealer')]],
  marginRate: [['12', markText('12% (most used vehicles)')], ['18', markText('18% (large car or SUV)')]],
  makingMode: [['PER_GRAM', markText('₹ per gram')], ['PERCENT', markText('% of metal value')], ['FLAT', markText('₹ for the piece')]],
  agriInput: [['fertiliser', markText('Fertiliser')], ['pesticide', markText('Pesticide')], ['seed', markText('Seed')], ['equipment', markText('Equipment')], ['other', markText('Other')]],
  lensIndex: [['1.50', '1.50'], ['1.56', '1.56'], ['1.60', '1.60'], ['1.67', '1.67'], ['1.74', '1.74']],
  lensCoating: [['none', markText('Plain (no coating)')], ['hard', markText('Hard coat')], ['ar', markText('Anti-reflective (AR)')], ['bluecut', markText('Blue-cut')], ['photo', markText('Photochromic')], ['arbluecut', markText('AR + blue-cut')]],
  food: [['veg', markText('Veg')], ['nonveg', markText('Non-veg')], ['egg', markText('Egg')], ['jain', markText('Jain')]],
  gender: [['female', markText('Female')], ['male', markText('Male')], ['other', markText('Other')]],
  bloodGroup: [['A+', 'A+'], ['A-', 'A-'], ['B+', 'B+'], ['B-', 'B-'], ['AB+', 'AB+'], ['AB-', 'AB-'], ['O+', 'O+'], ['O-', 'O-']],
  language: [['en', markText('English')], ['hi', markText('Hindi')], ['gu', markText('Gujarati')]],
  buyerType: [['local', markText('Local trader')], ['outstation', markText('Outstation trader')], ['exporter', markText('Exporter')], ['processor', markText('Mill / processor')]],
  lrRole: [['consignor', markText('Consignor (sends goods)')], ['consignee', markText('Consignee (receives goods)')], ['both', markText('Both')]],
} as const satisfies Record<string, Options>;

export type OptionListName = keyof typeof FIELD_OPTIONS;
