import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetLocalDbForTests } from '../../cloud/localdb';
import { RecordPaymentForm } from './RecordPayment';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  localStorage.clear();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const SLOW = 20_000;
const BILL = { id: 'in1', invoiceNumber: 'INV-1', invoiceDate: '2026-12-01', totalPaise: 10000, balanceDuePaise: 10000, contactId: 'c1' };

/** A small cloud: one customer owing ₹50 opening and a ₹100 bill; `allocate` answers each allocation. */
function cloud(allocate: (req: SeenRequest) => Response | Promise<Response>) {
  let openingLeft = 5000;
  return fakeFetch(async (req) => {
    if (req.method === 'GET' && req.path.startsWith('/contacts')) return envelope({ items: [{ id: 'c1', displayName: 'Kavya Caterers', type: 'CUSTOMER' }] });
    if (req.method === 'GET' && req.path.startsWith('/invoices')) return envelope({ items: [BILL] });
    if (req.path === '/payments/opening-balance/c1') return envelope({ contactId: 'c1', openingBalancePaise: 5000, outstandingPaise: openingLeft });
    if (req.method === 'POST' && req.path === '/payments') return envelope({ id: 'pm1', ...(req.body as object) }, 201);
    if (req.method === 'POST' && req.path === '/payments/pm1/allocate') {
      const reply = await allocate(req);
      if (reply.ok) openingLeft -= (req.body as { openingBalancePaise?: number }).openingBalancePaise ?? 0;
      return reply;
    }
    return failure(404, 'No such endpoint');
  });
}
const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const posts = (seen: SeenRequest[]) => seen.filter((r) => r.method === 'POST');

async function pickKavya() {
  await screen.findByRole('option', { name: 'Kavya Caterers' }, { timeout: 10_000 });
  type('Received from', 'c1');
  await screen.findByLabelText('Settle against INV-1', undefined, { timeout: 10_000 });
}

