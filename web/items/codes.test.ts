import { describe, expect, it } from 'vitest';
import { addOneToQty, chassisProblem, cleanChassisNo, cleanScaleLayout, cleanScannedText, ean13CheckDigit, findImei, freeBarcode, gramsToQty, gs1Date, isEan13, matchCodeOrName, matchProductCode, matchScaleCode, parseGs1Code, parseScaleCode, readScaleLayout, repeatGuard, splitCodes, wholeQty, DEFAULT_SCALE_LAYOUT, carryCodeIndex, prepareCodeIndex } from './codes';
import { normaliseBarcode } from '../cloud/keys/codeKeys';
import type { Product } from './product';

const p = (id: string, over: Partial<Product> = {}): Product => ({ id, name: `Item ${id}`, ...over });

describe('matchProductCode', () => {
  const rows = [
    p('sku-abc', { sku: 'abc' }),
    p('bar-abc', { barcode: ' ABC ' }),
    p('short', { barcode: '890123456789' }),
    p('gtin', { barcode: '8901234567890' }),
    p('part', { autoPart: { partNo: '00-12-345', otherNos: ['XY 99'] } }),
    p('tiny', { autoPart: { partNo: '012' }, sku: 'T1' }),
    p('first', { barcode: '5555' }),
    p('second', { barcode: '5555' }),
  ];

  it.each([
    ['abc', 'bar-abc', 'barcode before SKU'],
    ['  abc  ', 'bar-abc', 'trimmed and upper-cased'],
    ['0890123456789', 'short', 'leading zeros of a barcode number'],
    ['(01)08901234567890(17)270200(10)b12', 'gtin', 'the GTIN of a GS1 code'],
    ['12345', 'part', 'auto-part number, normalised'],
    ['xy-99', 'part', 'another part number'],
    ['12', null, 'a part key under 3 characters'],
    ['5555', 'first', 'the first row wins'],
    ['', null, 'empty'],
    ['0890123', null, 'a 7-digit code never uses the barcode number'],
    ['nothing', null, 'no match'],
  ] as [string, string | null, string][])('%s → %s (%s)', (code, want) => {
    expect(matchProductCode(rows, code)?.id ?? null).toBe(want);
  });

  it('an index built in slices answers every code as one built at once', async () => {
    const many = [...rows, ...Array.from({ length: 1400 }, (_, i) => p(`n${i}`, { barcode: String(8900000000000 + (i % 1300)), sku: `S${i}` }))];
    let pauses = 0;
    await prepareCodeIndex(many, { due: () => true, pause: async () => { pauses += 1; } });
    expect(pauses).toBeGreaterThan(1);
    const fresh = [...many];
    for (const code of ['abc', '5555', '12345', '8900000000005', 'S1350', '0008900000001299', 'nothing']) {
      expect(matchProductCode(many, code)?.id ?? null).toBe(matchProductCode(fresh, code)?.id ?? null);
    }
  });

  it('matches a 7-digit code only exactly', () => {
    expect(matchProductCode([p('x', { barcode: '0890123' })], '890123')).toBeNull();
    expect(matchProductCode([p('x', { barcode: '0890123' })], '0890123')?.id).toBe('x');
  });

  it('finds by name only when one item is meant', () => {
    const named = [p('1', { name: 'Sugar 1kg' }), p('2', { name: 'Sugar 5kg' }), p('3', { name: 'Salt', sku: 'S-1' })];
    expect(matchCodeOrName(named, 's-1')?.id).toBe('3');
    expect(matchCodeOrName(named, ' salt ')?.id).toBe('3');
    expect(matchCodeOrName(named, 'sugar')).toBeNull();
    expect(matchCodeOrName(named, '5KG')?.id).toBe('2');
    expect(matchCodeOrName(named, '  ')).toBeNull();
  });
});

