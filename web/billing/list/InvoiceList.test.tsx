// The invoice list against a fake cloud: offline it shows the kept bills with the waiting ones
// first; online its pages follow the cloud's cursors; a cancel is offered only on an unpaid bill.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { resetAiConsentForTests } from '../../assistant/consent';
import { InvoiceList } from './InvoiceList';

const business = { id: 'b1', industryType: 'kirana', tradeName: 'Ganesh Kirana' };
const synced = (n: number) => ({ id: `l${n}`, serverId: `s${n}`, invoiceNumber: `INV-${n}`, status: 'ISSUED', invoiceDate: `2026-12-0${n}`,
  totalPaise: 10_000 * n, balanceDuePaise: 10_000 * n, _sync: 'synced' });
const waiting = { id: 'w1', serverId: null, offline: { number: 'OFF/0001' }, status: 'ISSUED', invoiceDate: '2026-12-09', contactLocalId: 'c1',
  totalPaise: 5_000, _sync: 'pending' };
const cloudBill = (n: number, fields: Record<string, unknown> = {}) => ({ id: `s${n}`, invoiceNumber: `INV-${n}`, status: 'ISSUED', totalPaise: 10_000,
  balanceDuePaise: 10_000, invoiceDate: '2026-12-01', ...fields });

beforeEach(async () => {
  await freshShop('b1');
  resetAiConsentForTests();
  await putRows('invoices', [synced(1), synced(2), waiting] as never);
  await putRows('contacts', [{ id: 'c1', serverId: null, displayName: 'Mehta Traders', _sync: 'pending' }] as never);
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); setReachable(true); });

const numbers = () => screen.queryAllByTestId('invoice-row').map((r) => r.querySelector('b')?.textContent);

