// The purchase bill form opened from a scanned bill: eight rows become eight lines with their
// amounts, the supplier is matched by GSTIN unless the user typed one first, a form total apart
// from the printed one says so, unsure boxes are marked, and nothing is sent until Save.
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade } from '../../trades/tradeStore';
import type { ScanDraft } from '../../assistant/scan/draft';
import { NewPurchaseBill } from '../editor/NewPurchaseBill';

const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };
const SHAH = { id: 'ct_shah', displayName: 'Shah Wholesale', type: 'VENDOR', gstin: '24AAACS1234F1ZY' };

// Eight rows at 5 %: each row's total is its quantity times cost plus the GST.
const ROWS = [['Basmati Rice', 10, 9000], ['Toor Dal', 5, 14000], ['Sugar', 20, 4400], ['Tea', 4, 22500],
  ['Salt', 12, 2000], ['Ghee', 2, 56000], ['Atta', 6, 3800], ['Jeera', 3, 30000]] as const;
const total = (q: number, c: number) => Math.round(q * c * 1.05);
const draft = (over: Partial<ScanDraft> = {}): ScanDraft => ({
  version: 2, documentKind: 'PURCHASE_BILL', relevance: 'BUSINESS', invoiceNumber: 'SW/101', invoiceDate: '2026-11-20',
  supplier: { name: 'Shah Wholesale Traders', gstin: '24aaacs1234f1zy' },
  lines: ROWS.map(([d, q, c], i) => ({ description: d, hsnCode: '1006', quantity: q, unitCostPaise: c, gstRateBps: 500, lineTotalPaise: total(q, c),
    needsReview: i === 3 ? ['qty', 'rate'] : [] })),
  totals: { totalPaise: ROWS.reduce((s, [, q, c]) => s + total(q, c), 0) }, pages: 1, questions: [], checks: [],
  ...over,
});

let seen: SeenRequest[] = [];
let contacts: () => Promise<Response> | Response = () => envelope({ items: [SHAH] });
const billPosts = () => seen.filter((r) => r.method === 'POST' && r.path === '/purchases/bills');

beforeEach(async () => {
  await freshShop('b1');
  setTrade('kirana');
  contacts = () => envelope({ items: [SHAH] });
  seen = fakeFetch((req) => (req.path.startsWith('/contacts') ? contacts()
    : req.path === '/purchases/bills' && req.method === 'POST' ? envelope({ id: 'pb_1', lines: [], totalPaise: 0, payablePaise: 0, paidPaise: 0 })
      : failure(404, 'Not here'))).seen;
}, 20_000);
afterEach(() => { cleanup(); vi.restoreAllMocks(); localStorage.clear(); });

const open = (d: ScanDraft) => render(<NewPurchaseBill go={vi.fn()} business={{ id: 'b1', stateCode: '24' }} scanV2 draft={d} />);

describe('a scanned bill in the purchase form', () => {
  it('fills eight lines with their amounts and picks the supplier by GSTIN; nothing is sent until Save', ROOM, async () => {
    open(draft());
    expect(await screen.findByTestId('pb-supplier-name', {}, WAIT)).toHaveProperty('textContent', 'Shah Wholesale');
    expect(screen.getByText('Matched to your supplier by GSTIN.')).toBeTruthy();
    expect(screen.getAllByTestId('purchase-line')).toHaveLength(8);
    const amounts = screen.getAllByTestId('line-amount').map((c) => c.textContent?.replace(/[^\d.]/g, ''));
    expect(amounts).toEqual(ROWS.map(([, q, c]) => (total(q, c) / 100).toFixed(2)));
    const card = screen.getByTestId('scan-summary');
    expect(within(card).getByText('8 rows read from the bill')).toBeTruthy();
    expect(within(card).getByText('Same as the paper')).toBeTruthy();
    expect((screen.getByLabelText('Supplier bill no.') as HTMLInputElement).value).toBe('SW/101');
    expect(billPosts()).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Save bill' }));
    await waitFor(() => expect(billPosts()).toHaveLength(1), WAIT);
    expect((billPosts()[0].body as { lines: unknown[]; contactId?: string }).lines).toHaveLength(8);
  });

  it('marks the boxes the reader was unsure of, and a typed box clears its mark', ROOM, async () => {
    open(draft());
    const row = screen.getAllByTestId('purchase-line')[3];
    const qty = within(row).getByLabelText('Qty');
    expect(qty.className).toContain('pb-ask');
    expect(within(row).getByLabelText('Unit cost (₹) *').className).toContain('pb-ask');
    expect(within(screen.getAllByTestId('purchase-line')[0]).getByLabelText('Qty').className).not.toContain('pb-ask');
    expect(screen.getAllByTestId('scan-notes')[3].textContent).toContain('Please check: Quantity, Unit cost (₹)');
    expect(screen.getByText('1 row has a box marked “Please check”.')).toBeTruthy();
    fireEvent.change(qty, { target: { value: '5' } });
    expect(within(screen.getAllByTestId('purchase-line')[3]).getByLabelText('Qty').className).not.toContain('pb-ask');
  });

  it('a form total apart from the printed one by a rupee or more says so, without the reader\'s own sum check', ROOM, async () => {
    open(draft({ totals: { totalPaise: 500000 }, checks: [{ code: 'ROWS_DONT_ADD_UP', message: 'Rows do not add up' }] }));
    const card = await screen.findByTestId('scan-summary');
    expect(within(card).getByText(/^Rows add up to .* but the bill says .*5,000\.00 — please check$/)).toBeTruthy();
    expect(within(card).queryByText('The rows do not add up to the total printed on the bill. A row may be missing or misread.')).toBeNull();
    expect(within(card).queryByText('Same as the paper')).toBeNull();
  });

  it('a supplier name typed before the list loads is kept; an unread date is marked until changed', ROOM, async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => { release = r; });
    contacts = async () => { await held; return envelope({ items: [SHAH] }); };
    open(draft({ questions: [{ code: 'BILL_DATE' }], invoiceDate: null }));
    const search = await screen.findByRole('combobox', { name: 'Search suppliers' }, WAIT);
    fireEvent.change(search, { target: { value: 'Mehta Agencies' } });
    release();
    // The cloud's answer is in: the search lists the supplier, and the scan did not pick it.
    await screen.findByText('Shah Wholesale', {}, WAIT);
    expect(screen.queryByTestId('pb-supplier-name')).toBeNull();
    expect((screen.getByRole('combobox', { name: 'Search suppliers' }) as HTMLInputElement).value).toBe('Mehta Agencies');
    const date = screen.getByLabelText(/^Bill date/);
    expect(date.className).toContain('pb-ask');
    fireEvent.change(date, { target: { value: '2026-11-19' } });
    expect(screen.getByLabelText(/^Bill date/).className).not.toContain('pb-ask');
    expect(screen.queryByText('The date could not be read. Today’s date is filled in — set the date on the bill.')).toBeNull();
  });
});