describe('GS1 element strings', () => {
  it.each([
    ['(01)08901234567890(17)270200(10)b12', { gtin: '08901234567890', expiry: '2027-02-28', batch: 'B12', mfg: null, serial: null }],
    ['(01)08901234567890', null],
    ['0108901234567890172702001' + '0B12', { gtin: '08901234567890', expiry: '2027-02-28', batch: 'B12' }],
    ['0108901234567890' + '10LOT7\u001d' + '21 SN-1 ' + '\u001d11260115', { batch: 'LOT7', serial: 'SN-1', mfg: '2026-01-15' }],
    [']d20108901234567890' + '17270231' + '10A', { expiry: null, batch: 'A' }],
    ['(02)08901234567890(21)X1', { gtin: '08901234567890', serial: 'X1' }],
    ['0108901234567890' + '99ABC', null],
    ['0108901234567890' + '10' + 'A'.repeat(21), null],
    ['0108901234567890' + '1727', null],
    ['(01)0890123456789(10)A', null],
    ['(01)08901234567890junk(10)A', null],
    ['x(01)08901234567890(10)A', null],
    ['(01)08901234567890(10)A\u001dB', { batch: 'AB' }],
    ['short', null],
  ])('%j', (text, want) => {
    const got = parseGs1Code(text);
    if (want === null) expect(got).toBeNull();
    else expect(got).toMatchObject(want);
  });

  it.each([
    ['270200', '2027-02-28'], ['240200', '2024-02-29'], ['270231', null], ['271301', null], ['270001', null],
    ['271231', '2027-12-31'], ['27123', null],
  ])('gs1Date(%s) = %s', (d, want) => {
    expect(gs1Date(d)).toBe(want);
  });

  it('rejects a bracketed AI with a non-numeric value only where the GTIN needs digits', () => {
    expect(parseGs1Code('(01)0890123456789A(10)B')).toBeNull();
  });
});

describe('EAN-13 and barcode numbers', () => {
  it('checks the digit', () => {
    expect(ean13CheckDigit('890123456789')).toBe(0);
    expect(isEan13('8901234567890')).toBe(true);
    expect(isEan13('8901234567891')).toBe(false);
    expect(isEan13('890123456789')).toBe(false);
    expect(normaliseBarcode('00012345678905')).toBe('12345678905');
    expect(normaliseBarcode('1234567')).toBeNull();
    expect(normaliseBarcode('123456789012345')).toBeNull();
    expect(normaliseBarcode('12345678a')).toBeNull();
  });

  it('makes free in-store barcodes', () => {
    const seq = [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.0, 0.1];
    let i = 0;
    const code = freeBarcode(new Set(), () => seq[i++ % seq.length]);
    expect(code).toMatch(/^2\d{12}$/);
    expect(isEan13(code)).toBe(true);
    const always = freeBarcode([], () => 0);
    expect(() => freeBarcode([always], () => 0)).toThrow('Could not find a free barcode');
  });
});

describe('scale stickers', () => {
  const rows = [
    p('kg', { barcode: '12345', unit: 'KG' }),
    p('gm', { sku: '12346', unit: 'gm' }),
    p('pcs', { barcode: '12347', unit: 'PCS' }),
    p('zero', { barcode: '345', unit: 'KGS' }),
    p('exact', { barcode: '2012347000005', unit: 'PCS' }),
  ];
  const sticker = (item: string, value: string, prefix = '20') => {
    const body = prefix + item + value;
    return body + String(ean13CheckDigit(body));
  };

  it('reads weight and price stickers with the layouts', () => {
    expect(parseScaleCode('2012345012509')).toEqual({ itemCode: '12345', kind: 'weight', grams: 1250 });
    expect(parseScaleCode('2012345012508')).toBeNull();
    expect(parseScaleCode(sticker('1234', '001250'), { prefix: null, itemLen: 4, kind: 'price' })).toEqual({ itemCode: '1234', kind: 'price', pricePaise: 1250 });
    expect(parseScaleCode(sticker('123456', '0125'), { prefix: null, itemLen: 6, kind: 'weight' })).toEqual({ itemCode: '123456', kind: 'weight', grams: 125 });
    expect(parseScaleCode(sticker('12345', '01250', '22'), { prefix: 21, itemLen: 5, kind: 'weight' })).toBeNull();
    expect(parseScaleCode(sticker('12345', '01250', '21'), { prefix: 21, itemLen: 5, kind: 'weight' })).not.toBeNull();
    expect(parseScaleCode(sticker('12345', '01250', '30'))).toBeNull();
    expect(parseScaleCode(sticker('12345', '00000'))).toBeNull();
  });

  it('finds the item and turns grams into its unit', () => {
    const layout = DEFAULT_SCALE_LAYOUT;
    expect(matchScaleCode(rows, '2012345012509', layout)).toEqual({ item: rows[0], qty: '1.25' });
    expect(matchScaleCode(rows, sticker('12346', '01250'), layout)).toEqual({ item: rows[1], qty: '1250' });
    expect(matchScaleCode(rows, sticker('12347', '01250'), layout)).toBeNull();
    expect(matchScaleCode(rows, sticker('00345', '02000'), layout)).toEqual({ item: rows[3], qty: '2' });
    expect(matchScaleCode(rows, sticker('12345', '01250'), { ...layout, kind: 'price' })).toEqual({ item: rows[0], pricePaise: 1250 });
    expect(matchScaleCode(rows, '2012347000005', layout)).toEqual({ item: rows[4] });
  });

  it.each([
    [1250, 'KG', '1.25'], [2000, ' kg ', '2'], [5, 'KG', '0.005'], [1250, 'G', '1250'], [1250, 'PCS', null], [0, 'KG', null], [1.5, 'GM', null],
  ])('gramsToQty(%s, %j) = %j', (g, unit, want) => {
    expect(gramsToQty(g, unit)).toBe(want);
  });

  it('cleans the kept layout', () => {
    expect(cleanScaleLayout({ prefix: 31, itemLen: 7, kind: 'x' })).toEqual({ prefix: null, itemLen: 5, kind: 'weight' });
    expect(cleanScaleLayout({ prefix: 21, itemLen: 4, kind: 'price' })).toEqual({ prefix: 21, itemLen: 4, kind: 'price' });
    expect(cleanScaleLayout({ prefix: 21.5, itemLen: 6 })).toEqual({ prefix: null, itemLen: 6, kind: 'weight' });
    expect(readScaleLayout()).toEqual(DEFAULT_SCALE_LAYOUT);
    localStorage.setItem('vq.scaleSticker', '{bad');
    expect(readScaleLayout()).toEqual(DEFAULT_SCALE_LAYOUT);
    localStorage.setItem('vq.scaleSticker', JSON.stringify({ prefix: 27, itemLen: 6, kind: 'price' }));
    expect(readScaleLayout()).toEqual({ prefix: 27, itemLen: 6, kind: 'price' });
  });
});

