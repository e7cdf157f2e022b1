import { describe, expect, it } from 'vitest';
import { DRAWER_KICK, escPosQr, slipAscii, slipMoney, slipPair, slipWrap } from './escpos';
import { escPosHtml, escPosLines } from './escposPage';
import { documentBytes, receiptBytes, upiAmountPaise, type ThermalDocument } from './slip';

// ---- a hand-written fixture: the expected stream spelled out command by command ----------------

type Tok = string | { cmd: 'I' | 'C' | 'L' | 'B1' | 'B0' | 'D1' | 'D0' | 'CUT' | 'KICK' | 'LF' } | { qr: string; size: number };

function expected(tokens: Tok[]): number[] {
  const out: number[] = [];
  for (const t of tokens) {
    if (typeof t === 'string') {
      for (const ch of t) out.push(ch.charCodeAt(0));
      out.push(10);
    } else if ('qr' in t) {
      const data = [...t.qr].map((c) => c.charCodeAt(0));
      const len = data.length + 3;
      out.push(29, 40, 107, 4, 0, 49, 65, 50, 0);
      out.push(29, 40, 107, 3, 0, 49, 67, t.size);
      out.push(29, 40, 107, 3, 0, 49, 69, 49);
      out.push(29, 40, 107, len & 255, len >> 8, 49, 80, 48, ...data);
      out.push(29, 40, 107, 3, 0, 49, 81, 48);
    } else {
      const map: Record<string, number[]> = {
        I: [27, 64], C: [27, 97, 1], L: [27, 97, 0], B1: [27, 69, 1], B0: [27, 69, 0],
        D1: [29, 33, 17], D0: [29, 33, 0], CUT: [29, 86, 66, 0], KICK: [27, 112, 0, 25, 250], LF: [10],
      };
      out.push(...map[t.cmd]);
    }
  }
  return out;
}

const I = { cmd: 'I' } as const;
const C = { cmd: 'C' } as const;
const L = { cmd: 'L' } as const;
const B1 = { cmd: 'B1' } as const;
const B0 = { cmd: 'B0' } as const;
const D1 = { cmd: 'D1' } as const;
const D0 = { cmd: 'D0' } as const;
const CUT = { cmd: 'CUT' } as const;
const KICK = { cmd: 'KICK' } as const;
const LFEED = { cmd: 'LF' } as const;

const UPI = 'upi://pay?pa=anand@upi&am=1.00';

const smallBill: ThermalDocument = {
  sellerSnapshot: { tradeName: 'Anand Kirana Stores', gstin: '24ABCDE1234F1Z5' },
  buyerSnapshot: { displayName: 'Walk-in Customer' },
  documentType: 'TAX_INVOICE',
  documentNumber: 'INV-0042',
  documentDate: '2026-12-15',
  billedAt: '2026-12-15T09:35:00Z',
  lines: [
    {
      sourceName: 'Basmati Rice Premium Long Grain Extra Aged 5 kg Bag', quantity: '2', unit: 'BAG',
      gstRateBps: 500, hsnCode: '1006', unitPricePaise: 5_000_000, inclusivePricePaise: 5_250_000,
      taxPaise: 500_000, lineTotalPaise: 10_500_000,
    },
    {
      sourceName: 'Toor Dal ₹ offer', quantity: '1.5', unit: 'KG', gstRateBps: 0, hsnCode: '0713',
      unitPricePaise: 14_000, inclusivePricePaise: 14_000, taxPaise: 0, lineTotalPaise: 21_000, mrpPaise: 15_000,
    },
  ],
  taxableAmountPaise: 10_021_000,
  cgstPaise: 250_000,
  sgstPaise: 250_000,
  roundOffPaise: 0,
  totalPaise: 10_521_000,
  paidBy: [{ source: 'CASH', amountPaise: 10_521_000 }],
  paidInCash: true,
};

const slip = { upiUri: UPI, upiId: 'anand@upi' };

