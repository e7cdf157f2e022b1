import { describe, expect, it } from 'vitest';
import { labelBytes, labelCopies, labelLanguage, labelSize, labelText, type PrintLabel } from './labelBytes';

const text = (bytes: number[]) => String.fromCharCode(...bytes);
const tea: PrintLabel = { name: 'Assam tea 250 g', code: '8901234567890', price: '₹140.00', copies: 3 };
const MM_50x30 = { width: 50, height: 30 };

describe('label bytes', () => {
  it('writes a TSPL label of the default size exactly, every line ending in CR LF', () => {
    expect(text(labelBytes('TSPL', MM_50x30, [{ ...tea, extra: 'Shelf 4' }]))).toBe([
      'SIZE 50 mm,30 mm', 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS',
      'TEXT 8,8,"3",0,1,1,"Assam tea 250 g"',
      'BARCODE 8,44,"128",130,1,0,2,2,"8901234567890"',
      'TEXT 8,184,"3",0,1,1,"Rs 140.00"',
      'TEXT 8,212,"2",0,1,1,"Shelf 4"',
      'PRINT 3,1', ''].join('\r\n'));
  });

  it('writes a ZPL label of the default size exactly, every line ending in LF', () => {
    expect(text(labelBytes('ZPL', MM_50x30, [{ ...tea, extra: 'Shelf 4' }]))).toBe([
      '^XA', '^PW400', '^LL240',
      '^FO8,8^A0N,26,26^FDAssam tea 250 g^FS',
      '^FO8,44^BCN,120,Y,N,N^FD8901234567890^FS',
      '^FO8,184^A0N,30,30^FDRs 140.00^FS',
      '^FO8,214^A0N,20,20^FDShelf 4^FS',
      '^PQ3', '^XZ', ''].join('\n'));
  });

  it('leaves out the lines of a missing code, price and extra, one block per label in order', () => {
    const two = text(labelBytes('TSPL', MM_50x30, [{ name: 'Loose dal', code: '', copies: 1 }, { name: 'Rice', code: 'R 1', copies: 2 }]));
    expect(two).toBe(['SIZE 50 mm,30 mm', 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS', 'TEXT 8,8,"3",0,1,1,"Loose dal"', 'PRINT 1,1',
      'SIZE 50 mm,30 mm', 'GAP 2 mm,0 mm', 'DIRECTION 1', 'CLS', 'TEXT 8,8,"3",0,1,1,"Rice"',
      'BARCODE 8,44,"128",130,1,0,2,2,"R1"', 'PRINT 2,1', ''].join('\r\n'));
  });

  it('places the barcode and lower lines by the label height, never under 24 dots high', () => {
    const cases: Array<[number, number, string, string]> = [
      [100, 50, 'BARCODE 8,44,"128",290,', '^BCN,280,'],
      [38, 25, 'BARCODE 8,44,"128",90,', '^BCN,80,'],
      [50, 25, 'TEXT 8,144,"3"', '^FO8,144^A0N,30,30'],
    ];
    for (const [width, height, tspl, zpl] of cases) {
      expect(text(labelBytes('TSPL', { width, height }, [tea]))).toContain(tspl);
      expect(text(labelBytes('ZPL', { width, height }, [tea]))).toContain(zpl);
    }
    expect(text(labelBytes('TSPL', { width: 20, height: 10 }, [tea]))).toContain('"128",24,');
  });

  it('is 7-bit whatever the name holds', () => {
    const bytes = labelBytes('ZPL', MM_50x30, [{ name: 'चाय ₹ “best”', code: 'é1', price: '₹ 5', copies: 1 }]);
    expect(bytes.every((b) => b >= 0 && b < 128)).toBe(true);
  });
});

describe('label text cleaning', () => {
  it.each([
    ['the rupee sign becomes Rs', '₹140', 40, 'Rs 140'],
    ['each Devanagari letter is one ?', 'Tea चाय', 40, 'Tea ???'],
    ['control characters are ?', 'a\tb\nc', 40, 'a?b?c'],
    ['quote, caret, tilde and backslash end no field', 'A"B^C~D\\E', 40, 'A B C D E'],
    ['white space collapses and is trimmed', '  big   bag  ', 40, 'big bag'],
    ['cut to the limit after cleaning', 'Basmati rice premium 5 kg bag', 24, 'Basmati rice premium 5 k'],
    ['a character beyond the basic plane is one ?', 'x😀y', 40, 'x?y'],
  ])('%s', (_why, input, max, want) => {
    expect(labelText(input, max)).toBe(want);
  });

  it('takes the spaces out of a code, after cutting it to 40', () => {
    const bytes = text(labelBytes('ZPL', MM_50x30, [{ name: 'x', code: ` ${'AB '.repeat(20)}`, copies: 1 }]));
    const code = /\^FD([^^]*)\^FS/g;
    const fields = [...bytes.matchAll(code)].map((m) => m[1]);
    expect(fields[1]).toBe('AB'.repeat(13) + 'A');
  });
});

describe('copies, language and size', () => {
  it.each([[3, 3], [750, 500], [0, 1], [-4, 1], [2.9, 2], [Number.NaN, 1], ['7', 1], [undefined, 1]])('copies %s print as %s', (given, want) => {
    expect(labelCopies(given)).toBe(want);
  });

  it('reads the stored language and size, falling back to TSPL and 50 x 30', () => {
    expect([labelLanguage('ZPL'), labelLanguage('zpl'), labelLanguage(null), labelLanguage('EPL')]).toEqual(['ZPL', 'TSPL', 'TSPL', 'TSPL']);
    expect(labelSize('100x50')).toEqual({ width: 100, height: 50 });
    expect(labelSize('38x25')).toEqual({ width: 38, height: 25 });
    for (const bad of ['60x40', '50X30', '', null, '50x30mm']) expect(labelSize(bad)).toEqual({ width: 50, height: 30 });
  });
});