describe('quantities and scanned text', () => {
  it.each([['2.5', '3.5'], ['1', '2'], ['0.250', '1.25'], ['0.999', '1.999'], ['', '1'], ['abc', '1'], ['1.2345', '1'], ['999999999999.999', '1000000000000.999']])(
    'addOneToQty(%j) = %s', (q, want) => {
      expect(addOneToQty(q)).toBe(want);
    });

  it.each([['5.000', 5], [' 7 ', 7], ['5.0', 5], ['5.5', null], ['5.', null], ['x', null], ['5.0000', null]])('wholeQty(%j) = %j', (q, want) => {
    expect(wholeQty(q)).toBe(want);
  });

  it('splits codes', () => {
    expect(splitCodes(' a1, b2;a1\n c3 ;; ')).toEqual(['A1', 'B2', 'C3']);
    expect(splitCodes('')).toEqual([]);
  });

  it('cleans scanned text', () => {
    expect(cleanScannedText('  ab\u0000\u0001cd\t\tef\u007f ')).toBe('ab cd ef');
    expect(cleanScannedText('abcdef', { upper: true, max: 4 })).toBe('ABCD');
  });

  it.each([
    ['VIN: IMA1ABC12DEF345678', 'MA1ABC12DEF345678'],
    ['vin IMA1ABC12DEF34567O', 'IMA1ABC12DEF34567O'],
    ['Chassis No. MA1-ABC*12 DEF345678', 'MA1ABC12DEF345678'],
    ['CHASSIS#ma1abc12def345678', 'MA1ABC12DEF345678'],
    ['x'.repeat(30), 'X'.repeat(25)],
    ['VINMA1ABC12DEF3456', 'VINMA1ABC12DEF3456'],
  ])('cleanChassisNo(%j) = %s', (t, want) => {
    expect(cleanChassisNo(t)).toBe(want);
  });

  it('names chassis problems', () => {
    expect(chassisProblem('MA1ABC12DEF345678')).toBeNull();
    expect(chassisProblem('MA1ABC12DEF34567O')).toBe('LETTERS');
    expect(chassisProblem('MA1ABC')).toBe('LENGTH');
    expect(chassisProblem(' ')).toBeNull();
  });

  it('picks IMEI numbers out of scanned text', () => {
    expect(findImei('IMEI1: 490154203237518 IMEI2: 356938035643809', [])).toEqual({ imei: '490154203237518' });
    expect(findImei('490154203237518/356938035643809', ['490154203237518'])).toEqual({ imei: '356938035643809' });
    expect(findImei('490154203237518', new Set(['490154203237518']))).toEqual({ miss: 'taken' });
    expect(findImei('4901542032375189', [])).toEqual({ miss: 'notImei' });
    expect(findImei('490154203237519', [])).toEqual({ miss: 'notImei' });
    expect(findImei('', [])).toEqual({ miss: 'notImei' });
  });

  it('takes a code held in view once, and again after it was gone 1.5 s', () => {
    const g = repeatGuard();
    expect(g.accept('A', 0)).toBe(true);
    expect(g.accept('A', 1000)).toBe(false);
    expect(g.accept('A', 2000)).toBe(false);
    expect(g.accept('A', 4000)).toBe(true);
    expect(g.accept('B', 4100)).toBe(true);
    expect(g.accept('A', 4200)).toBe(true);
  });
});