describe('slip bytes of a small bill', () => {
  it('80 mm, 48 columns, with the drawer pulse for a cash bill', () => {
    const got = documentBytes(smallBill, 80, { slip, drawerOnCash: true });
    const want = expected([
      I, KICK, C,
      B1, 'Anand Kirana Stores', B0,
      'GSTIN 24ABCDE1234F1Z5',
      B1, 'TAX INVOICE', B0,
      'INV-0042  2026-12-15 03:05 pm',
      L,
      '-'.repeat(48),
      'Basmati Rice Premium Long Grain Extra Aged 5 kg',
      'Bag',
      '2 BAG x 52,500.00 5% 1006            1,05,000.00',
      'Toor Dal Rs. offer',
      '1.5 KG x 140.00 0% 0713                   210.00',
      '  MRP 150.00',
      '-'.repeat(48),
      'Taxable                              1,00,210.00',
      'CGST                                    2,500.00',
      'SGST                                    2,500.00',
      B1, D1, 'TOTAL     Rs.1,05,210.00', D0, B0,
      'Paid by Cash                      Rs.1,05,210.00',
      '-'.repeat(48),
      C,
      B1, 'You saved Rs.15.00 on MRP', B0,
      B1, 'Scan to pay Rs.1.00', B0,
      { qr: UPI, size: 6 },
      'with any UPI app',
      'UPI anand@upi',
      'Thank you, visit again',
      LFEED, LFEED, LFEED, CUT,
    ]);
    expect(got).toEqual(want);
  });

  it('58 mm, 32 columns: names wrap sooner, pairs cut their left text, QR module 5, no pulse unless asked', () => {
    const got = documentBytes(smallBill, 58, { slip });
    const want = expected([
      I, C,
      B1, 'Anand Kirana Stores', B0,
      'GSTIN 24ABCDE1234F1Z5',
      B1, 'TAX INVOICE', B0,
      'INV-0042  2026-12-15 03:05 pm',
      L,
      '-'.repeat(32),
      'Basmati Rice Premium Long Grain',
      'Extra Aged 5 kg Bag',
      '2 BAG x 52,500.00 5% 1,05,000.00',
      'Toor Dal Rs. offer',
      '1.5 KG x 140.00 0% 0713   210.00',
      '  MRP 150.00',
      '-'.repeat(32),
      'Taxable              1,00,210.00',
      'CGST                    2,500.00',
      'SGST                    2,500.00',
      B1, D1, 'T Rs.1,05,210.00', D0, B0,
      'Paid by Cash      Rs.1,05,210.00',
      '-'.repeat(32),
      C,
      B1, 'You saved Rs.15.00 on MRP', B0,
      B1, 'Scan to pay Rs.1.00', B0,
      { qr: UPI, size: 5 },
      'with any UPI app',
      'UPI anand@upi',
      'Thank you, visit again',
      LFEED, LFEED, LFEED, CUT,
    ]);
    expect(got).toEqual(want);
  });

  it('the QR command carries the data length in pL and pH', () => {
    const long = 'x'.repeat(300);
    const q = escPosQr(long, 6);
    const store = q.slice(25, 33);
    expect(store).toEqual([29, 40, 107, 303 % 256, 1, 49, 80, 48]);
    expect(q.length).toBe(9 + 8 + 8 + 8 + 300 + 8);
  });
});

describe('slip text rules', () => {
  it.each([
    [12345678, '1,23,456.78'], [-5, '-0.05'], [0, '0.00'], [100, '1.00'], [99_999, '999.99'],
    [10_000_000_000, '10,00,00,000.00'], [-12_345_678_901, '-12,34,56,789.01'],
  ])('slipMoney(%s) = %s', (paise, text) => {
    expect(slipMoney(paise)).toBe(text);
  });

  it('folds the rupee sign and every non-ASCII letter', () => {
    expect(slipAscii('₹ 50')).toBe('Rs. 50');
    expect(slipAscii('चावल')).toBe('????');
    expect(slipAscii('a\tb')).toBe('a?b');
  });

  it('pairs and wrapping keep to the width, and say so when they cannot', () => {
    expect(slipPair('Taxable', '10.00', 20)).toBe('Taxable        10.00');
    expect(slipPair('A long left label', '123.00', 12)).toBe('A lon 123.00');
    expect(slipPair('TOTAL', 'Rs.1,00,00,000.00', 16)).toBe('TRs.1,00,00,000.00');
    expect(slipWrap('  one   two three  ', 7)).toEqual(['one two', 'three']);
    expect(slipWrap('abcdefghij xy', 4)).toEqual(['abcd', 'xy']);
    expect(slipWrap('   ', 10)).toEqual([]);
  });

  it('reads the UPI amount only when written with two decimals', () => {
    expect(upiAmountPaise('upi://pay?pa=a@b&am=1180.00&cu=INR')).toBe(118_000);
    expect(upiAmountPaise('upi://pay?pa=a@b&am=1180')).toBeNull();
    expect(upiAmountPaise('upi://pay?pa=a@b')).toBeNull();
  });
});

