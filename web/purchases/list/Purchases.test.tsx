// The purchase bill list: a page asked per tab, search and page number; the stage pills; the
// headline figures; the page buttons; what a draft row's menu leaves out.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade } from '../../trades/tradeStore';
import { Purchases } from './Purchases';
import { billStagePill, pageButtons, summaryFigures, type BillRow } from './rules';

const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };
const tr = (t: string) => t;
const trWith = (t: string, ...v: unknown[]) => t.replace(/\{(\d)\}/g, (_, i) => String(v[Number(i)]));

describe('a row\'s pill', () => {
  const row = (over: Partial<BillRow>): BillRow => ({ id: 'b', totalPaise: 10000, paidPaise: 0, paymentStatus: 'UNPAID', stage: 'READY_TO_PAY', ...over });
  it.each([
    ['needs a vendor, not yet due', { stage: 'NEEDS_VENDOR', dueDate: '2026-06-01' }, 'Needs vendor', 'warning'],
    ['needs a vendor, past its due date', { stage: 'NEEDS_VENDOR', dueDate: '2026-04-01' }, 'Overdue', 'danger'],
    ['to receive and unpaid', { stage: 'READY_TO_RECEIVE' }, 'To receive', 'neutral'],
    ['to receive, part paid', { stage: 'READY_TO_RECEIVE', paidPaise: 4000, paymentStatus: 'PARTIAL' }, 'Part paid', 'warning'],
    ['ready to pay and unpaid', {}, 'Unpaid', 'neutral'],
    ['paid by its balance', { paidPaise: null, balanceDuePaise: 0, paymentStatus: 'PAID', stage: 'PAID', dueDate: '2026-04-01' }, 'Paid', 'success'],
    ['a draft', { stage: 'DRAFT' }, 'Draft', 'neutral'],
  ] as const)('%s: %s', (_what, over, label, tone) => {
    expect(billStagePill(row(over), '2026-05-01', tr)).toEqual({ label, tone });
  });
  it('has none without a paid amount or a balance', () => {
    expect(billStagePill(row({ paidPaise: null, stage: 'READY_TO_PAY', paymentStatus: 'PARTIAL' }), '2026-05-01', tr)).toBeNull();
  });
});

describe('the figures and pages', () => {
  it('counts bills and vendors in the singular and the plural, a dash while loading', () => {
    const money = (p: number) => `₹${p / 100}`;
    const f = summaryFigures({ totalPaise: 50000, billCount: 1, vendorCount: 3, paidPaise: 10000, payablePaise: 40000, readyToPayCount: 2,
      overduePayablePaise: 5000, dueSoonPayablePaise: 7000 }, money, tr, trWith);
    expect(f.map((x) => [x.label, x.value, x.note])).toEqual([
      ['Total Purchases', '₹500', '1 bill · 3 vendors'], ['Paid', '₹100', 'settled'], ['Payable', '₹400', '2 ready to pay'], ['Overdue', '₹50', '₹70 due soon'],
    ]);
    expect(summaryFigures(null, money, tr, trWith).map((x) => x.value)).toEqual(['—', '—', '—', '—']);
  });
  it.each([[0, [1]], [3, [1, 2, 3]], [7, [1, 2, 3, 4, 5]]])('%i pages offer %j', (n, want) => {
    expect(pageButtons(n)).toEqual(want);
  });
});

