// The cards beside a bill against a fake cloud: each card's main action, and nothing shown when
// the cloud has nothing for it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setReachable } from '../../cloud/transport';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { InvoiceView } from './InvoiceView';
import { AdvanceApplyCard, EyeTestVisitCard, InstalmentPlanCard, OnlineCollectionCard, ReadyForPickupCard } from './TradeCards';

const posted = (seen: SeenRequest[], method: string, path: string) => seen.filter((r) => r.method === method && r.path === path);
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const link = (status: string) => ({ id: 'l1', invoiceId: 's1', url: 'http://127.0.0.1:9/pay/tok', amountPaise: 30_000, status });

// A loaded machine draws the view slowly: waits give it honest room.
configure({ asyncUtilTimeout: 10_000 });

// A request still going when its test ends would meet the real fetch and mark the cloud unreachable for the
// next test: each test below waits for the reload its last action starts.
beforeEach(async () => { await freshShop('b1'); setReachable(true); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.restoreAllMocks(); setReachable(true); });

describe('the advance card', () => {
  it('puts the order\'s held advance against the bill', async () => {
    const { seen } = fakeFetch((r) => (r.path === '/invoices/s1/advance'
      ? envelope({ advance: { sourceType: 'SALES_ORDER', sourceId: 'so1', sourceNumber: 'SO/2026-27/4', heldPaise: 46_000 } }) : envelope({})));
    const applied = vi.fn();
    render(<AdvanceApplyCard invoiceId="s1" status="ISSUED" onApplied={applied} />);
    await screen.findByText('An advance of ₹460.00 taken on sale order SO/2026-27/4 can go against this bill.');
    fireEvent.click(button('Put the advance against the bill'));
    await waitFor(() => expect(applied).toHaveBeenCalledTimes(1));
    expect(posted(seen, 'POST', '/sales-orders/so1/apply-advance')).toHaveLength(1);
  }, 20_000);

  it('shows nothing when no advance is held', async () => {
    const { seen } = fakeFetch(() => envelope({ advance: null }));
    const { container } = render(<AdvanceApplyCard invoiceId="s1" status="ISSUED" onApplied={() => {}} />);
    await waitFor(() => expect(seen.length).toBeGreaterThan(0));
    expect(container.textContent).toBe('');
  }, 20_000);
});