describe('recording a payment', () => {
  it('₹120 oldest first: ₹50 to the opening balance and ₹70 to the bill; a lost allocation is retried alone under its key', async () => {
    // The connection is down for the allocation until the clerk has seen the failure.
    let down = true;
    const c = cloud(() => {
      if (down) throw new TypeError('Failed to fetch');
      return envelope({ allocations: [{ invoice: { invoiceNumber: 'INV-1', balanceDuePaise: 3000 } }], openingBalanceAppliedPaise: 5000, unappliedAmountPaise: 0 });
    });
    render(<RecordPaymentForm />);
    await pickKavya();
    type('Amount received (₹)', '120');
    fireEvent.click(screen.getByRole('button', { name: 'Oldest first' }));
    expect((screen.getByLabelText('Settle against Opening balance') as HTMLInputElement).value).toBe('50.00');
    expect((screen.getByLabelText('Settle against INV-1') as HTMLInputElement).value).toBe('70.00');
    fireEvent.click(screen.getByRole('button', { name: /^Record ₹120/ }));
    await screen.findByText(/recorded, but the connection dropped before it was set against the bills/, undefined, { timeout: 10_000 });
    down = false;
    // What was typed stays for the second press.
    expect((screen.getByLabelText('Settle against INV-1') as HTMLInputElement).value).toBe('70.00');
    fireEvent.click(screen.getByRole('button', { name: /^Record ₹120/ }));
    await screen.findByText(/INV-1/, { selector: '[role=status]' }, { timeout: 10_000 });
    const sent = posts(c.seen);
    const creates = sent.filter((r) => r.path === '/payments');
    const allocs = sent.filter((r) => r.path.endsWith('/allocate'));
    expect(creates).toHaveLength(1);
    expect(creates[0].body).toMatchObject({ source: 'CASH', amountPaise: 12000, contactId: 'c1', payerName: 'Kavya Caterers', forInvoices: [{ invoiceId: 'in1', amountPaise: 7000 }] });
    expect(creates[0].body).not.toHaveProperty('receivedAt');
    expect(allocs.length).toBeGreaterThanOrEqual(2);
    expect(new Set(allocs.map((r) => r.headers['idempotency-key'])).size).toBe(1);
    expect(allocs[0].body).toEqual({ allocations: [{ invoiceId: 'in1', amountPaise: 7000 }], openingBalancePaise: 5000 });
    expect(screen.getByRole('status').textContent).toMatch(/opening balance is now fully paid/);
    expect((screen.getByLabelText('Amount received (₹)') as HTMLInputElement).value).toBe('');
  }, SLOW);

  it.each([
    ['settling more than the receipt', '50', '60', /more than the receipt is worth/],
    ['an amount that cannot be read', '120', '7o', /cannot be read/],
  ])('refuses to save when %s', async (_name, amount, settle, why) => {
    const c = cloud(() => envelope({}));
    render(<RecordPaymentForm />);
    await pickKavya();
    type('Amount received (₹)', amount);
    type('Settle against INV-1', settle);
    expect(screen.getByRole('alert').textContent).toMatch(why);
    expect((screen.getByRole('button', { name: /^Record ₹/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(posts(c.seen)).toHaveLength(0);
  }, SLOW);

  it('without a party the payment waits unallocated in the inbox, dated the day chosen', async () => {
    const c = cloud(() => envelope({}));
    render(<RecordPaymentForm />);
    await screen.findByText('Pick a customer to see what they owe.', undefined, { timeout: 10_000 });
    type('Amount received (₹)', '80');
    type('Date received', '2026-01-02');
    fireEvent.click(screen.getByRole('button', { name: /^Record ₹80/ }));
    await screen.findByText('Recorded ₹80.00. It is unallocated and waiting in the payments inbox.', undefined, { timeout: 10_000 });
    const sent = posts(c.seen);
    expect(sent).toHaveLength(1);
    expect(sent[0].body).toEqual({ source: 'CASH', amountPaise: 8000, receivedAt: '2026-01-02' });
  }, SLOW);

  it('without a connection says the payment was not recorded, and keeps the form as typed', async () => {
    const c = cloud(() => envelope({}));
    const tried: string[] = [];
    vi.stubGlobal('fetch', async (url: string, init: RequestInit = {}) => {
      if (init.method === 'POST') { tried.push(String(url)); throw new TypeError('Failed to fetch'); }
      return c.fn(url, init);
    });
    render(<RecordPaymentForm />);
    await pickKavya();
    type('Amount received (₹)', '60');
    fireEvent.click(screen.getByRole('button', { name: /^Record ₹60/ }));
    const line = await screen.findByRole('alert', undefined, { timeout: 10_000 });
    expect(line.textContent).toMatch(/^This payment was not recorded: recording a payment needs a connection/);
    expect(line.textContent).not.toMatch(/kept on this computer/);
    expect((screen.getByLabelText('Amount received (₹)') as HTMLInputElement).value).toBe('60');
    expect((screen.getByLabelText('Received from') as HTMLSelectElement).value).toBe('c1');
    expect(tried.length).toBeGreaterThan(0);
    expect(posts(c.seen)).toHaveLength(0);
  }, SLOW);

  it('a result line belongs to its party: choosing another customer clears it', async () => {
    cloud(() => envelope({}));
    render(<RecordPaymentForm />);
    await pickKavya();
    type('Amount received (₹)', '40');
    fireEvent.click(screen.getByRole('button', { name: /^Record ₹40/ }));
    await screen.findByRole('status', undefined, { timeout: 10_000 });
    type('Received from', '');
    expect(screen.queryByRole('status')).toBeNull();
  }, SLOW);

  it('opened from a bill settles that bill at once', async () => {
    cloud(() => envelope({}));
    render(<RecordPaymentForm prefill={{ contactId: 'c1', invoiceId: 'in1' }} />);
    await waitFor(() => expect((screen.getByLabelText('Settle against INV-1') as HTMLInputElement).value).toBe('100.00'), { timeout: 10_000 });
    expect((screen.getByLabelText('Amount received (₹)') as HTMLInputElement).value).toBe('100.00');
  }, SLOW);
});