describe('upper-case scan fields', () => {
  it('upper-cases only the listed keys of text type', async () => {
    const { isUpperScanField } = await import('./codes');
    expect(isUpperScanField('chassisNo')).toBe(true);
    expect(isUpperScanField('oldImei', 'text')).toBe(true);
    expect(isUpperScanField('vKeyNo', 'number')).toBe(false);
    expect(isUpperScanField('notes')).toBe(false);
  });
});

describe('an index carried over a change of a few rows', () => {
  const row = (id: string, barcode: string | null, sku: string | null = null, extra: Partial<Product> = {}) =>
    ({ id, name: id, barcode, sku, ...extra } as Product);

  it('answers every code as an index built afresh would, duplicates and removed codes included', () => {
    const before = [row('a', '8901', 'A1'), row('b', '8902'), row('c', '8903', 'DUP'), row('d', '8904', 'DUP'), row('e', '00008905'), row('f', '8906')];
    matchProductCode(before, 'warm');
    const cases: Array<[string, Product[], Product[], (list: Product[]) => Product[]]> = [
      // b's price changes (same codes): a new row object in its place
      ['same codes', [before[1]], [row('b', '8902', null, { sellingPricePaise: 5 })], (l) => l],
      // c (the first DUP) leaves: d is found under DUP
      ['first of a shared code leaves', [before[2]], [], (l) => l],
      // a takes f's barcode and moves after it: f stays first
      ['a code taken by a later row', [before[0]], [row('a', '8906', 'A1')], (l) => [...l.filter((x) => x.id !== 'a'), l.find((x) => x.id === 'a')!]],
      // a new row with a new code, and e's barcode dropped
      ['added and dropped', [before[4]], [row('g', '8907'), row('e', null, 'E1')], (l) => l],
    ];
    for (const [what, removed, added, arrange] of cases) {
      const gone = new Set(removed);
      const kept = before.flatMap((r) => (gone.has(r) ? added.filter((x) => x.id === r.id) : [r]));
      const next = arrange([...kept, ...added.filter((x) => !kept.includes(x))]);
      expect(carryCodeIndex(before, next, removed, added), what).toBe(true);
      const fresh = [...next];
      for (const code of ['8901', '8902', '8903', '8904', '8905', '00008905', '8906', '8907', 'A1', 'DUP', 'E1', 'NONE']) {
        expect([what, code, matchProductCode(next, code)?.id ?? null]).toEqual([what, code, matchProductCode(fresh, code)?.id ?? null]);
      }
    }
  });

  it('carries a carried index again', () => {
    const before = [row('c', '8903', 'DUP'), row('d', '8904', 'DUP'), row('e', '8905')];
    matchProductCode(before, 'warm');
    const one = [before[1], before[2]];
    expect(carryCodeIndex(before, one, [before[0]], [])).toBe(true);
    const e2 = row('e', '8905', 'DUP');
    const two = [e2];
    expect(carryCodeIndex(one, two, [before[1], before[2]], [e2])).toBe(true);
    expect([matchProductCode(one, 'DUP')?.id, matchProductCode(two, 'DUP')?.id, matchProductCode(two, '8904'), matchProductCode(two, '8903')]).toEqual(['d', 'e', null, null]);
  });

  it('carries nothing without an index of the list before', () => {
    const before = [row('a', '8901')];
    expect(carryCodeIndex(before, [row('a', '8902')], before, [])).toBe(false);
  });
});