describe('the online collection card', () => {
  const show = (onPaid = () => {}) => render(<OnlineCollectionCard invoiceId="s1" invoiceNumber="INV-7" balanceDuePaise={30_000} customerName="Asha"
    customerPhone="98250 12345" customerEmail="asha@example.com" shopName="Nayan Opticals" onPaid={onPaid} />);

  it('makes a link for the balance, shows it, and tells when it is paid', async () => {
    let paid = false;
    const { seen } = fakeFetch((r) => {
      if (r.method === 'GET' && r.path === '/payment-links/invoices/s1') return envelope({ link: null });
      if (r.method === 'POST' && r.path === '/payment-links/invoices/s1') return envelope(link('ACTIVE'), 201);
      if (r.path === '/payment-links/l1/refresh') return envelope(link(paid ? 'PAID' : 'ACTIVE'));
      return envelope({});
    });
    const onPaid = vi.fn();
    show(onPaid);
    fireEvent.click(await screen.findByRole('button', { name: 'Make a payment link' }));
    expect(((await screen.findByTestId('pay-link')) as HTMLInputElement).value).toBe('http://127.0.0.1:9/pay/tok');
    expect(posted(seen, 'POST', '/payment-links/invoices/s1')[0].body).toEqual({ amountPaise: 30_000 });
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    fireEvent.click(button('Send on WhatsApp'));
    expect(decodeURIComponent(String(open.mock.calls[0][0]))).toContain('Namaste Asha, ₹300.00 is due on bill INV-7. Pay here: http://127.0.0.1:9/pay/tok');
    expect(String(open.mock.calls[0][0])).toMatch(/^https:\/\/wa\.me\/919825012345\?/);

    fireEvent.click(button('Check if paid'));
    await waitFor(() => expect(posted(seen, 'POST', '/payment-links/l1/refresh')).toHaveLength(1));
    expect(onPaid).not.toHaveBeenCalled();
    paid = true;
    fireEvent.click(button('Check if paid'));
    await waitFor(() => expect(onPaid).toHaveBeenCalledTimes(1));
  }, 20_000);

  it('a live link can be stopped, and the card offers a new one; a refusal shows its message', async () => {
    fakeFetch((r) => {
      if (r.method === 'GET') return envelope({ link: link('ACTIVE') });
      if (r.path === '/payment-links/l1/cancel') return envelope(link('CANCELLED'));
      return failure(409, 'Nothing is due on this bill.', { code: 'NOTHING_DUE' });
    });
    show();
    fireEvent.click(await screen.findByRole('button', { name: 'Stop the link' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Make a payment link' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Nothing is due on this bill.');
  }, 20_000);
});

describe('the instalment card', () => {
  it('lists the plan and reminds of the first instalment not yet paid', async () => {
    fakeFetch(() => envelope({ items: [
      { seq: 1, dueOn: '2027-01-31', amountPaise: 10_000, paidPaise: 10_000, status: 'PAID' },
      { seq: 2, dueOn: '2027-02-28', amountPaise: 10_000, paidPaise: 2_500, status: 'PART_PAID' },
      { seq: 3, dueOn: '2027-03-31', amountPaise: 10_000, paidPaise: 0, status: 'DUE' },
    ] }));
    render(<InstalmentPlanCard invoiceId="s1" status="ISSUED" balanceDuePaise={17_500} customerName="Asha" customerPhone="9825012345"
      shopName="Nayan Opticals" invoiceNumber="INV-7" />);
    expect(await screen.findAllByTestId('instalment-row')).toHaveLength(3);
    expect(screen.getAllByTestId('instalment-row')[1].textContent).toContain('Part paid');
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    fireEvent.click(button('Send reminder'));
    expect(decodeURIComponent(String(open.mock.calls[0][0])))
      .toContain('Namaste Asha, instalment 2 of 3 on bill INV-7 is ₹75.00, due on 28 Feb 2027. Thank you — Nayan Opticals');
  }, 20_000);
});

describe('the ready-for-pickup card', () => {
  it.each([
    [{ status: 'ISSUED', readyOn: '2099-01-05', balance: 0 }, 'Namaste Asha, your order INV-7 will be ready on 5 Jan 2099. Thank you — Nayan Opticals'],
    [{ status: 'ISSUED', readyOn: '2026-01-05', balance: 12_000 }, 'Namaste Asha, your order INV-7 is ready for pickup. Balance to pay: ₹120.00. Thank you — Nayan Opticals'],
    [{ status: 'DRAFT', readyOn: '2026-01-05', balance: 0 }, null],
    [{ status: 'ISSUED', readyOn: null, balance: 0 }, null],
  ])('%o', ({ status, readyOn, balance }, text) => {
    render(<ReadyForPickupCard invoice={{ status, invoiceNumber: 'INV-7', balanceDuePaise: balance, tradeFields: readyOn ? { readyOn } : {} }}
      customerName="Asha" customerPhone={null} shopName="Nayan Opticals" />);
    expect(screen.queryByTestId('ready-message')?.textContent ?? null).toBe(text);
    if (text) expect(button('WhatsApp: order ready').disabled).toBe(true);
  });
});

describe('the eye-test card', () => {
  const visit = (id: string, invoiceId: string | null) => ({ id, visitedOn: '2026-12-01', testedBy: 'Dr Shah', rx: { rxRightSph: '-1.25' }, invoiceId });
  const show = (status = 'ISSUED') => render(<EyeTestVisitCard invoiceId="s1" contactId="c1" status={status} />);

  it('a linked visit shows its line and can be unlinked', async () => {
    const { seen } = fakeFetch((r) => (r.path === '/optical/visits/invoice/s1' ? envelope({ visit: visit('v1', 's1') }) : envelope({})));
    show();
    expect((await screen.findByTestId('eye-test-line')).textContent).toMatch(/^1 Dec 2026 · Dr Shah · Right eye -1\.25/);
    fireEvent.click(button('Unlink'));
    await waitFor(() => expect(posted(seen, 'PUT', '/optical/visits/v1/invoice')[0]?.body).toEqual({ invoiceId: null }));
    await waitFor(() => expect(posted(seen, 'GET', '/optical/visits/invoice/s1')).toHaveLength(2));
  }, 20_000);

  it('offers the customer\'s free visits to link, and removes one only after asking', async () => {
    const { seen } = fakeFetch((r) => {
      if (r.path === '/optical/visits/invoice/s1') return envelope({ visit: null });
      if (r.path === '/optical/visits/customer/c1') return envelope({ items: [visit('v1', 'other'), visit('v2', null), visit('v3', null)] });
      return envelope({});
    });
    show();
    expect(await screen.findAllByTestId('eye-test-row')).toHaveLength(2);
    fireEvent.click(screen.getAllByRole('button', { name: 'Link to this bill' })[0]);
    await waitFor(() => expect(posted(seen, 'PUT', '/optical/visits/v2/invoice')[0]?.body).toEqual({ invoiceId: 's1' }));
    await waitFor(() => expect(posted(seen, 'GET', '/optical/visits/customer/c1')).toHaveLength(2));
    const ask = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[1]);
    fireEvent.click(screen.getAllByRole('button', { name: 'Remove' })[1]);
    await waitFor(() => expect(posted(seen, 'DELETE', '/optical/visits/v3')).toHaveLength(1));
    await waitFor(() => expect(posted(seen, 'GET', '/optical/visits/customer/c1')).toHaveLength(3));
    expect(ask).toHaveBeenCalledWith('Remove this eye-test visit?');
  }, 20_000);

  it.each([['a draft with no visit', 'DRAFT'], ['an issued bill with no visits at all', 'ISSUED']])('%s shows nothing', async (_n, status) => {
    const { seen } = fakeFetch((r) => (r.path.startsWith('/optical/visits/invoice') ? envelope({ visit: null }) : envelope({ items: [] })));
    const { container } = show(status);
    await waitFor(() => expect(seen.length).toBe(status === 'DRAFT' ? 1 : 2));
    expect(container.textContent).toBe('');
  }, 20_000);
});

describe('in the invoice view', () => {
  it('an optical shop\'s issued bill carries the cards in their order', async () => {
    const bill = { id: 's1', status: 'ISSUED', invoiceNumber: 'INV-7', invoiceDate: '2026-12-01', totalPaise: 30_000, balanceDuePaise: 30_000,
      contactId: 'c1', contact: { displayName: 'Asha' }, patientName: 'Asha', tradeFields: { instalments: '3', readyOn: '2099-01-05' }, lines: [] };
    fakeFetch((r) => {
      if (r.path === '/invoices/s1') return envelope(bill);
      if (r.path === '/payment-links/invoices/s1') return envelope({ link: null });
      if (r.path === '/instalments/invoice/s1') return envelope({ items: [{ seq: 1, dueOn: '2027-01-31', amountPaise: 30_000, paidPaise: 0, status: 'DUE' }] });
      if (r.path === '/optical/visits/invoice/s1') return envelope({ visit: { id: 'v1', visitedOn: '2026-12-01', rx: { rxRightSph: '-1.25' }, invoiceId: 's1' } });
      return envelope([]);
    });
    render(<InvoiceView id="s1" go={() => {}} onSignedOut={() => {}} business={{ id: 'b1', industryType: 'retail', sections: ['optical'], tradeName: 'Nayan Opticals' }} />);
    const order = ['Collect online', 'Instalments', 'Eye-test visit', 'Tell the customer'];
    for (const name of order) await screen.findByRole('region', { name });
    const regions = screen.getAllByRole('region').map((r) => r.getAttribute('aria-label')).filter((n) => order.includes(String(n)));
    expect(regions).toEqual(order);
  }, 20_000);
});
