import { describe, expect, it } from 'vitest';
import { tri } from '../../trades/langTriple';
import { amountBeforeGst, amountText } from './amounts';
import { categoryKey, expenseCategoryChoices, incomeCategoryChoices, isSchemeIncome, offeredChoice, topCategory } from './categories';
import { editorStart, entryOfExpense, expenseBody, figuresOf, incomeBody, voidReasonOk, type ExpenseForm } from './entry';
import { isTransportTrade, servicePurchaseDraft, servicePurchaseKindOf } from './servicePurchase';

describe('the amount before GST of an inclusive total', () => {
  it.each([
    [11800, 1800, 10000],
    [4, 1800, 3],
    [3, 1800, null], // a base of 2 makes 2, a base of 3 makes 4
    [0, 1800, 0],
    [12345, 0, 12345],
    [10500, 500, 10000],
    [99_999_999_999, 1800, 84_745_762_711],
    [100_000_000_000, 1800, null],
    [-1, 1800, null],
    [100.5, 1800, null],
    [1180, -1, null],
  ])('%s paise at %s bps → %s', (total, rate, want) => {
    expect(amountBeforeGst(total, rate)).toBe(want);
  });

  it('gives back a base that with its own GST makes the total, for every total in a range', () => {
    for (const rate of [300, 500, 1200, 1800, 2800]) {
      for (let t = 0; t <= 3000; t++) {
        const b = amountBeforeGst(t, rate);
        if (b !== null) expect(b + Math.floor((2 * b * rate + 10000) / 20000)).toBe(t);
      }
    }
  });

  it('shows whole rupees alone, else two decimals', () => {
    expect([amountText(150000), amountText(150050), amountText(5)]).toEqual(['1500', '1500.50', '0.05']);
  });
});

describe('the figures the form works out', () => {
  it('a total of 11,800 paise at 18 % included is 10,000 before GST and 1,800 GST', () => {
    expect(figuresOf('118', '18', true)).toMatchObject({ rateBps: 1800, typedPaise: 11800, basePaise: 10000, gstPaise: 1800, noBase: false });
  });

  it('a total of 3 paise at 18 % included has no base; 4 paise has 3', () => {
    expect(figuresOf('0.03', '18', true)).toMatchObject({ basePaise: null, noBase: true });
    expect(figuresOf('0.04', '18', true)).toMatchObject({ basePaise: 3, gstPaise: 1, noBase: false });
  });

  it.each([
    ['abc', null], ['18%', null], ['101', null], ['18.555', null], ['', 0], ['  ', 0], ['0', 0], ['12.5', 1250],
  ])('the rate "%s" reads as %s', (rate, want) => {
    expect(figuresOf('100', rate, false).rateBps).toBe(want);
  });

  it('an unreadable rate never counts as none: no GST is worked and the switch does not apply', () => {
    const f = figuresOf('118', 'abc', true);
    expect([f.rateBps, f.gstPaise, f.noBase]).toEqual([null, null, false]);
  });

  it('reads commas in the amount, and marks letters', () => {
    expect(figuresOf('1,500', '', false)).toMatchObject({ basePaise: 150000, amountBad: false });
    expect(figuresOf('15o0', '', false)).toMatchObject({ basePaise: null, amountBad: true });
  });
});

describe('categories', () => {
  it.each([
    ['Salaries', 'salary'], ['salary', 'salary'], ['SALARY.', 'salary'], ['Bus', 'bus'], ['Rents', 'rent'],
    ['  Tea & snacks ', 'tea snack'], ['Phone & internet', 'phone internet'], ['Repairs', 'repair'], ['Gas', 'gas'],
    ['किराया', 'किराया'], ['ભાડું', 'ભાડું'], ['', ''],
  ])('%s has the key "%s"', (name, key) => expect(categoryKey(name)).toBe(key));

  it('lists the profile\'s categories with Other last, then the cloud\'s new ones; Rents is the same as Rent', () => {
    const profile = ['Rent', 'Other', 'Salaries', 'Electricity'].map(tri);
    const choices = expenseCategoryChoices(profile, ['Rents', 'salary', 'Pest control', 'pest controls'], 'en');
    expect(choices.map((c) => c.value)).toEqual(['Rent', 'Salaries', 'Electricity', 'Other', 'Pest control']);
    expect(offeredChoice(choices, 'RENT.')?.value).toBe('Rent');
    expect(offeredChoice(choices, 'Diesel')).toBeNull();
  });

  it('income categories start with the built-in six, then the rows\' own', () => {
    expect(incomeCategoryChoices(['interest', 'Godown rent'], (t) => t).map((c) => c.value))
      .toEqual(['Interest', 'Commission', 'Rent received', 'Scrap sale', 'Discount received', 'Other', 'Godown rent']);
  });

  it('knows the supplier-scheme income, whatever its case', () => {
    expect(['Discount received', 'COMMISSION', 'scheme money', 'Incentive', 'rebate'].every(isSchemeIncome)).toBe(true);
    expect(isSchemeIncome('Interest')).toBe(false);
  });

  it('the top category is the largest, the first on a tie', () => {
    expect(topCategory([{ category: 'A', entryCount: 1, totalPaise: 5 }, { category: 'B', entryCount: 1, totalPaise: 9 }, { category: 'C', entryCount: 1, totalPaise: 9 }])?.category).toBe('B');
    expect(topCategory([])).toBeNull();
  });
});

