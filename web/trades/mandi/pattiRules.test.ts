import { describe, expect, it } from 'vitest';
import { advanceOf, parseDeductions, pattiFileName, pattiPill, pattiShareText, type DeductionRow } from './pattiRules';

const row = (more: Partial<DeductionRow>): DeductionRow => ({ id: 'r', key: null, head: 'Unloading', rate: '', amount: '', ...more });

describe('patti choices', () => {
  it.each([
    [[row({ rate: '20' })], [{ head: 'Unloading', bps: 2000 }]],
    [[row({ rate: '20.01' })], null], [[row({ rate: '0' })], null],
    [[row({ rate: '2', amount: '100' })], null], [[row({ head: ' ', amount: '100' })], null],
    [[row({ key: 'DALALI', head: 'Dalali (brokerage)', amount: '1,25,000' })], [{ head: 'Dalali (brokerage)', key: 'DALALI', paise: 12_500_000 }]],
    [[row({ amount: '12,50,00' })], null], [[row({ amount: '0' })], null], [[row({})], []],
  ] as const)('%j gives %j', (rows, want) => expect(parseDeductions(rows as unknown as DeductionRow[])).toEqual(want));
  it('the advance reads with grouping; empty is nothing to recover', () => {
    expect([advanceOf(''), advanceOf('1,500.50'), advanceOf('x'), advanceOf('-5')]).toEqual([0, 150050, null, null]);
  });
  it.each([['P/12 A', 'P-12-A.pdf'], ['../../etc/passwd', '------etc-passwd.pdf'], ['P-7', 'P-7.pdf'], ['', 'patti.pdf']])('%j saves as %j', (n, want) =>
    expect(pattiFileName(n)).toBe(want));
  it('pill and share text', () => {
    expect([{ duePaise: 0 }, { paidPaise: 100, duePaise: 50 }, { duePaise: 50 }, { status: 'CANCELLED', duePaise: 50 }].map((p) => pattiPill(p).label))
      .toEqual(['Paid', 'Part paid', 'To pay', 'Cancelled']);
    const money = (p: number) => `₹${p / 100}`;
    expect(pattiShareText({ number: 'P/1', farmerName: 'Ramesh', netPaise: 50000, duePaise: 20000 }, 'en', money)).toBe('Patti P/1 for Ramesh: ₹500 Still to pay: ₹200.');
    expect(pattiShareText({ number: 'P/1', farmerName: 'Ramesh', netPaise: 50000, duePaise: 0 }, 'en', money)).toBe('Patti P/1 for Ramesh: ₹500 Paid in full.');
    expect(pattiShareText({ number: 'P/1', farmerName: 'Ramesh', netPaise: 50000, duePaise: 9, status: 'CANCELLED' }, 'hi', money)).toBe('पट्टी P/1, Ramesh के लिए: ₹500');
  });
});
