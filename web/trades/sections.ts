// The sections each trade offers, in the order they are listed. D = byDefault, A = always.
import { markText } from '../i18n/translate';
import type { TradeCode } from './tradeCodes';

export interface TradeSection {
  readonly code: string;
  readonly label: string;
  readonly sub: string;
  readonly offered: true;
  readonly byDefault: boolean;
  readonly always: boolean;
}

type Flag = '' | 'D' | 'A';
type Row = readonly [code: string, label: string, sub: string, flag?: Flag];

function rows(list: readonly Row[]): readonly TradeSection[] {
  return list.map(([code, label, sub, flag = '']) => ({
    code, label, sub, offered: true as const, byDefault: flag === 'D', always: flag === 'A',
  }));
}

const WHOLESALE: Row = ['wholesale', markText('Wholesale'), markText('Selling to shops: price levels, schemes and free goods, dues by route and salesman')];

export const TRADE_SECTIONS: Readonly<Record<TradeCode, readonly TradeSection[]>> = {
  automobile: rows([
    ['parts', markText('Parts'), markText('Sell parts, tyres, batteries and oil'), 'D'],
    ['workshop', markText('Workshop'), markText('Repair and service: job cards, vehicle history, service reminders')],
    ['vehicles', markText('Vehicle sales'), markText('Sell new vehicles: chassis and engine numbers, booking, finance')],
  ]),
  kirana: rows([
    ['general', markText('General'), markText('Everyday groceries, loose goods and the credit book'), 'A'],
    ['sweets', markText('Sweets & bakery'), markText('Cake and festive advance orders with an advance')],
    ['delivery', markText('Daily delivery'), markText('Daily delivery rounds, one bill a month')],
    WHOLESALE,
  ]),
  retail: rows([
    ['general', markText('General'), markText('Packaged goods, gifts, daily items'), 'A'],
    ['electronics', markText('Electronics & mobiles'), markText('IMEI, warranty, EMI, old-phone exchange'), 'D'],
    ['building', markText('Hardware, paints & tiles'), markText('Square feet, metre, roll, bag, boxes from square feet, shade code')],
    ['stationery', markText('Stationery & books'), markText('Packs and rack numbers')],
    ['furniture', markText('Furniture'), markText('Model, finish, warranty, delivery and fitting charges')],
    ['electricals', markText('Electricals'), markText('Wire by metre or roll, model, warranty')],
    ['agri', markText('Agri inputs'), markText('Fertiliser, seed, pesticide: bags, batch, expiry, licence numbers')],
    ['optical', markText('Optical'), markText('Frames, lenses, eye prescription, ready-on date')],
    WHOLESALE,
    ['scrap', markText('Scrap'), markText('Old metal, paper and plastic bought by weight, reverse-charge self-invoice, sold by weight')],
    ['empties', markText('Cylinders & empties'), markText('Cylinders, cans and crates out on a deposit')],
  ]),
  services: rows([
    ['general', markText('General'), markText('Walk-in services and products on one bill'), 'A'],
    ['salon', markText('Salon & spa'), markText('Appointments, walk-in queue, packages, wallet, rate card, client history')],
    ['gym', markText('Gym & fitness'), markText('Members on packs, renewals, pause and resume')],
    ['coaching', markText('Coaching & tuition'), markText('Students, class or batch, guardian\'s phone, fees')],
    ['subscription', markText('Cable & internet'), markText('Cable TV and internet subscribers on monthly plans, collection by area')],
    ['rental', markText('Rentals'), markText('Tent, equipment and the like: out and back, deposit, rent by day or hour')],
    ['tailoring', markText('Tailoring'), markText('Tailoring orders: measurements, trial and delivery day, karigar pay')],
    ['events', markText('Weddings & events'), markText('Weddings and events: day, venue, guests, per-plate or per-day rate, instalments, vendors')],
    ['laundry', markText('Laundry & dry cleaning'), markText('Bags with a tag number, rate list, express surcharge, pickup and delivery')],
    ['manpower', markText('Manpower & security'), markText('Manpower, security and housekeeping contracts with attendance and a monthly bill')],
    ['amc', markText('Service contracts (AMC)'), markText('Yearly appliance service contracts with visits')],
    ['agent', markText('Travel agent'), markText('Travel agent and ticket booking')],
    ['recharge', markText('Recharge & bill payment'), markText('Mobile and DTH recharge, bill payment, service-centre work with a prepaid wallet')],
    ['printing', markText('Printing press'), markText('Printing press and packaging jobs')],
  ]),
  pharmacy: rows([
    ['general', markText('General'), markText('Medicines over the counter'), 'A'],
    ['wholesale', markText('Wholesale'), markText('Selling to chemists and clinics')],
  ]),
  garments: rows([
    ['general', markText('General'), markText('Clothes by size and colour'), 'A'],
    WHOLESALE,
    ['textile', markText('Cloth trader'), markText('Cloth trader: design number and quality, payment terms of 30, 45 or 60 days')],
  ]),
  jewellery: rows([
    ['general', markText('General'), markText('Gold, silver and platinum ornaments from the daily metal rate'), 'A'],
    ['diamonds', markText('Diamonds'), markText('Parcels by carat, certificates, broker commission')],
  ]),
  restaurant: rows([
    ['general', markText('Restaurant'), markText('Tables, kitchen tickets and the menu'), 'D'],
    ['rooms', markText('Rooms'), markText('Lodge or guest house: room board, check-in and check-out, one bill a stay')],
  ]),
  transport: rows([
    ['general', markText('Transport'), markText('Lorry receipts, freight bills and the fleet'), 'D'],
    ['courier', markText('Courier'), markText('Parcels with a weight-slab rate chart, cash on delivery, franchise commission')],
  ]),
  mandi: rows([
    ['general', markText('Mandi'), markText('Arrivals, auction sales, buyer bills and the farmers\' settlements'), 'D'],
    ['warehouse', markText('Cold store & warehouse'), markText('Cold store: depositors\' lots by bag count, rent per bag per season, loans against stock')],
    ['dairy', markText('Dairy collection'), markText('Milk from farmers by litre with fat and SNF, a 10-day payment cycle')],
  ]),
  clinic: rows([
    ['general', markText('Clinic'), markText('Patients, visits, consultation and procedure bills, follow-ups'), 'D'],
    ['lab', markText('Laboratory'), markText('Pathology or diagnostic laboratory')],
    ['dental', markText('Dental'), markText('Treatment plans with visits')],
    ['physio', markText('Physiotherapy'), markText('Therapy plans with sessions')],
    ['vet', markText('Veterinary'), markText('Animal and owner, treatment plans')],
  ]),
  manufacturing: rows([
    ['factory', markText('Factory'), markText('Production from raw material with a recipe'), 'D'],
    ['jobwork', markText('Job work'), markText('Goods sent to or received from a job worker')],
    ['mill', markText('Mill'), markText('Weighbridge slip, yield and recovery, grinding')],
    ['tiles', markText('Tiles & ceramics'), markText('Shade, calibre and grade, cartons and pallets, truck-wise loading')],
    ['chemicals', markText('Chemicals'), markText('Batch, test certificate, safety sheet, hazardous-goods note')],
  ]),
  contractor: [],
  realty: [],
  other: [],
};