function slipText(doc: ThermalDocument, mm = 80, extra: Parameters<typeof receiptBytes>[2] = {}): string[] {
  return escPosLines(receiptBytes(doc, mm, extra)).flat().map((l) => l.text);
}

describe('slip blocks', () => {
  const base: ThermalDocument = {
    sellerSnapshot: { legalName: 'Shree Traders' },
    documentNumber: 'B-1',
    documentDate: '2026-12-15',
    billedAt: '2026-12-14T10:00:00Z',
    lines: [{ sourceName: 'Soap', quantity: '1', gstRateBps: 1800, unitPricePaise: 1000, lineTotalPaise: 1000 }],
    taxableAmountPaise: 1000,
    totalPaise: 1000,
  };

  it('a bill of supply: number label, no rates, no tax heads', () => {
    const t = slipText({ ...base, documentType: 'BILL_OF_SUPPLY' });
    expect(t).toContain('BILL OF SUPPLY');
    expect(t).toContain('Bill no. B-1  2026-12-15');
    expect(t.some((l) => l.includes('18%'))).toBe(false);
    expect(t.some((l) => l.startsWith('Taxable') || l.startsWith('CGST'))).toBe(false);
  });

  it('the time shows only when billed on the same India day', () => {
    expect(slipText(base)).toContain('B-1  2026-12-15');
    // 20:00 UTC on the 14th is 01:30 on the 15th in India.
    expect(slipText({ ...base, billedAt: '2026-12-14T20:00:00Z' })).toContain('B-1  2026-12-15 01:30 am');
    expect(slipText({ ...base, billedAt: '2026-12-15T06:30:00Z' })).toContain('B-1  2026-12-15 12:00 pm');
  });

  it('walk-in buyers get no "To:" line unless they carry a GSTIN; a cancelled bill says so', () => {
    expect(slipText({ ...base, buyerSnapshot: { displayName: ' walkin ' } }).some((l) => l.startsWith('To:'))).toBe(false);
    expect(slipText({ ...base, buyerSnapshot: { displayName: 'Walk-in Customer', gstin: '24AAAAA0000A1Z5' } }))
      .toContain('To: Walk-in Customer');
    expect(slipText({ ...base, buyerSnapshot: { tradeName: 'Mehta & Sons' }, status: 'CANCELLED' }))
      .toEqual(expect.arrayContaining(['To: Mehta & Sons', '*** CANCELLED ***']));
  });

  it('liquor comes last under its note, without GST, and out of the taxable value', () => {
    const doc: ThermalDocument = {
      ...base,
      lines: [
        { sourceName: 'Whisky', quantity: '1', isLiquor: true, unitPricePaise: 50_000, lineTotalPaise: 50_000 },
        { sourceName: 'Soda', quantity: '2', gstRateBps: 1800, unitPricePaise: 2000, lineTotalPaise: 4000 },
      ],
      taxableAmountPaise: 53_390,
    };
    const t = slipText(doc);
    const soda = t.indexOf('Soda');
    const note = t.indexOf('Liquor - No GST. State VAT/excise applies.');
    expect(soda).toBeGreaterThan(0);
    expect(note).toBeGreaterThan(soda);
    expect(t[note + 1]).toBe('Whisky');
    expect(t[note + 2].startsWith('1 x 500.00 No GST')).toBe(true);
    expect(t).toContain(slipPair('Taxable', '33.90', 48));
    expect(t).toContain(slipPair('Liquor (no GST)', '500.00', 48));
  });

  it.each([
    [500, 200, ['Item discount', '-3.00'], ['Bill discount', '-2.00']],
    [500, 0, ['Discount', '-5.00'], null],
    [200, 200, ['Bill discount', '-2.00'], null],
  ])('discounts %s / %s', (d, b, first, second) => {
    const t = slipText({ ...base, discountPaise: d, billDiscountPaise: b });
    expect(t).toContain(slipPair(first[0], first[1], 48));
    if (second) expect(t).toContain(slipPair(second[0], second[1], 48));
    if (d === b) expect(t.some((l) => l.startsWith('Item discount'))).toBe(false);
  });

  it('three copies: three labelled slips, each cut; only the first pulses the drawer', () => {
    const copies = ['Original for recipient', 'Duplicate for transporter', 'Triplicate for supplier'];
    const bytes = documentBytes({ ...base, paidInCash: true }, 80, { copies, drawerOnCash: true });
    const kicks = [];
    for (let i = 0; i + 5 <= bytes.length; i += 1) {
      if (DRAWER_KICK.every((b, k) => bytes[i + k] === b)) kicks.push(i);
    }
    expect(kicks).toEqual([2]);
    const pages = escPosLines(bytes);
    expect(pages.map((p) => p[0].text)).toEqual(copies.map((c) => c.toUpperCase()));
    expect(pages.every((p) => p[0].bold && p[0].align === 1)).toBe(true);
    // No pulse when the bill was not paid in cash.
    const card = documentBytes({ ...base, paidInCash: false }, 80, { copies, drawerOnCash: true });
    expect(card.slice(0, 7)).toEqual([27, 64, 27, 97, 1, 27, 69]);
  });

  it('a UPI address without an amount prints "Scan to pay"; the review code and link follow', () => {
    const t = slipText(base, 58, { slip: { upiUri: 'upi://pay?pa=a@b', payLink: 'https://p.example/x', reviewUrl: 'https://r.example/y' } });
    expect(t).toEqual(expect.arrayContaining(['Scan to pay', 'with any UPI app', 'Or pay online:', 'https://p.example/x',
      'Happy with us? Scan to review us', 'on Google']));
  });
});

