// The invoice view against a fake cloud: a draft's buttons and issue, cancel only while unpaid and
// with a reason, the credit-note offer for a bill already sent, and payments online and offline.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { all, applyServerRows, normalise } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { InvoiceView } from './InvoiceView';
import { rupeesToPaise } from './invoiceViewRules';

const business = { id: 'b1', industryType: 'kirana', tradeName: 'Ganesh Kirana' };
const base = { id: 's1', status: 'ISSUED', invoiceNumber: 'INV-7', invoiceDate: '2026-12-01', totalPaise: 30_000, balanceDuePaise: 30_000,
  contactId: 'c1', contact: { displayName: 'Mehta Traders' }, lines: [{ id: 'x', sourceName: 'Rice 5 kg', hsnCode: '1006', quantity: '2', unitPricePaise: 15_000, lineTotalPaise: 30_000 }] };

function cloud(bill: Record<string, unknown>, extra: (r: SeenRequest) => Response | null = () => null) {
  return fakeFetch((r) => extra(r) ?? (r.path === '/invoices/s1' ? envelope(bill) : envelope([])));
}
const show = () => render(<InvoiceView id="s1" go={() => {}} onSignedOut={() => {}} business={business} />);
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

// A request the last test's screen left in flight gets an answer, not the real network, so its
// failure cannot mark this test's cloud unreachable.
beforeEach(async () => { fakeFetch(() => failure(404, 'Not here')); await freshShop('b1'); setReachable(true); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

describe('the invoice view', () => {
  it('a draft shows its own buttons and no number; issuing sends the issue', async () => {
    const { seen } = cloud({ ...base, status: 'DRAFT', invoiceNumber: null });
    show();
    await screen.findByRole('heading', { name: 'Draft invoice' });
    expect(screen.getByText('— at issue —')).toBeTruthy();
    for (const name of ['Discard draft', 'Edit', 'Issue invoice']) expect(button(name)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Record payment' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'History' })).toBeNull();
    fireEvent.click(button('Issue invoice'));
    fireEvent.click(button('Yes, issue it'));
    await waitFor(() => expect(seen.some((r) => r.method === 'POST' && r.path === '/invoices/s1/issue')).toBe(true));
  }, 20_000);

  it.each([
    ['a draft with no advance', { status: 'DRAFT', invoiceNumber: null }, null, null],
    ['a draft carrying an order advance', { status: 'DRAFT', invoiceNumber: null, advanceAppliedPaise: 5_000, balanceDuePaise: 25_000 }, '₹50.00', '₹250.00'],
    ['an issued bill', {}, null, '₹300.00'],
  ])('%s shows the advance applied and the balance', async (_n, fields, advance, balance) => {
    cloud({ ...base, ...fields });
    show();
    await screen.findByTestId('bill-total');
    expect(screen.queryByTestId('advance-applied')?.textContent ?? null).toBe(advance);
    expect(screen.queryByTestId('balance-due')?.textContent ?? null).toBe(balance);
  }, 20_000);

  it.each([
    ['unpaid', {}, true],
    ['part paid', { balanceDuePaise: 10_000, amountPaidPaise: 20_000 }, false],
    ['from the old app', { origin: 'IMPORTED' }, false],
  ])('an issued bill %s offers cancel: %s', async (_n, fields, offered) => {
    cloud({ ...base, ...fields });
    show();
    await screen.findByRole('heading', { name: 'INV-7' });
    expect(screen.queryByRole('button', { name: 'Cancel invoice' }) !== null).toBe(offered);
  }, 20_000);

  it.each([
    ['issued', {}, true],
    ['cancelled', { status: 'CANCELLED' }, false],
    ['a draft', { status: 'DRAFT', invoiceNumber: null }, false],
  ])('the print and share card shows for a bill %s: %s', async (_n, fields, shown) => {
    cloud({ ...base, ...fields });
    show();
    await screen.findByTestId('bill-total');
    // The card comes after the bill's own reads: in a loaded run of the whole suite, past the default second.
    await waitFor(() => expect(screen.queryByRole('group', { name: 'Paper' }) !== null).toBe(shown), { timeout: 10_000 });
  }, 20_000);

  it.each([
    ['issued and saved for its e-way bill', {}, 'eway', [{ name: 'eInvoice', invoiceId: 's1' }]],
    ['a draft saved for its e-way bill', { status: 'DRAFT', invoiceNumber: null }, 'eway', []],
    ['issued and saved to review', {}, undefined, []],
  ])('a bill %s opens the e-invoice desk: %j', async (_n, fields, then, wentTo) => {
    cloud({ ...base, ...fields });
    const go = vi.fn();
    render(<InvoiceView id="s1" then={then} go={go} onSignedOut={() => {}} business={business} />);
    await screen.findByTestId('bill-total');
    await waitFor(() => expect(go.mock.calls.map((c) => c[0])).toEqual(wentTo));
  }, 20_000);

  it('an issued bill\'s menu opens its e-invoice and e-way bill', async () => {
    cloud(base);
    const go = vi.fn();
    render(<InvoiceView id="s1" go={go} onSignedOut={() => {}} business={business} />);
    await screen.findByRole('heading', { name: 'INV-7' });
    fireEvent.click(button('More actions'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'E-invoice & e-way bill' }));
    expect(go).toHaveBeenCalledWith({ name: 'eInvoice', invoiceId: 's1' });
  }, 20_000);

  it('an issued bill\'s History lists each change with its reason from the cloud', async () => {
    const { seen } = cloud(base, (r) => r.path === '/trust/history/invoice/s1'
      ? envelope({ items: [{ at: '2026-12-02T05:00:00Z', action: 'EDITED', reason: 'customer took one more', totalPaise: 45_000 }] }) : null);
    show();
    await screen.findByRole('heading', { name: 'INV-7' });
    fireEvent.click(button('History'));
    expect(await screen.findByText('customer took one more')).toBeTruthy();
    expect(screen.getByText('Changed')).toBeTruthy();
    expect(seen.some((r) => r.path === '/trust/history/invoice/s1')).toBe(true);
  }, 20_000);

  it('a cancel needs a reason; a bill already sent turns into the credit-note offer', async () => {
    const { seen } = cloud(base, (r) => (r.path === '/invoices/s1/cancel'
      ? failure(409, 'Sent to the customer', { code: 'CANCEL_AFTER_SENT' }) : null));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel invoice' }));
    expect(button('Yes, cancel it').disabled).toBe(true);
    fireEvent.click(button('Wrong price'));
    expect(button('Yes, cancel it').disabled).toBe(false);
    fireEvent.click(button('Yes, cancel it'));
    await screen.findByRole('button', { name: 'Make a credit note' });
    expect(seen.find((r) => r.path === '/invoices/s1/cancel')?.body).toEqual({ reason: 'Wrong price' });
  }, 20_000);

  it.each([
    ['the owner, allowed an override', true],
    ['a clerk, not allowed one', false],
  ])('cancelling a bill already sent, as %s', async (_n, canOverride) => {
    const { seen } = cloud(base, (r) => (r.path === '/invoices/s1/cancel' && !(r.body as { sentOverrideReason?: string }).sentOverrideReason
      ? failure(409, 'Sent to the customer', { code: 'CANCEL_AFTER_SENT', canOverride }) : r.path === '/invoices/s1/cancel' ? envelope({ ...base, status: 'CANCELLED' }) : null));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel invoice' }));
    fireEvent.click(button('Duplicate bill'));
    fireEvent.click(button('Yes, cancel it'));
    await screen.findByRole('button', { name: 'Make a credit note' }, { timeout: 5000 });
    expect(screen.queryByRole('button', { name: 'Cancel it anyway…' }) !== null).toBe(canOverride);
    if (!canOverride) return;
    fireEvent.click(button('Cancel it anyway…'));
    expect(screen.getByText('This breaks the rule that a bill your customer already holds is changed only by a credit note (CGST Act s.34). You are responsible.')).toBeTruthy();
    const why = screen.getByLabelText('Why a credit note will not do (at least 10 letters)');
    fireEvent.change(why, { target: { value: '  ninechars  ' } });
    expect(button('Cancel it - I am responsible').disabled).toBe(true);
    fireEvent.change(why, { target: { value: ' goods came back sealed ' } });
    fireEvent.click(button('Cancel it - I am responsible'));
    await waitFor(() => expect(seen.filter((r) => r.path === '/invoices/s1/cancel').map((r) => r.body)).toEqual([
      { reason: 'Duplicate bill' }, { reason: 'Duplicate bill', sentOverrideReason: 'goods came back sealed' }]));
  }, 20_000);

  it('old gold worth more than the bill is offered as payment up to what is due, and the rest is owed to the customer', async () => {
    cloud({ ...base, totalPaise: 300_000, balanceDuePaise: 300_000, tradeFields: { oldValuePaise: 500_000, oldWt: '6' } });
    const go = vi.fn();
    render(<InvoiceView id="s1" go={go} onSignedOut={() => {}} business={business} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Take old gold as payment' }, { timeout: 5000 }));
    expect(go).toHaveBeenCalledWith({ name: 'recordPayment', prefill: { contactId: 'c1', invoiceId: 's1', amountPaise: 300_000, source: 'OTHER', reference: 'Exchange' } });
    expect(screen.getByRole('note').textContent).toBe('The old item is worth ₹2,000.00 more than this bill: you owe the customer that much.');
  }, 20_000);

  it('an issued bill shows its pages as the cloud prints them, in the layout chosen for it', async () => {
    const page = (t: string) => envelope({ printFormat: 'A4', pageCount: 1, pages: [{ image: `data:image/svg+xml,${t}`, width: 595, height: 842 }] });
    // Its own number: pages kept from the other tests' bill must not answer for it.
    const { seen } = cloud({ ...base, invoiceNumber: 'INV-8' }, (r) => {
      if (r.path === '/billing-deliveries/templates') return envelope({ templates: [{ id: 'CLASSICAL', defaultFor: ['invoice'] }], defaults: {} });
      if (r.path.startsWith('/billing-deliveries/documents/INVOICE/s1/pages')) return page(new URL(r.url, 'http://x').searchParams.get('template') ?? 'default');
      return null;
    });
    show();
    const img = await screen.findByAltText('INV-8 — page 1 of 1', undefined, { timeout: 5000 });
    expect(img.getAttribute('src')).toBe('data:image/svg+xml,default');
    expect(screen.getByText('This is the bill exactly as it prints and is sent.')).toBeTruthy();
    expect(screen.queryByTestId('bill-total')).toBeNull();
    const layout = screen.getByLabelText('Print layout') as HTMLSelectElement;
    expect(layout.selectedOptions[0].textContent).toBe('Classic (your default)');
    fireEvent.change(layout, { target: { value: 'MINIMAL' } });
    await waitFor(() => expect(screen.getByAltText('INV-8 — page 1 of 1').getAttribute('src')).toBe('data:image/svg+xml,MINIMAL'), { timeout: 5000 });
    const asked = seen.filter((r) => r.path.includes('/pages')).map((r) => new URL(r.url, 'http://x').searchParams.get('template'));
    expect(asked).toEqual([null, 'MINIMAL']);
  }, 20_000);

  it('records a payment online and allocates it to the bill', async () => {
    const { seen } = cloud(base, (r) => (r.method === 'POST' && r.path === '/payments' ? envelope({ id: 'p1' }) : null));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Record payment' }));
    fireEvent.change(screen.getByLabelText(/Amount received/), { target: { value: '400' } });
    expect(button('Record ₹400.00').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText(/Amount received/), { target: { value: '120' } });
    fireEvent.change(screen.getByLabelText('How it was paid'), { target: { value: 'UPI' } });
    fireEvent.click(button('Record ₹120.00'));
    await waitFor(() => expect(seen.some((r) => r.path === '/payments/p1/allocate')).toBe(true));
    expect(seen.find((r) => r.path === '/payments')?.body).toMatchObject({ source: 'UPI', amountPaise: 12_000, contactId: 'c1' });
    expect(seen.find((r) => r.path === '/payments/p1/allocate')?.body).toEqual({ allocations: [{ invoiceId: 's1', amountPaise: 12_000 }] });
  }, 20_000);

  it('offline a part payment is kept on this computer to be sent', async () => {
    const bill = base;
    fakeFetch((r) => (r.path === '/invoices/s1' ? envelope(bill) : (() => { throw new TypeError('Failed to fetch'); })()));
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Record payment' }));
    setReachable(false);
    await screen.findByText(/No connection — this is saved on this computer/);
    fireEvent.change(screen.getByLabelText(/Amount received/), { target: { value: '50' } });
    fireEvent.click(button('Record ₹50.00'));
    await waitFor(async () => expect((await all('payments')).map((p) => [p.invoiceServerId, p.receivedPaise, p.source])).toEqual([['s1', 5_000, 'CASH']]));
  }, 20_000);

  it('offline, an issued bill kept on this computer opens from that copy, marked as such', async () => {
    await applyServerRows('invoices', [normalise({ ...base, balanceDuePaise: 10_000, amountPaidPaise: 20_000 })]);
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    show();
    expect((await screen.findByRole('note', undefined, { timeout: 10_000 })).textContent).toMatch(/copy of the bill kept on this computer/);
    expect(screen.getByRole('heading', { name: 'INV-7' })).toBeTruthy();
    expect(screen.getAllByText('Rice 5 kg').length).toBeGreaterThan(0);
    expect(screen.queryByText('Could not reach Quorvel')).toBeNull();
  }, 20_000);

  it('offline, a bill not kept here still says it could not be reached', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    show();
    await screen.findByText('Could not reach Quorvel', undefined, { timeout: 10_000 });
  }, 20_000);

  it('a payment whose answer is lost is kept and sent again as the very same request, so the cloud records it once', async () => {
    let lost = true;
    const { seen } = cloud(base, (r) => {
      if (r.method === 'POST' && r.path === '/payments') {
        if (lost) throw new TypeError('Failed to fetch');
        return envelope({ id: 'p9' }, 201);
      }
      if (r.path === '/payments/p9/allocate') return envelope({ allocations: [] });
      if (r.path === '/payments/p9') return envelope({ id: 'p9', unappliedAmountPaise: 0 });
      return null;
    });
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Record payment' }));
    fireEvent.change(screen.getByLabelText(/Amount received/), { target: { value: '60' } });
    fireEvent.click(button('Record ₹60.00'));
    await waitFor(async () => expect((await all('payments')).length).toBe(1), { timeout: 10_000 });
    const [kept] = await all('payments');
    const first = seen.find((r) => r.method === 'POST' && r.path === '/payments')!;
    expect(kept).toMatchObject({ _sync: 'pending', invoiceServerId: 's1', receivedPaise: 6_000, source: 'CASH' });
    expect(first.headers['idempotency-key']).toBe(`pay:${kept.id}`);
    lost = false;
    setReachable(true);
    const { pushPayments } = await import('../../cloud/sync/pushPayments');
    expect((await pushPayments()).sent).toBe(1);
    const sends = seen.filter((r) => r.method === 'POST' && r.path === '/payments');
    expect(new Set(sends.map((r) => r.headers['idempotency-key']))).toEqual(new Set([`pay:${kept.id}`]));
    expect(sends.every((r) => JSON.stringify(r.body) === JSON.stringify(first.body))).toBe(true);
    expect(seen.filter((r) => r.path === '/payments/p9/allocate').map((r) => r.headers['idempotency-key'])).toEqual([`pay-alloc:${kept.id}`]);
    expect((await all('payments'))[0]).toMatchObject({ _sync: 'synced', serverId: 'p9' });
  }, 20_000);

  // The history's rows are shares set against the bill, each with its own id; the payment they
  // belong to is named inside them, and that is where a receipt or a correction goes.
  const history = [
    { id: 'al1', amountPaise: 20_000, reversedAt: null, payment: { id: 'p1', source: 'UPI', receivedAt: '2026-12-02T06:00:00Z', reference: 'UTR 881' } },
    { id: 'al0', amountPaise: 5_000, reversedAt: '2026-12-03T05:00:00Z', payment: { id: 'p0', source: 'CASH', receivedAt: '2026-12-01T05:00:00Z' } },
  ];
  const withHistory = (extra: (r: SeenRequest) => Response | null) => cloud({ ...base, balanceDuePaise: 10_000 },
    (r) => (r.path === '/payments/invoices/s1/history' ? envelope({ items: history }) : extra(r)));

  it('a payment that stands offers its receipt card for its own payment, a reversed one offers nothing', async () => {
    const { seen } = withHistory((r) => {
      if (r.path === '/payments/p1/receipt') return envelope({ id: 'r1' });
      return r.path === '/payments/receipts/r1/preview' ? envelope({ receipt: { id: 'r1', status: 'CREATED' }, fileName: 'r.pdf', html: '<p>r</p>' }) : null;
    });
    show();
    await waitFor(() => expect(screen.getAllByTestId('payment-row')).toHaveLength(2), { timeout: 5000 });
    const [standing, reversed] = screen.getAllByTestId('payment-row');
    expect(standing.textContent).toContain('02 Dec 2026 · UPI · UTR 881');
    expect(reversed.querySelector('button')).toBeNull();
    expect(reversed.style.textDecoration).toBe('line-through');
    fireEvent.click(within(standing).getByRole('button', { name: 'Receipt' }));
    await screen.findByRole('region', { name: 'Payment receipt' });
    // The stand-in answers the pages with an empty list: the receipt's own page shows instead.
    expect((await screen.findByTitle('Payment receipt')).getAttribute('srcdoc')).toBe('<p>r</p>');
    expect(seen.filter((r) => r.method === 'POST' && r.path.endsWith('/receipt')).map((r) => r.path)).toEqual(['/payments/p1/receipt']);
    fireEvent.click(button('Close'));
    expect(screen.queryByTestId('receipt-card')).toBeNull();
  }, 20_000);

  it('a correction loads its payment, refuses an amount that is not rupees, and sends only what changed', async () => {
    const { seen } = withHistory((r) => (r.path === '/payments/p1' ? envelope({ id: 'p1', amountPaise: 20_000, source: 'UPI', receivedAt: '2026-12-02T06:00:00Z' }) : null));
    show();
    await waitFor(() => expect(screen.getAllByTestId('payment-row')).toHaveLength(2), { timeout: 5000 });
    fireEvent.click(within(screen.getAllByTestId('payment-row')[0]).getByRole('button', { name: 'Correct' }));
    const form = await screen.findByRole('form', { name: 'Correct' }, { timeout: 5000 });
    await waitFor(() => expect((within(form).getByLabelText('Amount (₹)') as HTMLInputElement).value).toBe('200.00'));
    expect((within(form).getByLabelText('Date') as HTMLInputElement).value).toBe('2026-12-02');
    fireEvent.change(within(form).getByLabelText('Amount (₹)'), { target: { value: 'abc' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save' }));
    expect(within(form).getByRole('alert').textContent).toBe('Type the amount in rupees.');
    fireEvent.change(within(form).getByLabelText('Amount (₹)'), { target: { value: '150' } });
    fireEvent.click(within(form).getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(seen.filter((r) => r.method === 'PATCH').map((r) => [r.path, r.body])).toEqual([['/payments/p1', { amountPaise: 15_000 }]]));
    await waitFor(() => expect(screen.queryByRole('form', { name: 'Correct' })).toBeNull());
  }, 20_000);

  it.each([['120', 12_000], ['0.5', 50], ['1,250.75', 125_075], ['0', null], ['12.345', null], ['abc', null]])('reads rupees %s as %s paise', (text, paise) => {
    expect(rupeesToPaise(text)).toBe(paise);
  });
});
