import { afterEach, describe, expect, it } from 'vitest';
import { blankForm, blankHeader } from '../form';
import { tri } from '../../../trades/langTriple';
import { billFieldSwitches, defaultTerms, ewayBad, exportCountries, SUGGESTED_TERMS_PREFIX, transportFieldOf, transportParts } from './billDetails';

afterEach(() => localStorage.clear());

describe('which optional controls show', () => {
  it('a control shows when the trade asks for it or the bill already uses it', () => {
    const off = () => false;
    const f = blankForm('2026-12-01');
    expect(Object.values(billFieldSwitches(off, f)).some(Boolean)).toBe(false);
    const used = { ...f, tcsPct: '1', reverseCharge: true, priceListId: 'pl_1', header: { ...blankHeader(), vehicleNumber: 'GJ01' } };
    expect(billFieldSwitches(off, used)).toMatchObject({ tcs: true, reverseCharge: true, priceList: true, transport: true, shipTo: false, freeQty: false });
    expect(billFieldSwitches((k) => k === 'bill.export', f).exportInfo).toBe(true);
  });
});

describe('the terms a new bill starts with', () => {
  const terms = { invoice: tri('Goods once sold. Prices include GST unless shown separately.') };
  const src = { shop: 'b1', terms, lang: 'en', priceIncludesTaxDefault: true };

  it('swaps the GST-inclusive sentence when prices are not GST-inclusive by default', () => {
    expect(defaultTerms('invoice', src)).toBe('Goods once sold. Prices include GST unless shown separately.');
    expect(defaultTerms('invoice', { ...src, priceIncludesTaxDefault: false })).toBe('Goods once sold. Prices are exclusive of GST. GST is added as shown.');
    expect(defaultTerms('quotation', src)).toBe('');
  });

  it.each([
    ['nothing kept', null, true],
    ['unreadable', '{oops', true],
    ['not a list', '{"invoice":true}', true],
    ['a list with the kind', '["quotation", 7, "invoice"]', true],
    ['a list without it', '["quotation"]', false],
  ])('the shop\'s suggested-terms list: %s', (_what, kept, on) => {
    if (kept !== null) localStorage.setItem(`${SUGGESTED_TERMS_PREFIX}b1`, kept);
    expect(defaultTerms('invoice', src) !== '').toBe(on);
  });
});

describe('export and transport', () => {
  it('every country but India, by name', () => {
    const list = exportCountries();
    expect(list).toHaveLength(248);
    expect(list.some((c) => c.code === 'IN')).toBe(false);
    expect(list.map((c) => c.name)).toEqual([...list.map((c) => c.name)].sort((a, b) => a.localeCompare(b, 'en')));
    expect(list.find((c) => c.code === 'AE')?.name).toBe('United Arab Emirates');
  });

  it('the e-way bill number is bad when typed and not exactly 12 digits', () => {
    expect(ewayBad({ ...blankHeader(), ewayBillNumber: '12345678901' })).toBe(true);
    expect(ewayBad({ ...blankHeader(), ewayBillNumber: '123456789012' })).toBe(false);
    expect(ewayBad(blankHeader())).toBe(false);
    expect(transportFieldOf('ewayBillNumber', '1234-5678-9012-99')).toBe('123456789012');
    expect(transportFieldOf('vehicleNumber', 'gj01ab1234567890123456')).toBe('GJ01AB12345678901234');
  });

  it('the transport chip names the vehicle, transporter, e-way bill and PO', () => {
    expect(transportParts({ ...blankHeader(), vehicleNumber: 'GJ01', poNumber: 'P9', ewayBillNumber: '123456789012' }))
      .toEqual([['{0}', 'GJ01'], ['e-way {0}', '123456789012'], ['PO {0}', 'P9']]);
  });
});
