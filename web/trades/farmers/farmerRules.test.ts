import { describe, expect, it } from 'vitest';
import { EMPTY_FARMER, farmerCanSave, farmerParty, farmerProblems, type FarmerFields } from './farmerRules';
import { collectionSheetCsv, collectionSheetHtml, sheetDueTotal, type CollectionSheet, type CollectionSheetLabels } from './collectionSheet';

const farmer = (more: Partial<FarmerFields>): FarmerFields => ({ ...EMPTY_FARMER, name: 'Ramesh', ...more });

describe('farmer form checks', () => {
  it.each([
    ['owed', '0', true], ['owed', '0.00', true], ['owed', '12000.5', true], ['owed', '-5', false], ['owed', '1,200', false], ['owed', '12.345', false],
    ['upi', 'ra@okaxis', true], ['upi', 'r@okaxis', false], ['upi', 'ramesh@o', false], ['upi', 'ramesh@1bank', false],
    ['ifsc', 'sbin0001234', true], ['ifsc', 'SBIN1001234', false],
    ['account', '123456789', true], ['account', '12345678', false], ['account', '1234567890123456789', false],
  ] as const)('%s %s passes: %s', (field, text, ok) => {
    expect(farmerProblems(farmer({ [field]: text })).has(field)).toBe(!ok);
  });
  it('a blank name cannot be saved', () => expect(farmerCanSave(farmer({ name: '  ' }))).toBe(false));
  it('an owed amount of zero sends no opening balance; any other goes below zero with the day', () => {
    expect(farmerParty(farmer({ owed: '0.00' }), '2026-12-17')).toEqual({ displayName: 'Ramesh', type: 'VENDOR' });
    const p = farmerParty(farmer({ owed: '1200.50', village: ' Rampur ', ifsc: 'sbin0001234', phone: ' 98 ', account: '123456789' }), '2026-12-17');
    expect(p).toEqual({ displayName: 'Ramesh', type: 'VENDOR', phone: '98', billingAddress: { city: 'Rampur' },
      openingBalancePaise: -120050, openingBalanceDate: '2026-12-17', payoutIfsc: 'SBIN0001234' });
  });
});

const L: CollectionSheetLabels = {
  title: 'Collection by route', month: 'Month', area: 'Route / area', noArea: 'No route', subscriber: 'Customer', accountNo: 'Account no.',
  phone: 'Phone', plan: 'Item', status: 'Status', due: 'Due', collected: 'Collected', areaTotal: 'Total for', grandTotal: 'Total to collect',
  unpaidOf: '{0} of {1} owe money', states: { none: '—', draft: '—', due: 'Owes', paid: 'Paid up' },
};
const row = (customerName: string, billState: 'due' | 'paid', balanceDuePaise = 0) =>
  ({ customerName, customerPhone: null, planName: 'Milk', billState, balanceDuePaise, tradeFields: { accountNo: ' A7 ' } });

describe('collection sheet', () => {
  const sheet: CollectionSheet = { month: '2026-11', dueTotalPaise: 3705, areas: [
    { area: 'North', unpaid: 1, dueTotalPaise: 1205, rows: [row('=SUM(A1)', 'due', 1205), row('Asha, "Didi"', 'paid')] },
    { area: null, unpaid: 1, rows: [row('-Ravi', 'due', -2500)] },
  ] };
  it('guards formulas but keeps a plain negative amount a number, quotes what needs it, totals only what may be printed', () => {
    expect(collectionSheetCsv(sheet, '', L)).toBe([
      'Route / area,Customer,Account no.,Phone,Item,Status,Due',
      "North,'=SUM(A1),A7,,Milk,Owes,12.05",
      'North,"Asha, ""Didi""",A7,,Milk,Paid up,',
      'Total for North,,,,,,12.05',
      "No route,'-Ravi,A7,,Milk,Owes,-25.00",
      'Total to collect,,,,,,37.05',
    ].join('\r\n') + '\r\n');
  });
  it('one area kept: its total row, no grand total; a filter matching nothing leaves the header alone', () => {
    const one = collectionSheetCsv(sheet, 'North', L);
    expect(one).toContain('Total for North');
    expect(one).not.toContain('Total to collect');
    expect(collectionSheetCsv(sheet, 'South', L)).toBe('Route / area,Customer,Account no.,Phone,Item,Status,Due\r\n');
    expect(sheetDueTotal({ ...sheet, areas: [sheet.areas[0]] }, [sheet.areas[0]])).toBe(3705);
  });
  it('the page escapes every text and prints due money only for rows that owe', () => {
    const html = collectionSheetHtml(sheet, '', L, 'Shop <&>', (p) => `₹${p / 100}`);
    expect(html).toContain('<h1>Shop &lt;&amp;&gt; - Collection by route</h1>');
    expect(html).toContain('Asha, &quot;Didi&quot;');
    expect(html).toContain('<small>1 of 2 owe money</small>');
    expect(html).toContain('<p class="grand">Total to collect: ₹37.05</p>');
    expect(html.match(/₹12.05/g)).toHaveLength(2);
  });
});
