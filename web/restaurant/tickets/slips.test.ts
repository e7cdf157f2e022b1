import { describe, expect, it } from 'vitest';
import { escPosLines } from '../../print';
import { kotBytes, preBillBytes, slipTime, type KotSlip, type PreBill } from './slips';

// 13:07 India time on 3 March 2026 is 07:37 UTC.
const AT = Date.UTC(2026, 2, 3, 7, 37);

const kot = (over: Partial<KotSlip> = {}): KotSlip => ({
  kotNumber: 12, stationName: null, where: 'Table 5', at: AT, flag: null,
  items: [{ name: 'Paneer tikka', qty: '2', note: null }], cancelled: false, ...over,
});

// The slip's lines without the blank feed before the cut.
const slipLines = (bytes: number[]) => {
  const lines = escPosLines(bytes).flat();
  while (lines.length > 0 && lines[lines.length - 1].text === '') lines.pop();
  return lines;
};
const texts = (bytes: number[]) => slipLines(bytes).map((l) => l.text);
const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0));

describe('a kitchen order ticket', () => {
  it('KOT 12 for Table 5 at 13:07 on 3 March: its first bytes and its where line in 48 columns', () => {
    const bytes = kotBytes(kot());
    expect(bytes.slice(0, 18)).toEqual([27, 64, 27, 97, 1, 27, 69, 1, 29, 33, 17, ...ascii('KOT 12'), 10]);
    const where = texts(bytes).find((t) => t.startsWith('Table 5'))!;
    expect(where).toHaveLength(48);
    expect(where).toBe(`Table 5${' '.repeat(48 - 7 - 11)}3 Mar 13:07`);
    expect(bytes.slice(-7)).toEqual([10, 10, 10, 29, 86, 66, 0]);
  });

  it('prints the station in capitals, the guest flag and each dish in tall bold print, notes under them', () => {
    const lines = slipLines(kotBytes(kot({
      stationName: 'Tandoor', flag: 'JAIN, ALLERGY: peanuts',
      items: [{ name: 'Dal', qty: '1.5', note: 'Course 2 · less oil' }, { name: 'Roti', qty: '4', note: null }],
    })));
    const at = (t: string) => lines.find((l) => l.text === t);
    expect(at('TANDOOR')).toMatchObject({ bold: true, align: 1, h: 1 });
    expect(at('!! JAIN, ALLERGY: peanuts')).toMatchObject({ bold: true, h: 2, w: 1 });
    expect(at('1.5 x Dal')).toMatchObject({ bold: true, h: 2, w: 1 });
    expect(at('  >> Course 2 ? less oil')).toMatchObject({ bold: false, h: 1 });
    expect(lines[lines.length - 1].text).toBe(`2 items${' '.repeat(41)}`);
  });

  it.each([
    ['a rupee sign between two words', 'Thali ₹ special', '2 x Thali Rs. special'],
    ['a Hindi name, one "?" for each character', 'पनीर', '2 x ????'],
  ])('%s', (_what, name, want) => {
    expect(texts(kotBytes(kot({ items: [{ name, qty: '2', note: null }] })))).toContain(want);
  });

  it('wraps a 70-character name over two lines and keeps only the first 48 characters of one 60-character word', () => {
    const long = `${'Butter chicken with extra gravy and'} ${'two garlic naan on the side plates'}`;
    expect(long).toHaveLength(70);
    const wrapped = texts(kotBytes(kot({ items: [{ name: long, qty: '1', note: null }] })));
    const at = wrapped.indexOf('1 x Butter chicken with extra gravy and two');
    expect(wrapped.slice(at, at + 2)).toEqual(['1 x Butter chicken with extra gravy and two', 'garlic naan on the side plates']);

    const word = 'A'.repeat(60);
    const cut = texts(kotBytes(kot({ items: [{ name: word, qty: '1', note: null }] })));
    expect(cut).toContain('A'.repeat(48));
    expect(cut.some((t) => t.includes('A'.repeat(49)))).toBe(false);
  });

  it('a cancel slip leaves out the guest flag and ends with 1 item and DO NOT MAKE', () => {
    const bytes = kotBytes(kot({ cancelled: true, kotNumber: 0, flag: 'JAIN', items: [{ name: 'Dal', qty: '1', note: 'Guest left' }] }));
    const lines = texts(bytes);
    expect(lines[0]).toBe('CANCEL KOT 0');
    expect(lines.some((t) => t.includes('JAIN'))).toBe(false);
    expect(lines).toContain('  >> Guest left');
    const last = lines[lines.length - 1];
    expect(last).toHaveLength(48);
    expect(last.startsWith('1 item ')).toBe(true);
    expect(last.endsWith(' DO NOT MAKE')).toBe(true);
  });

  it('writes the time in India time, a day of one digit without a zero', () => {
    expect(slipTime(Date.UTC(2026, 11, 31, 18, 45))).toBe('1 Jan 00:15');
    expect(slipTime(AT)).toBe('3 Mar 13:07');
  });
});

const bill = (over: Partial<PreBill> = {}): PreBill => ({
  shopName: 'Asha Dhaba', where: 'Table 5', at: AT,
  lines: [{ name: 'Paneer tikka', qty: '2', amountPaise: 12345650 }],
  subtotalPaise: 12345650, discountPaise: 0, serviceChargePaise: 0, taxPaise: 0, roundOffPaise: 0, totalPaise: 12345650,
  ...over,
});

describe('a pre-bill', () => {
  it('money in Indian grouping, the total in big print over 24 columns, the closing lines centred', () => {
    const lines = slipLines(preBillBytes(bill()));
    const text = lines.map((l) => l.text);
    expect(text.slice(0, 3)).toEqual(['Asha Dhaba', 'BILL', `Table 5${' '.repeat(30)}3 Mar 13:07`]);
    expect(text).toContain(`  2${' '.repeat(48 - 3 - 11)}1,23,456.50`);
    expect(lines.find((l) => l.text.startsWith('TOTAL'))).toMatchObject({ text: 'TOTAL     Rs.1,23,456.50', w: 2, h: 2, bold: true });
    expect(text.slice(-2)).toEqual(['Tax invoice follows on payment', 'Thank you']);
    expect(text.some((t) => t.startsWith('Discount') || t.startsWith('Service charge'))).toBe(false);
  });

  it('a round off of -40 paise prints -0.40; one of 0 prints no such line', () => {
    const round = (paise: number) => texts(preBillBytes(bill({ roundOffPaise: paise }))).filter((t) => t.startsWith('Round off'));
    expect(round(-40)).toEqual([`Round off${' '.repeat(48 - 9 - 5)}-0.40`]);
    expect(round(0)).toEqual([]);
  });

  it('without a shop name starts at BILL; a discount and service charge print when above 0', () => {
    const text = texts(preBillBytes(bill({ shopName: '', discountPaise: 5000, serviceChargePaise: 1000 })));
    expect(text[0]).toBe('BILL');
    expect(text).toContain(`Discount${' '.repeat(48 - 8 - 6)}-50.00`);
    expect(text).toContain(`Service charge${' '.repeat(48 - 14 - 5)}10.00`);
  });
});
