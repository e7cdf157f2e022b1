import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import { setTrade } from '../../trades/tradeStore';
import { Expenses } from './Expenses';
import type { Expense, OtherIncome } from './entry';

const SLOW = 20_000;

const expense = (over: Partial<Expense> = {}): Expense => ({
  id: 'ex_1', expenseDate: '2026-04-03T00:00:00.000Z', category: 'Repairs', vendorName: 'Shree Electricals', paymentSource: 'UPI', notes: null,
  taxablePaise: 100000, gstRateBps: 1800, inputGstPaise: 18000, totalPaise: 118000, bankAccountId: null, itcDecision: null, itcBlockedClause: null,
  vendorGstin: '24AAACS1234F1Z5', tdsPaise: 0, tdsSection: null, contractProjectId: null, vehicleNo: null, ...over,
});
const income = (over: Partial<OtherIncome> = {}): OtherIncome => ({
  id: 'oi_1', incomeDate: '2026-04-30T00:00:00.000Z', category: 'Interest', payerName: 'HDFC Bank', receiptSource: 'BANK', reference: 'Apr',
  taxablePaise: 42000, gstRateBps: 0, outputGstPaise: 0, totalPaise: 42000, ...over,
});
const SUMMARY = { totalPaise: 3236000, inputGstPaise: 36000, itcClaimablePaise: 18000, expenseCount: 3, needsAmountCount: 1, needsCategoryCount: 1 };
const CATEGORIES = [
  { category: 'Rent', entryCount: 2, totalPaise: 3000000 },
  { category: 'Repairs', entryCount: 1, totalPaise: 118000 },
];
const ACCOUNTS = [
  { id: 'ba_cash', name: 'Cash box', type: 'CASH', isActive: true, createdAt: '2025-01-01' },
  { id: 'ba_hdfc', name: 'HDFC Bank', type: 'BANK', isActive: true, createdAt: '2025-01-02' },
  { id: 'ba_card', name: 'HDFC card', type: 'CREDIT_CARD', isActive: true, createdAt: '2025-01-03' },
];

interface Cloud {
  rows: Expense[];
  total?: number;
  totalPages?: number;
  categories: typeof CATEGORIES;
  incomeRows: OtherIncome[];
  /** Answers a write; the default is success. */
  write?: (req: SeenRequest) => Response | undefined;
}

let seen: SeenRequest[];
let state: Cloud;
const writes = () => seen.filter((r) => r.method !== 'GET');
const reads = (prefix: string) => seen.filter((r) => r.method === 'GET' && r.path.startsWith(prefix));

beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  // The scheduler's waits between attempts pass at once.
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  setTrade('retail');
  state = { rows: [expense()], categories: CATEGORIES, incomeRows: [] };
  ({ seen } = fakeFetch((req) => {
    const path = req.path;
    if (req.method !== 'GET') return state.write?.(req) ?? envelope(path.includes('other-income') ? income() : expense(), path.endsWith('/void') ? 200 : 201);
    if (path.startsWith('/finance/expenses/categories')) return envelope(state.categories);
    if (path.startsWith('/finance/expenses')) {
      return envelope({ items: state.rows, pagination: { total: state.total ?? state.rows.length, page: 1, limit: 20, totalPages: state.totalPages ?? 1 }, summary: SUMMARY });
    }
    if (path.startsWith('/finance/other-income')) {
      return envelope({ items: state.incomeRows, pagination: { total: state.incomeRows.length, page: 1, limit: 20, totalPages: 1 },
        summary: { totalPaise: 42000, outputGstPaise: 0, cashPaise: 0, bankLikePaise: 42000 } });
    }
    if (path.startsWith('/bank-accounts')) return envelope({ accounts: ACCOUNTS });
    if (path.startsWith('/tds/quote')) return envelope({ tdsPaise: 2000, basePaise: 100000, netPaise: 116000 });
    if (path.startsWith('/contract-projects')) return envelope({ items: [{ id: 'cp_1', code: 'PRJ-1', name: 'Shah Villa' }] });
    return failure(404, 'No such endpoint');
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); resetSessionForTests(); });

const go = vi.fn();
const dialog = () => screen.getByRole('dialog');
const inDialog = () => within(dialog());
const field = (label: string) => inDialog().getByLabelText(label) as HTMLInputElement & HTMLSelectElement;
const button = (name: string) => inDialog().getByRole('button', { name }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });

async function openNew() {
  render(<Expenses go={go} />);
  await screen.findAllByTestId('expense-row');
  fireEvent.click(screen.getByRole('button', { name: '+ Record Expense' }));
  await screen.findByRole('dialog');
}

describe('the expense list', () => {
  it('shows the figures, the category tabs, rows with their credit line, the pages and the totals by category', async () => {
    state.rows = [
      expense({ id: 'ex_a', notes: '  March rent  ', category: 'Rent', vendorName: 'Mehta Estates', paymentSource: 'BANK', itcBlockedClause: '17(5)(c)' }),
      expense({ id: 'ex_b', vendorGstin: null }),
      expense({ id: 'ex_c', vendorName: null, category: 'Tea & snacks', inputGstPaise: 0, paymentSource: 'CASH' }),
    ];
    state.total = 45;
    state.totalPages = 3;
    render(<Expenses go={go} />);
    const rows = await screen.findAllByTestId('expense-row');
    expect(screen.getByTestId('figure-total').textContent).toContain('₹32,360.00');
    expect(screen.getByTestId('figure-top').textContent).toBe('Top CategoryRent₹30,000.00');
    expect(screen.getByTestId('figure-credit').textContent).toContain('₹180.00');
    expect(screen.getByTestId('figure-entries').textContent).toBe('Entries32 need finishing');
    expect(rows.map((r) => r.textContent)).toEqual([
      '03 Apr 2026March rentBANK · Mehta EstatesCredit blocked by law (s.17(5)) · 17(5)(c)Rent₹180.00₹1,180.00',
      '03 Apr 2026Shree ElectricalsUPI · Shree ElectricalsNot claimable (supplier has no GSTIN)Repairs₹180.00₹1,180.00',
      '03 Apr 2026Tea & snacksCASHTea & snacks—₹1,180.00',
    ]);
    expect(screen.getByText('Showing 3 of 45 entries')).toBeTruthy();
    const byCategory = within(screen.getByRole('complementary', { name: 'By Category' }));
    expect(byCategory.getAllByRole('listitem').map((li) => li.textContent)).toEqual(['Rent2 entries₹30,000.00', 'Repairs1 entry₹1,180.00']);

    fireEvent.click(screen.getByRole('button', { name: '3' }));
    await waitFor(() => expect(reads('/finance/expenses?').at(-1)?.path).toBe('/finance/expenses?page=3&limit=20'));
    // A tab goes back to the first page.
    fireEvent.click(screen.getByRole('tab', { name: 'Repairs 1' }));
    await waitFor(() => expect(reads('/finance/expenses?').at(-1)?.path).toBe('/finance/expenses?page=1&limit=20&category=Repairs'));
    fireEvent.change(screen.getByRole('searchbox'), { target: { value: '  mehta ' } });
    await waitFor(() => expect(reads('/finance/expenses?').at(-1)?.path).toBe('/finance/expenses?page=1&limit=20&search=mehta&category=Repairs'));
  }, SLOW);

  it('says what lands there when nothing is recorded, at all or under a category', async () => {
    state.rows = [];
    state.categories = [];
    const { unmount } = render(<Expenses go={go} />);
    await screen.findByText('No expenses recorded yet.');
    expect(screen.getByText('e.g. Shop rent · ₹15,000 · paid from HDFC Bank')).toBeTruthy();
    expect(screen.getByTestId('figure-top').textContent).toBe('Top Category—nothing recorded yet');
    unmount();
    state.categories = CATEGORIES;
    render(<Expenses go={go} />);
    fireEvent.click(await screen.findByRole('tab', { name: 'Rent 2' }));
    await screen.findByText('Nothing recorded under Rent.');
  }, SLOW);

  it('shows the error card while there is nothing loaded', async () => {
    fakeFetch(() => failure(500, 'Database is down'));
    render(<Expenses go={go} />);
    await waitFor(() => expect(screen.getAllByRole('alert').length).toBeGreaterThan(0));
    expect(screen.queryAllByTestId('expense-row')).toEqual([]);
  }, SLOW);
});

