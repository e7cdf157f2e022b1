import { describe, expect, it } from 'vitest';
import { balancePoints, boughtItems, csvCell, ledgerOf, statementCsv, statementFileName, statementHtml, statementWords, type PartyLedger } from './statement';

const ledger = (lines: Array<Partial<PartyLedger['lines'][number]>>, extra: Partial<PartyLedger> = {}): PartyLedger => ({
  from: '2026-04-01', to: '2026-12-16', openingBalancePaise: 5000, closingBalancePaise: 3000,
  lines: lines.map((l) => ({ voucherType: 'invoice', date: '2026-12-16', debitPaise: 0, creditPaise: 0, runningBalancePaise: 0, ...l })),
  totals: { debitPaise: 10000, creditPaise: 12000 }, ...extra,
});

describe('the statement file', () => {
  it.each([
    ['=HYPERLINK("x")', `"'=HYPERLINK(""x"")"`],
    ['-1250.00', '-1250.00'],
    ['-x', "'-x"],
    ['Hardware, Paints', '"Hardware, Paints"'],
    ['@home', "'@home"],
    ['plain', 'plain'],
  ])('writes %s as %s', (cell, want) => expect(csvCell(cell)).toBe(want));

  it('has the header, opening, each line, totals and closing rows, ended with CR LF', () => {
    const l = ledger([
      { voucherType: 'invoice', voucherNumber: 'INV-1', debitPaise: 10000, runningBalancePaise: 15000 },
      { voucherType: 'payment', creditPaise: 12000, runningBalancePaise: 3000 },
    ]);
    expect(statementCsv(l, statementWords('kirana'))).toBe([
      'Date,What,Billed,Received,They owe after',
      '2026-04-01,Opening balance,,,50.00',
      '2026-12-16,Bill INV-1,100.00,,150.00',
      '2026-12-16,Payment,,120.00,30.00',
      '2026-12-16,Total,100.00,120.00,',
      '2026-12-16,They owe now,,,30.00',
      '',
    ].join('\r\n'));
  });

  it('names the file by the trade and the party, each run of other characters as one _', () => {
    expect(statementFileName('kirana', 'A/B  Traders // Pvt.')).toBe('khata-A_B_Traders_Pvt_.csv');
    expect(statementFileName('pharmacy', 'Kavya')).toBe('statement-Kavya.csv');
  });

  it('escapes what it prints and sizes the page for the paper', () => {
    const html = statementHtml(ledger([{ voucherNumber: '<b>1</b>', debitPaise: 100, runningBalancePaise: 5100 }], { displayName: 'A & B' }), 'SLIP', statementWords(null), '');
    expect(html).toContain('A &amp; B');
    expect(html).toContain('&lt;b&gt;1&lt;/b&gt;');
    expect(html).toContain('size:80mm auto');
    expect(html).toContain('our shop');
    expect(statementHtml(ledger([]), 'A5', statementWords(null), 'X')).toContain('Nothing billed or received in this period.');
  });

  it('reads the cloud\'s kind names as the page\'s own', () => {
    const l = ledgerOf({ from: 'a', to: 'b', lines: [{ voucherType: 'INVOICE', date: '2026-01-01T10:00', debitPaise: 1 }, { voucherType: 'PAYMENT_IN', voucherNumber: '' }], totals: {} });
    expect(l?.lines.map((x) => [x.voucherType, x.date, x.voucherNumber])).toEqual([['invoice', '2026-01-01', null], ['payment', '', null]]);
    expect(ledgerOf({ lines: 'no' })).toBeNull();
  });
});

describe('the balance chart', () => {
  it('draws nothing for two values and three points for two lines', () => {
    expect(balancePoints(ledger([{ runningBalancePaise: 1 }]))).toEqual([]);
    const pts = balancePoints(ledger([{ runningBalancePaise: 15000 }, { runningBalancePaise: -5000 }]));
    expect(pts.map((p) => p.x)).toEqual([0, 300, 600]);
    expect(pts[1].y).toBeCloseTo(4);
    expect(pts[2].y).toBeCloseTo(66);
  });
});

describe('what they bought', () => {
  it('sums one product over bills, keeps the later day, and never counts charges or other parties', () => {
    const bills = [
      { id: 'b1', status: 'ISSUED', contactId: 'c1', invoiceDate: '2026-12-01', lines: [{ productId: 'p1', sourceName: 'Tea', quantity: '1.5', unit: 'kg' }, { isCharge: true, description: 'Freight', quantity: '1' }] },
      { id: 'b2', status: 'ISSUED', contactId: 's1', invoiceDate: '2026-12-05', lines: [{ productId: 'p1', sourceName: 'Tea 1kg', quantity: '2.25' }, { description: 'Loose sugar', quantity: 'x' }] },
      { id: 'b3', status: 'DRAFT', contactId: 'c1', invoiceDate: '2026-12-09', lines: [{ productId: 'p1', quantity: '9' }] },
      { id: 'b4', status: 'ISSUED', contactId: 'c9', invoiceDate: '2026-12-09', lines: [{ productId: 'p1', quantity: '9' }] },
      { id: 'b5', status: 'ISSUED', contactId: 'c1', deletedAt: 'x', invoiceDate: '2026-12-09', lines: [{ productId: 'p1', quantity: '9' }] },
      { id: 'b6', status: 'ISSUED', contactId: 'c1', invoiceDate: '2026-11-01', lines: [{ description: ' Rice ', quantity: '-1', unit: 'kg' }] },
    ];
    expect(boughtItems(bills, ['c1', 's1'])).toEqual([
      { name: 'Tea 1kg', unit: 'kg', quantity: '3.75', bills: 2, lastDay: '2026-12-05' },
      { name: 'Rice', unit: 'kg', quantity: '-1', bills: 1, lastDay: '2026-11-01' },
    ]);
  });
});
