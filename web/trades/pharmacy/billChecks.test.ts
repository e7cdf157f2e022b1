import { describe, expect, it } from 'vitest';
import { billChecks, mrpPrices, type BillCheckInput, type MrpRow } from './billChecks';
import { AT_PRICE_TEXT, EXPIRED_BATCH_TEXT, H1_HINT_TEXT, H1_NEEDS_TEXT } from './medicineRules';
import { doctorChoices } from './PatientCard';
import { substituteText } from './RowExtras';

const bill = (over: Partial<BillCheckInput> = {}): BillCheckInput => ({
  trade: 'pharmacy', rows: [], header: { patientName: '', doctorName: '', doctorRegNo: '' }, address: '', hRx: false, billDay: '2026-05-10',
  customerFields: null, billDiscountPaise: 0, couponTyped: false, pointsUsed: false, ...over,
});

describe('the checks of one bill', () => {
  it('stops an H1 bill with a discount for both reasons, in order, and notes what is needed', () => {
    const c = billChecks(bill({ rows: [{ name: 'Azee', salt: 'Azithromycin', schedule: 'H1', discount: '5' }] }));
    expect(c.blocks).toEqual([H1_NEEDS_TEXT, AT_PRICE_TEXT]);
    expect(c.named).toEqual({ schedule: H1_NEEDS_TEXT, atPrice: AT_PRICE_TEXT, expired: null });
    expect(c.hint).toBe(H1_HINT_TEXT);
  });

  it.each([
    ['an expired batch without a reason', { expired: true }, [EXPIRED_BATCH_TEXT]],
    ['an expired batch with a reason', { expired: true, expiredReason: 'Customer wants it for a lab test' }, []],
    ['a good batch', { expired: false }, []],
  ] as const)('%s', (_t, row, want) => {
    expect(billChecks(bill({ rows: [{ name: 'ORS', salt: 'Oral rehydration salts', ...row }] })).blocks).toEqual(want);
  });

  it('keeps pharmacy-only rules off other trades, and the consultation note for a clinic', () => {
    const rows = [{ name: 'Warf', salt: 'Warfarin', expired: true }, { name: 'Asp', salt: 'Aspirin' }, { name: 'Visit', sacCode: '999312' }];
    const fields = { allergy: 'aspirin', mrpDiscountPct: 10, drugLicenceNo: 'DL-1' };
    const shop = billChecks(bill({ rows, customerFields: fields }));
    expect([shop.warnings.length > 0, shop.mrpPct, shop.licence?.no, shop.blocks, shop.consultNote]).toEqual([true, 10, 'DL-1', [EXPIRED_BATCH_TEXT], true]);
    expect(shop.named.expired).toBe(EXPIRED_BATCH_TEXT);
    const clinic = billChecks(bill({ trade: 'clinic', rows, customerFields: fields }));
    expect([clinic.patientCard, clinic.warnings, clinic.mrpPct, clinic.licence, clinic.blocks, clinic.consultNote]).toEqual([true, [], 0, null, [], true]);
    expect(billChecks(bill({ trade: 'kirana', rows })).patientCard).toBe(false);
  });

  it('gives a licensed buyer no prescription to fill, and an expired one the licence text', () => {
    const rows = [{ name: 'Azee', salt: 'Azithromycin', schedule: 'H1' }];
    expect(billChecks(bill({ rows, customerFields: { drugLicenceNo: 'DL-1', dlValidTill: '2026-05-10' } })).blocks).toEqual([]);
    expect(billChecks(bill({ rows, customerFields: { drugLicenceNo: 'DL-1', dlValidTill: '2026-05-09' } })).hint)
      .toBe('The buyer\'s drug licence has expired. Update it on the customer, or add the patient and the doctor.');
  });
});

describe('rows that take the MRP discount', () => {
  const row = (over: Partial<MrpRow>): MrpRow => ({
    key: 1, hasItem: true, ownUnit: true, typedPrice: '', discount: '', discountPct: '', schedule: null, mrpPaise: 9999, batchesRead: true, ...over,
  });
  it('prices an MRP of Rs 99.99 at 10% off as 89.99, once', () => {
    expect(mrpPrices([row({})], 10, new Set())).toEqual([{ key: 1, price: '89.99' }]);
    expect(mrpPrices([row({})], 10, new Set([1]))).toEqual([]);
  });

  it.each([
    ['another unit', { ownUnit: false }], ['a typed price', { typedPrice: '50' }], ['a discount', { discountPct: '5' }],
    ['a scheduled medicine', { schedule: 'H' }], ['no MRP', { mrpPaise: null }], ['batches not read yet', { batchesRead: false }], ['no item', { hasItem: false }],
  ] as const)('skips a row with %s', (_t, over) => {
    expect(mrpPrices([row(over)], 10, new Set())).toEqual([]);
  });
});

describe('the doctors a bill offers', () => {
  it('puts the regular doctor first, then the shop\'s list, then this computer\'s bills newest first, one per name', () => {
    const bills = [
      { doctorName: 'dr mehta', doctorRegNo: 'GMC-1', createdAt: '2026-05-01' },
      { doctorName: 'Dr Shah', createdAt: '2026-05-09' },
    ];
    const reply = [{ name: 'Dr Mehta', regNo: null, source: 'bills' }, { name: 'Dr Rao', regNo: 'MMC-9', source: 'master' }, { name: 'DR RAO', regNo: null, source: 'bills' }];
    expect(doctorChoices('Dr Rao', bills, reply)).toEqual([
      { name: 'Dr Rao', regNo: 'MMC-9' }, { name: 'Dr Shah', regNo: null }, { name: 'dr mehta', regNo: 'GMC-1' },
    ]);
  });
});

describe('a same-salt item as the line lists it', () => {
  it.each([
    [{ id: 'a', name: 'Pyrexon 650', priceDifferencePaise: -250, quantityOnHand: '40', sellingPricePaise: 2800 }, 'Pyrexon 650 · ₹2.50 cheaper · 40 in stock · ₹28.00'],
    [{ id: 'b', name: 'Calpol', priceDifferencePaise: 100, quantityOnHand: 3 }, 'Calpol · ₹1.00 more · 3 in stock'],
    [{ id: 'c', name: 'Same', priceDifferencePaise: 0 }, 'Same'],
  ])('%j', (s, want) => { expect(substituteText(s)).toBe(want); });
});