describe('the invoice list', () => {
  it('offline shows the kept bills with the waiting one above them and counts them on this computer', async () => {
    fakeFetch(() => { throw new TypeError('Failed to fetch'); });
    setReachable(false);
    render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toEqual(['INV-2', 'INV-1']), { timeout: 5000 });
    const local = screen.getByTestId('local-bill');
    expect(local.textContent).toContain('OFF/0001');
    expect(local.textContent).toContain('Mehta Traders');
    expect(local.textContent).toContain('Numbered on this computer — sends when the connection returns');
    expect(local.textContent).toContain('Offline · waiting to sync');
    expect(screen.getByTestId('invoice-footer').textContent).toBe('3 invoices on this computer');
  }, 20_000);

  it('draws one page of a big shop\'s kept bills, newest first, online before the cloud answers and offline by page', async () => {
    const many = Array.from({ length: 45 }, (_, i) => ({ ...synced(1), id: `k${i}`, serverId: `sk${i}`, invoiceNumber: `K-${i}`,
      invoiceDate: `2026-11-${String(1 + (i % 28)).padStart(2, '0')}T${String(i % 24).padStart(2, '0')}:00:00Z` }));
    await putRows('invoices', many as never);
    const newest = [...many].sort((a, b) => b.invoiceDate.localeCompare(a.invoiceDate)).map((b) => b.invoiceNumber);
    let answer: (() => void) | null = null;
    fakeFetch((r) => (r.path.startsWith('/invoices?') ? new Promise<Response>((done) => { answer = () => done(envelope({ items: [], pagination: { total: 0 } })); })
      : envelope({ items: [], state: [] })));
    const online = render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toHaveLength(20), { timeout: 5000 });
    expect(numbers()).toEqual(['INV-2', 'INV-1', ...newest].slice(0, 20));
    expect(answer).not.toBeNull();
    online.unmount();

    setReachable(false);
    render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toHaveLength(20), { timeout: 5000 });
    expect(screen.getByTestId('invoice-footer').textContent).toBe('48 invoices on this computer');
    const pager = screen.getByTestId('invoice-footer').parentElement!;
    fireEvent.click(within(pager).getByRole('button', { name: '3' }));
    await waitFor(() => expect(numbers()).toEqual(['INV-2', 'INV-1', ...newest].slice(40)), { timeout: 5000 });
  }, 20_000);

  it('page 3 sends the cursor page 2 gave; a new search starts at page 1 without one', async () => {
    const asked: SeenRequest[] = [];
    fakeFetch((r) => {
      if (r.path.startsWith('/invoices/status-counts')) return envelope({ all: 240, paid: 0, pending: 240, overdue: 0, draft: 0, sent: 0, cancelled: 0 });
      if (r.path.startsWith('/invoices')) {
        asked.push(r);
        const page = Number(new URL(r.url, 'http://x').searchParams.get('page'));
        return envelope({ items: [cloudBill(page * 100)], pagination: { page, total: 240, totalPages: 12, nextCursor: `after-${page}` } });
      }
      if (r.path.startsWith('/consent')) return envelope({ state: [] });
      return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
    });
    render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toEqual(['INV-100']), { timeout: 5000 });
    const pager = screen.getByTestId('invoice-footer').parentElement!;
    expect(within(pager).getAllByRole('button').map((b) => b.textContent)).toEqual(['‹', '1', '2', '3', '4', '5', '›']);
    expect(screen.getByRole('tab', { name: /Unpaid/ }).textContent).toBe('Unpaid240');
    fireEvent.click(within(pager).getByRole('button', { name: '2' }));
    await waitFor(() => expect(numbers()).toEqual(['INV-200']), { timeout: 5000 });
    fireEvent.click(within(pager).getByRole('button', { name: '›' }));
    await waitFor(() => expect(numbers()).toEqual(['INV-300']), { timeout: 5000 });
    const params = (r: SeenRequest) => new URL(r.url, 'http://x').searchParams;
    expect(params(asked.at(-1)!).get('cursor')).toBe('after-2');
    fireEvent.change(screen.getByLabelText('Search invoices…'), { target: { value: 'mehta' } });
    await waitFor(() => expect(params(asked.at(-1)!).get('search')).toBe('mehta'), { timeout: 5000 });
    expect(params(asked.at(-1)!).get('page')).toBe('1');
    expect(params(asked.at(-1)!).get('cursor')).toBeNull();
  }, 20_000);

  it('offers "Cancel invoice" on an unpaid bill only, and opens a bill on a press', async () => {
    fakeFetch((r) => {
      if (r.path.startsWith('/invoices/status-counts')) return envelope({});
      if (r.path.startsWith('/invoices')) return envelope({ items: [cloudBill(1), cloudBill(2, { balanceDuePaise: 4_000, amountPaidPaise: 6_000 })], pagination: { total: 2, totalPages: 1 } });
      return envelope({ items: [], state: [] });
    });
    const go = vi.fn();
    render(<InvoiceList go={go} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toEqual(['INV-1', 'INV-2']), { timeout: 5000 });
    const [unpaid, partPaid] = screen.getAllByTestId('invoice-row');
    fireEvent.click(within(unpaid).getByRole('button', { name: 'More actions' }));
    expect(within(unpaid).getByRole('menuitem', { name: 'Cancel invoice' })).toBeTruthy();
    fireEvent.click(within(partPaid).getByRole('button', { name: 'More actions' }));
    expect(within(partPaid).queryByRole('menuitem', { name: 'Cancel invoice' })).toBeNull();
    expect(within(partPaid).getByRole('menuitem', { name: 'Receive payment' })).toBeTruthy();
    expect(go).not.toHaveBeenCalled();
    fireEvent.click(unpaid);
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 's1' });
  }, 20_000);

  it('with a team of two the salesperson filter asks for that person\'s bills; the dates mark the filter button', async () => {
    const asked: SeenRequest[] = [];
    fakeFetch((r) => {
      if (r.path.startsWith('/businesses/team-members')) return envelope([{ userId: 'u1', name: 'Ramesh', role: 'owner' }, { userId: 'u2', name: null, email: 'kiran@shop.example', role: 'staff' }]);
      if (r.path.startsWith('/invoices/status-counts')) return envelope({});
      if (r.path.startsWith('/invoices')) { asked.push(r); return envelope({ items: [cloudBill(1)], pagination: { total: 1, totalPages: 1 } }); }
      return envelope({ items: [], state: [] });
    });
    render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toEqual(['INV-1']), { timeout: 5000 });
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    const who = await screen.findByLabelText('Salesperson');
    expect([...who.querySelectorAll('option')].map((o) => o.textContent)).toEqual(['Everyone', 'Ramesh', 'kiran@shop.example']);
    fireEvent.change(who, { target: { value: 'u2' } });
    fireEvent.change(screen.getByLabelText('From'), { target: { value: '2026-12-01' } });
    await waitFor(() => {
      const q = new URL(asked.at(-1)!.url, 'http://x').searchParams;
      expect([q.get('salespersonUserId'), q.get('from'), q.get('page')]).toEqual(['u2', '2026-12-01', '1']);
    }, { timeout: 5000 });
    expect(screen.getByRole('button', { name: 'Filters •' })).toBeTruthy();
  }, 20_000);
});
