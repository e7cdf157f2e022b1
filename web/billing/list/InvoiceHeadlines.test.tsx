// The figures over the bill list are asked once when the list opens and again after a write, not
// on each page, tab, search or filter of the list.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { envelope, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { InvoiceList } from './InvoiceList';

const business = { id: 'b1', industryType: 'kirana', tradeName: 'Ganesh Kirana' };
const cloudBill = (n: number) => ({ id: `s${n}`, invoiceNumber: `INV-${n}`, status: 'ISSUED', totalPaise: 10_000, balanceDuePaise: 10_000,
  invoiceDate: '2026-11-01', updatedAt: '2026-11-01T10:00:00.000Z' });

beforeEach(async () => { await freshShop('b1'); });
afterEach(() => { cleanup(); setReachable(true); });

function shopCloud() {
  const asked: SeenRequest[] = [];
  const figures = { dashboard: 0, aging: 0 };
  fakeFetch((r) => {
    if (r.path.startsWith('/billing-reports/dashboard')) { figures.dashboard += 1; return envelope({ period: { from: '2026-12-01', to: '2026-12-17' }, invoiced: { currentPaise: 1_000 * figures.dashboard } }); }
    if (r.path.startsWith('/billing-reports/receivables-aging')) { figures.aging += 1; return envelope({ overduePaise: 500, overdueCount: 1 }); }
    if (r.path.startsWith('/invoices/status-counts')) return envelope({ all: 240 });
    if (r.method === 'POST' && r.path.endsWith('/cancel')) return envelope({ ...cloudBill(200), status: 'CANCELLED' });
    if (r.path.startsWith('/invoices')) {
      asked.push(r);
      const page = Number(new URL(r.url, 'http://x').searchParams.get('page'));
      return envelope({ items: [cloudBill(page * 100)], pagination: { page, total: 240, totalPages: 12, nextCursor: `after-${page}` } });
    }
    return envelope({ items: [], state: [], pagination: { total: 0, totalPages: 1 } });
  });
  return { asked, figures };
}

const numbers = () => screen.queryAllByTestId('invoice-row').map((r) => r.querySelector('b')?.textContent);
const param = (r: SeenRequest | undefined, k: string) => (r ? new URL(r.url, 'http://x').searchParams.get(k) : null);

describe('the figures over the bill list', () => {
  it('are asked once across pages, tabs, a search and a date filter, and again after a bill is written', async () => {
    const { asked, figures } = shopCloud();
    render(<InvoiceList go={() => {}} onSignedOut={() => {}} business={business} />);
    await waitFor(() => expect(numbers()).toEqual(['INV-100']), { timeout: 5000 });
    await waitFor(() => expect(screen.getByTestId('headline-invoiced').textContent).toContain('₹10.00'), { timeout: 5000 });
    expect(figures).toEqual({ dashboard: 1, aging: 1 });

    const pager = () => screen.getByTestId('invoice-footer').parentElement!;
    fireEvent.click(within(pager()).getByRole('button', { name: '2' }));
    await waitFor(() => expect(numbers()).toEqual(['INV-200']), { timeout: 5000 });
    fireEvent.click(screen.getByRole('tab', { name: /Unpaid/ }));
    await waitFor(() => expect(param(asked.at(-1), 'view')).toBe('pending'), { timeout: 5000 });
    fireEvent.change(screen.getByLabelText('Search invoices…'), { target: { value: 'mehta' } });
    await waitFor(() => expect(param(asked.at(-1), 'search')).toBe('mehta'), { timeout: 5000 });
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    fireEvent.change(await screen.findByLabelText('From'), { target: { value: '2026-12-01' } });
    await waitFor(() => expect(param(asked.at(-1), 'from')).toBe('2026-12-01'), { timeout: 5000 });
    // Bills the list's pages brought, as the cloud holds them, are no write.
    await putRows('invoices', [{ ...cloudBill(7), id: 's7', serverId: 's7', _sync: 'synced' }] as never);
    await new Promise((r) => setTimeout(r, 50));
    expect(figures).toEqual({ dashboard: 1, aging: 1 });

    // A payment taken on this computer: the figures are asked again, once.
    await putRows('payments', [{ id: 'p1', serverId: null, amountPaise: 5_000, invoiceLocalId: 's7', _sync: 'pending', updatedAt: new Date().toISOString() }] as never);
    await waitFor(() => expect(screen.getByTestId('headline-invoiced').textContent).toContain('₹20.00'), { timeout: 5000 });
    expect(figures).toEqual({ dashboard: 2, aging: 2 });
    fireEvent.click(within(pager()).getByRole('button', { name: '›' }));
    await waitFor(() => expect(param(asked.at(-1), 'page')).toBe('2'), { timeout: 5000 });
    await waitFor(() => expect(numbers()).toEqual(['INV-200']), { timeout: 5000 });
    expect(figures).toEqual({ dashboard: 2, aging: 2 });

    // A bill cancelled from the list's menu, straight at the cloud: asked again, once.
    const [row] = screen.getAllByTestId('invoice-row');
    fireEvent.click(within(row).getByRole('button', { name: 'More actions' }));
    fireEvent.click(within(row).getByRole('menuitem', { name: 'Cancel invoice' }));
    fireEvent.change(await screen.findByLabelText('Why is it being cancelled?'), { target: { value: 'Billed twice' } });
    fireEvent.click(screen.getByRole('button', { name: 'Yes, cancel it' }));
    await waitFor(() => expect(screen.getByTestId('headline-invoiced').textContent).toContain('₹30.00'), { timeout: 5000 });
    expect(figures).toEqual({ dashboard: 3, aging: 3 });
  }, 20_000);
});