describe('the entry form', () => {
  it('works the amount before GST out of an inclusive total, and refuses a total no base makes', async () => {
    await openNew();
    expect(inDialog().queryByRole('switch')).toBeNull();
    expect(inDialog().getByText('Most small-shop entries carry no GST. Pick a rate only if the paper shows one.')).toBeTruthy();
    type('Amount spent (₹) *', '118');
    type('GST rate (%)', '18');
    expect(inDialog().getByText('With 18% GST this comes to about ₹139.24 — the amount above plus ₹21.24 tax. The saved entry shows the exact figure.')).toBeTruthy();
    fireEvent.click(inDialog().getByRole('switch', { name: 'The amount I typed already includes the GST' }));
    expect(inDialog().getByText('Paid ₹118.00: ₹100.00 before GST plus ₹18.00 GST at 18%. The saved entry shows the exact figure.')).toBeTruthy();
    type('Amount paid, GST included (₹) *', '0.03');
    expect(inDialog().getByText('No amount before GST makes that total at this rate. Check the total and the rate.')).toBeTruthy();
    expect(field('Amount paid, GST included (₹) *').getAttribute('aria-invalid')).toBe('true');
    expect(button('Record it').disabled).toBe(true);
    type('Amount paid, GST included (₹) *', '0.04');
    expect(inDialog().queryByText(/No amount before GST/)).toBeNull();
    expect(button('Record it').disabled).toBe(false);
    fireEvent.click(button('Record it'));
    await waitFor(() => expect(writes()).toHaveLength(1));
    expect(writes()[0].body).toMatchObject({ taxablePaise: 3, gstRateBps: 1800 });
  }, SLOW);

  it('marks letters in the GST rate box and keeps saving off, never reading them as no GST', async () => {
    await openNew();
    type('Amount spent (₹) *', '500');
    type('GST rate (%)', 'abc');
    expect(field('GST rate (%)').getAttribute('aria-invalid')).toBe('true');
    expect(inDialog().getByText('Type the GST rate as a number, like 5 or 18. Leave it empty for no GST.')).toBeTruthy();
    expect(inDialog().queryByRole('switch')).toBeNull();
    expect(button('Record it').disabled).toBe(true);
    fireEvent.keyDown(field('Amount spent (₹) *'), { key: 'Enter' });
    type('GST rate (%)', '');
    expect(button('Record it').disabled).toBe(false);
    expect(writes()).toEqual([]);
  }, SLOW);

  it('sends an expense with GST and TDS from the account the source picks, once per submission', async () => {
    await openNew();
    type('Amount spent (₹) *', '1000');
    type('GST rate (%)', '18');
    type('Category', 'Repairs');
    type('Paid to', '  Shree Electricals ');
    // The account follows the pay mode until one is picked.
    expect(field('From account').value).toBe('ba_cash');
    type('Paid by', 'UPI');
    expect(field('From account').value).toBe('ba_hdfc');
    expect(Array.from(field('From account').options).map((o) => o.textContent)).toEqual(['Not attributed', 'Cash box', 'HDFC Bank', 'HDFC card · Credit card']);
    type('Input Tax Credit', 'ALLOW');
    fireEvent.click(inDialog().getByRole('checkbox', { name: 'TDS deducted' }));
    expect(button('Record it').disabled).toBe(true);
    await waitFor(() => expect(inDialog().getByTestId('tds-amount').textContent).toBe('₹20.00'), { timeout: 5000 });
    expect(reads('/tds/quote')[0].path).toContain('grossPaise=118000');
    await waitFor(() => expect(button('Record it').disabled).toBe(false));

    state.write = () => failure(503, 'Busy');
    fireEvent.keyDown(field('Paid to'), { key: 'Enter' });
    await inDialog().findByText('Busy');
    state.write = () => failure(422, 'Category is too long');
    fireEvent.click(button('Record it'));
    await inDialog().findByText('Category is too long');
    state.write = undefined;
    fireEvent.click(button('Record it'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    const posts = writes().filter((r) => r.path === '/finance/expenses');
    expect(posts[0].body).toEqual({
      taxablePaise: 100000, gstRateBps: 1800, category: 'Repairs', tdsPaise: 2000, tdsSection: '194C', tdsBasePaise: 100000, tdsRateBps: 200,
      paymentSource: 'UPI', vendorName: 'Shree Electricals', expenseDate: expect.stringMatching(/^\d{4}-\d{2}-\d{2}T00:00:00\.000Z$/),
      bankAccountId: 'ba_hdfc', itcDecision: 'ALLOW',
    });
    const keys = posts.map((r) => r.headers['idempotency-key']);
    // The server error kept the key for the retry; the refusal gave the next press a new one.
    expect(keys.every(Boolean)).toBe(true);
    expect(new Set(keys.slice(0, -1)).size).toBe(1);
    expect(keys.at(-1)).not.toBe(keys[0]);
  }, SLOW);

  it('steers a transporter\'s truck hire to a supplier bill of one line at the typed amount', async () => {
    setTrade('transport');
    await openNew();
    expect(field('Vehicle or trip').maxLength).toBe(30);
    type('Amount spent (₹) *', '4500');
    type('Category', '\u0000typed');
    await waitFor(() => expect(document.activeElement).toBe(field('New category')));
    type('New category', 'Truck hire');
    expect(inDialog().getByText('Got a bill from the supplier? Record it as a supplier bill: you can part-pay it and cut TDS when you pay.')).toBeTruthy();
    fireEvent.click(button('Record it as a supplier bill'));
    expect(go).toHaveBeenLastCalledWith({
      name: 'newPurchaseBill',
      guide: { vendorName: '', vendorGstin: '', contactId: '', lines: [{ description: 'Truck hire', hsnCode: '', quantity: '1', unitCost: '4500', gstRate: '', productId: '' }] },
    });
    type('New category', 'Diesel');
    expect(inDialog().queryByText(/Got a bill from the supplier/)).toBeNull();
  }, SLOW);

  it('lists a cloud category only when the profile has none of its spelling', async () => {
    state.categories = [{ category: 'Rents', entryCount: 1, totalPaise: 100 }, { category: 'Pest control', entryCount: 1, totalPaise: 100 }];
    await openNew();
    const names = Array.from(field('Category').options).map((o) => o.textContent);
    expect(names.filter((n) => /^Rent/.test(n ?? ''))).toEqual(['Rent']);
    expect(names.slice(-3)).toEqual(['Other', 'Pest control', 'Something else — type it']);
  }, SLOW);
});

describe('correcting and cancelling', () => {
  it('a correction that clears the project sends it as none; a new expense without one sends no project', async () => {
    setTrade('contractor');
    state.rows = [expense({ contractProjectId: 'cp_1', bankAccountId: 'ba_hdfc', tdsPaise: 2000, tdsSection: '194C' })];
    render(<Expenses go={go} />);
    fireEvent.click((await screen.findAllByTestId('expense-row'))[0]);
    await screen.findByRole('dialog');
    expect(inDialog().getByText('Correct this expense')).toBeTruthy();
    await waitFor(() => expect(field('Project / site').value).toBe('cp_1'));
    expect(inDialog().getByText('TDS kept back on this entry: ₹20.00 (194C). Switch TDS on below to change it.')).toBeTruthy();
    type('Project / site', '');
    fireEvent.click(button('Save the correction'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(writes()[0]).toMatchObject({ method: 'PATCH', path: '/finance/expenses/ex_1' });
    expect(writes()[0].body).toMatchObject({ contractProjectId: null, bankAccountId: 'ba_hdfc', itcDecision: null, vehicleNo: '', taxablePaise: 100000 });
    expect(writes()[0].body).not.toHaveProperty('tdsPaise');

    fireEvent.click(screen.getByRole('button', { name: '+ Record Expense' }));
    type('Amount spent (₹) *', '250');
    fireEvent.click(button('Record it'));
    await waitFor(() => expect(writes()).toHaveLength(2));
    expect(writes()[1].body).not.toHaveProperty('contractProjectId');
  }, SLOW);

  it('a cancellation needs a reason of three letters, sends it trimmed and reads the lists again', async () => {
    render(<Expenses go={go} />);
    fireEvent.click((await screen.findAllByTestId('expense-row'))[0]);
    await screen.findByRole('dialog');
    fireEvent.click(button('Cancel this expense'));
    const why = field('Why are you cancelling it?');
    expect(document.activeElement).toBe(why);
    fireEvent.change(why, { target: { value: ' ab ' } });
    expect(button('Yes, cancel it').disabled).toBe(true);
    fireEvent.click(button('Keep it'));
    fireEvent.click(button('Cancel this expense'));
    expect(field('Why are you cancelling it?').value).toBe('');
    fireEvent.change(field('Why are you cancelling it?'), { target: { value: ' abc ' } });
    const before = reads('/finance/expenses').length;
    fireEvent.click(button('Yes, cancel it'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(writes()).toMatchObject([{ method: 'POST', path: '/finance/expenses/ex_1/void', body: { reason: 'abc' } }]);
    await waitFor(() => expect(reads('/finance/expenses').length).toBeGreaterThanOrEqual(before + 2));
  }, SLOW);

  it('Escape closes the form without saving', async () => {
    await openNew();
    type('Amount spent (₹) *', '250');
    await act(async () => { fireEvent.keyDown(window, { key: 'Escape' }); });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(writes()).toEqual([]);
  }, SLOW);
});

describe('opened with figures', () => {
  it('a scanned receipt opens the form at once, its amount taken as the printed total', async () => {
    render(<Expenses go={go} scan={{ amountPaise: 118000, gstRateBps: 1800, party: 'Sai Fuels', date: '2026-04-02', amountIsPrintedTotal: true }} />);
    await screen.findByRole('dialog');
    expect(inDialog().getByText('Read from your scan.')).toBeTruthy();
    expect(inDialog().getByRole('switch').getAttribute('aria-checked')).toBe('true');
    expect(field('Amount paid, GST included (₹) *').value).toBe('1180');
    expect(field('Paid to').value).toBe('Sai Fuels');
    expect(field('Date').value).toBe('2026-04-02');
    expect(inDialog().getByText('Paid ₹1,180.00: ₹1,000.00 before GST plus ₹180.00 GST at 18%. The saved entry shows the exact figure.')).toBeTruthy();
  }, SLOW);

  it('a prepared entry says it was filled in, and a category not offered opens the typed field', async () => {
    render(<Expenses go={go} start={{ amount: '250', category: 'Pooja flowers', party: 'Raju' }} />);
    await screen.findByRole('dialog');
    expect(inDialog().getByText('Filled in on the screen. Check it, then press Save there yourself.')).toBeTruthy();
    expect(field('New category').value).toBe('Pooja flowers');
    expect(field('Amount spent (₹) *').value).toBe('250');
  }, SLOW);
});

describe('other income', () => {
  it('switches lists at page 1, shows its figures and rows, and records income with its own body', async () => {
    state.incomeRows = [income()];
    render(<Expenses go={go} />);
    await screen.findAllByTestId('expense-row');
    fireEvent.click(screen.getByRole('button', { name: 'Other income' }));
    const rows = await screen.findAllByTestId('income-row');
    expect(reads('/finance/other-income')[0].path).toBe('/finance/other-income?page=1&limit=20');
    expect(rows[0].textContent).toBe('30 Apr 2026HDFC BankBank transfer · AprInterest—₹420.00');
    expect(screen.getByTestId('figure-bank').textContent).toContain('₹420.00');
    fireEvent.click(screen.getByRole('button', { name: '+ Record Income' }));
    await screen.findByRole('dialog');
    expect(inDialog().getByText('Record other income')).toBeTruthy();
    expect(inDialog().queryByLabelText('From account')).toBeNull();
    type('Amount received (₹) *', '1,200');
    type('Category', 'Discount received');
    expect(inDialog().getByText(/ask your CA how to record it/)).toBeTruthy();
    type('Received from', ' Amul ');
    type('Received by', 'BANK');
    fireEvent.click(button('Record it'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(writes()[0].path).toBe('/finance/other-income');
    expect(writes()[0].body).toMatchObject({ taxablePaise: 120000, gstRateBps: 0, category: 'Discount received', receiptSource: 'BANK', payerName: 'Amul' });
    expect(writes()[0].headers['idempotency-key']).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Expenses' }));
    await screen.findAllByTestId('expense-row');
  }, SLOW);

  it('says what lands there when empty', async () => {
    render(<Expenses go={go} />);
    await screen.findAllByTestId('expense-row');
    fireEvent.click(screen.getByRole('button', { name: 'Other income' }));
    await screen.findByText('No other income recorded yet.');
    expect(screen.getByText('e.g. Bank interest · ₹420')).toBeTruthy();
  }, SLOW);
});