describe('service purchases of a transporter', () => {
  it.each([
    ['Truck hire', 'hire'], ['Hire charges', 'hire'], ['market vehicle bhada', 'hire'], ['ट्रक किराया', 'hire'],
    ['Vehicle repair', 'repair'], ['Garage bill', 'repair'], ['Services', 'repair'], ['Toll', 'toll'], ['FASTag recharge', 'toll'],
    ['Diesel', null], ['Parent meeting', null], ['', null],
  ])('"%s" → %s', (text, want) => expect(servicePurchaseKindOf(text)).toBe(want));

  it('makes a supplier bill of one line at the typed amount', () => {
    expect(servicePurchaseDraft('hire', ' Truck hire ', '4500')).toEqual({
      vendorName: '', vendorGstin: '', contactId: '',
      lines: [{ description: 'Truck hire', hsnCode: '', quantity: '1', unitCost: '4500', gstRate: '', productId: '' }],
    });
    expect(servicePurchaseDraft('toll', '', '').lines[0].description).toBe('Toll and road charges');
  });

  it('only the transport trade', () => {
    expect([isTransportTrade('transport'), isTransportTrade('retail'), isTransportTrade(null)]).toEqual([true, false, false]);
  });
});

const row = {
  id: 'ex_1', expenseDate: '2026-04-03T00:00:00.000Z', category: 'Rent', vendorName: 'Mehta Estates', paymentSource: 'BANK', taxablePaise: 1500050,
  gstRateBps: 1800, inputGstPaise: 270009, totalPaise: 1770059, bankAccountId: 'ba_1', itcDecision: 'BLOCK' as const, itcBlockedClause: 'owner',
  tdsPaise: 150005, tdsSection: '194I', contractProjectId: 'pr_1', vehicleNo: null,
};

describe('where the form starts', () => {
  it('an entry being corrected gives its own values', () => {
    const s = editorStart(entryOfExpense(row), { amountPaise: 1, party: 'scan' }, null, '2026-05-01');
    expect(s).toEqual({
      amount: '15000.50', category: 'Rent', party: 'Mehta Estates', source: 'BANK', rate: '18', date: '2026-04-03',
      bankAccountId: 'ba_1', projectId: 'pr_1', vehicle: '', itc: 'BLOCK', inclusive: false,
    });
  });

  it('a scan gives its amount, trimmed rate and day, and the switch when the amount is the printed total', () => {
    expect(editorStart(null, { amountPaise: 118000, gstRateBps: 1250, party: 'Sai Fuels', date: '2026-04-02', amountIsPrintedTotal: true }, null, '2026-05-01'))
      .toMatchObject({ amount: '1180', rate: '12.5', party: 'Sai Fuels', date: '2026-04-02', source: 'CASH', inclusive: true });
    expect(editorStart(null, { amountPaise: 5, gstRateBps: null }, null, '2026-05-01')).toMatchObject({ amount: '0.05', rate: '', date: '2026-05-01', inclusive: false });
  });

  it('a prepared entry gives its texts; an empty one gives an empty form dated today', () => {
    expect(editorStart(null, null, { amount: '250', category: 'Tea & snacks', party: 'Raju' }, '2026-05-01'))
      .toMatchObject({ amount: '250', category: 'Tea & snacks', party: 'Raju', rate: '', date: '2026-05-01' });
    expect(editorStart(null, null, { amount: '', category: '', party: '' }, '2026-05-01')).toMatchObject({ amount: '', category: '', party: '' });
  });
});

const form = (f: Partial<ExpenseForm> = {}): ExpenseForm => ({
  basePaise: 10000, rateBps: 1800, category: ' Repairs ', party: ' Shree Electricals ', source: 'UPI', date: '2026-04-05', projectId: null,
  vehicle: '', bankAccountId: null, itc: null, tds: null, tdsRemoved: false, ...f,
});

describe('the bodies sent', () => {
  it('a new expense with GST and TDS', () => {
    expect(expenseBody(form({ bankAccountId: 'ba_2', itc: 'ALLOW', vehicle: ' GJ36Y2290 ', tds: { tdsPaise: 200, tdsSection: '194C', tdsRateBps: 200, tdsBasePaise: 10000 } }), false)).toEqual({
      taxablePaise: 10000, gstRateBps: 1800, category: 'Repairs', tdsPaise: 200, tdsSection: '194C', tdsRateBps: 200, tdsBasePaise: 10000,
      paymentSource: 'UPI', vendorName: 'Shree Electricals', vehicleNo: 'GJ36Y2290', expenseDate: '2026-04-05T00:00:00.000Z',
      bankAccountId: 'ba_2', itcDecision: 'ALLOW',
    });
  });

  it('a new expense leaves out what is blank or not chosen, the project among them', () => {
    expect(expenseBody(form({ category: '  ', party: '' }), false)).toEqual({
      taxablePaise: 10000, gstRateBps: 1800, paymentSource: 'UPI', expenseDate: '2026-04-05T00:00:00.000Z',
    });
  });

  it('a correction clears the project, account, credit choice and vehicle it no longer has, and removes the TDS', () => {
    expect(expenseBody(form({ tdsRemoved: true }), true)).toMatchObject({
      contractProjectId: null, bankAccountId: null, itcDecision: null, vehicleNo: '', tdsPaise: 0,
    });
    expect(expenseBody(form({ projectId: 'pr_1' }), true)).not.toHaveProperty('tdsPaise');
  });

  it('other income', () => {
    expect(incomeBody({ basePaise: 42000, rateBps: 0, category: ' Interest ', party: '  ', source: 'BANK', date: '2026-04-30' })).toEqual({
      taxablePaise: 42000, gstRateBps: 0, category: 'Interest', receiptSource: 'BANK', incomeDate: '2026-04-30T00:00:00.000Z',
    });
  });

  it('a cancellation needs three letters', () => {
    expect([voidReasonOk('ab'), voidReasonOk('  ab  '), voidReasonOk('abc')]).toEqual([false, false, true]);
  });
});