describe('the list', () => {
  let seen: SeenRequest[] = [];
  const nothing = () => envelope({ items: [], pagination: { total: 0, totalPages: 0 }, summary: {} });
  let reply: () => Response = nothing;
  const lists = () => seen.filter((r) => r.path.startsWith('/purchases/bills?')).map((r) => Object.fromEntries(new URL(r.url, 'http://127.0.0.1').searchParams));
  beforeEach(async () => {
    await freshShop('b1');
    setTrade('kirana');
    reply = nothing;
    seen = fakeFetch((req) => (req.path.startsWith('/purchases/bills?') ? reply()
      : req.path === '/purchases/suppliers/msme-due' ? envelope({ count: 1, items: [{ id: 'm1', supplierName: 'Laxmi Oils', billNumber: 'LO/4',
        payablePaise: 250000, level: 'late', daysLeft: -3, daysUsed: 48, limitDays: 45, lastDay: '2026-04-20' }] })
        : failure(404, 'Not here'))).seen;
  }, 20_000);
  afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

  const ROWS = [
    { id: 'pb1', billNumber: 'ST/9', billDate: '2026-04-10', vendorName: 'Shree Traders', vendorGstin: '24AAACS1234F1ZY', in2b: 'NOT_YET',
      totalPaise: 70800, paidPaise: 0, paymentStatus: 'UNPAID', stage: 'READY_TO_RECEIVE' },
    { id: 'pb2', billNumber: null, billDate: '2026-04-11', vendorName: '', totalPaise: 1000, paidPaise: 0, paymentStatus: 'UNPAID', stage: 'DRAFT' },
  ];

  it('asks page 1 of the new tab after page 3, and page 1 of a new search', ROOM, async () => {
    reply = () => envelope({ items: ROWS, pagination: { total: 140, totalPages: 7 }, summary: { totalPaise: 71800, billCount: 2, vendorCount: 1 } });
    const go = vi.fn();
    render(<Purchases go={go} business={{ id: 'b1', tradeName: 'Asha Stores' } as never} />);
    expect(await screen.findByText('ST/9', {}, WAIT)).toBeTruthy();
    expect(screen.getAllByRole('button', { name: /^\d$/ }).map((b) => b.textContent)).toEqual(['1', '2', '3', '4', '5']);
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    await waitFor(() => expect(lists().at(-1)).toMatchObject({ page: '3' }), WAIT);
    fireEvent.click(screen.getByRole('tab', { name: 'To receive' }));
    await waitFor(() => expect(lists().at(-1)).toEqual({ page: '1', limit: '20', stage: 'READY_TO_RECEIVE' }), WAIT);
    fireEvent.click(screen.getByRole('button', { name: '2' }));
    fireEvent.change(screen.getByLabelText('Search purchase bills'), { target: { value: ' shree ' } });
    await waitFor(() => expect(lists().at(-1)).toEqual({ page: '1', limit: '20', stage: 'READY_TO_RECEIVE', search: 'shree' }), WAIT);
    expect(screen.getByText('Vendor bills and payables for Asha Stores — many filed straight from Smart Doc Scan.')).toBeTruthy();
    expect(screen.getByText(/Laxmi Oils · LO\/4 · ₹2,500.00 · Late by 3 day\(s\)/)).toBeTruthy();
    expect(screen.getByText('Showing 2 of 140 bills')).toBeTruthy();
  });

  it('a draft row has no return to the supplier; a received one does, with its label', ROOM, async () => {
    reply = () => envelope({ items: ROWS, pagination: { total: 2, totalPages: 1 }, summary: {} });
    const go = vi.fn();
    render(<Purchases go={go} />);
    const rows = await screen.findAllByTestId('bill-row', {}, WAIT);
    expect(within(rows[0]).getByText('Not in 2B yet')).toBeTruthy();
    expect(within(rows[1]).getByText('— draft —')).toBeTruthy();
    expect(within(rows[1]).getByText('No vendor yet')).toBeTruthy();
    fireEvent.click(within(rows[1]).getByRole('button', { name: /More/ }));
    expect(within(rows[1]).getByText('Pay supplier')).toBeTruthy();
    expect(within(rows[1]).queryByText('Return to supplier (debit note)')).toBeNull();
    fireEvent.click(within(rows[0]).getByRole('button', { name: /More/ }));
    fireEvent.click(within(rows[0]).getByText('Return to supplier (debit note)'));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'supplierDebitNote', billId: 'pb1', billLabel: 'ST/9 · Shree Traders' }), WAIT);
    fireEvent.click(within(rows[0]).getByRole('button', { name: 'Open · pay · take in' }));
    expect(go).toHaveBeenCalledWith({ name: 'purchaseBill', id: 'pb1' });
  });

  it('an empty page offers to scan or type a bill; a failed first page offers to try again', ROOM, async () => {
    const go = vi.fn();
    render(<Purchases go={go} />);
    expect(await screen.findByText('No supplier bills yet', {}, WAIT)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Enter one by hand' }));
    expect(go).toHaveBeenCalledWith({ name: 'newPurchaseBill' });
    fireEvent.click(screen.getByRole('button', { name: '+ New Purchase Bill' }));
    expect(go).toHaveBeenCalledTimes(2);
    cleanup();
    reply = () => failure(500, 'The cloud is resting');
    render(<Purchases go={go} />);
    expect(await screen.findByRole('button', { name: 'Try again' }, WAIT)).toBeTruthy();
  });
});