describe('bytes back to a page', () => {
  it('one page per copy, no QR text, and the TOTAL line at double size', () => {
    const bytes = documentBytes(smallBill, 80, { slip, copies: ['Original for recipient', 'Duplicate for transporter'] });
    const pages = escPosLines(bytes);
    expect(pages).toHaveLength(2);
    const total = pages[0].find((l) => l.text.startsWith('TOTAL'));
    expect(total).toMatchObject({ w: 2, h: 2, bold: true, align: 0 });
    expect(pages[0].some((l) => l.text.includes('upi://'))).toBe(false);
    expect(pages[0].find((l) => l.text === 'Thank you, visit again')?.align).toBe(1);
  });

  it('reads ESC !, ESC d, raster pictures and right alignment', () => {
    const raster = [29, 118, 48, 0, 2, 0, 1, 0, 65, 66];
    const bytes = [27, 33, 8 | 16 | 32, 65, 10, 27, 100, 2, 27, 97, 50, 66, 10, ...raster, 67];
    const [page] = escPosLines(bytes);
    expect(page).toEqual([
      { text: 'A', align: 0, bold: true, w: 2, h: 2 },
      { text: '', align: 0, bold: true, w: 2, h: 2 },
      { text: '', align: 0, bold: true, w: 2, h: 2 },
      { text: 'B', align: 2, bold: true, w: 2, h: 2 },
      { text: 'C', align: 2, bold: true, w: 2, h: 2 },
    ]);
    expect(escPosLines([10, 10, 29, 86, 66, 0])).toEqual([]);
  });

  it('renders a roll page: widths, escaping, page breaks and scaled lines', () => {
    const bytes = [...receiptBytes({ ...smallBill, buyerSnapshot: { tradeName: 'A<b>&"c\'' } }, 58), ...receiptBytes(smallBill, 58)];
    const html = escPosHtml(bytes, 58);
    expect(html).toContain('font-size:2.500mm');
    expect(html).toContain('width:48mm;padding:2mm 5mm');
    expect(html).toContain('To: A&lt;b&gt;&amp;&quot;c&#39;');
    expect(html.match(/page-break-after:always/g)).toHaveLength(1);
    expect(html).toContain('transform:scale(2,2);transform-origin:left top');
    expect(html).toContain('height:2.4em');
    expect(escPosHtml(bytes, 80)).toContain('width:72mm;padding:2mm 4mm');
  });
});
