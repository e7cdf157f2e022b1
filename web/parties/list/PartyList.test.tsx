import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { applyServerRows, createLocal, normalise, resetLocalDbForTests } from '../../cloud/localdb';
import { PartyList } from './PartyList';
import { forgetPartyOrderForTests } from './partyOrder';
import { askToAddParty } from '../addAsk';

beforeEach(async () => {
  await resetLocalDbForTests();
  forgetPartyOrderForTests();
  resetSessionForTests();
  localStorage.clear();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  await applyServerRows('contacts', [
    normalise({ id: 'ct_1', displayName: 'Kavya Caterers', type: 'CUSTOMER', phone: '9825011122', stateCode: '24', billingAddress: { city: 'Surat' } }),
    normalise({ id: 'ct_2', displayName: 'Balaji Suppliers', type: 'VENDOR' }),
  ]);
  await createLocal('contacts', { displayName: 'Naya Grahak', type: 'CUSTOMER' });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const SLOW = 20_000;
const business = { industryType: 'kirana', myBoxes: ['contacts.write', 'contacts.edit'] };
const LEDGER = {
  from: '2026-04-01', to: '2026-12-16', openingBalancePaise: 5000, closingBalancePaise: 3000, duesPaise: 3000, advancesHeldPaise: 0,
  lines: [
    { voucherType: 'INVOICE', voucherId: 'in1', voucherNumber: 'INV-1', date: '2026-12-16', debitPaise: 10000, creditPaise: 0, runningBalancePaise: 15000 },
    { voucherType: 'PAYMENT_IN', voucherId: 'pm1', voucherNumber: '', date: '2026-12-16', debitPaise: 0, creditPaise: 12000, runningBalancePaise: 3000 },
  ],
  totals: { debitPaise: 10000, creditPaise: 12000 },
};

describe('the customer list', () => {
  it('offline: the kept customers alone, no pager; one not yet synced has no reminders or statement', async () => {
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    const cloud = fakeFetch(() => failure(503, 'away'));
    render(<PartyList business={business} />);
    const table = await screen.findByRole('table', undefined, { timeout: 10_000 });
    const rows = within(table).getAllByRole('row').slice(1);
    expect(rows.map((r) => r.textContent)).toEqual([expect.stringContaining('Kavya Caterers'), expect.stringContaining('Naya Grahak')]);
    expect(rows[0].textContent).toContain('Surat, Gujarat');
    expect((within(rows[1]).getByRole('button', { name: 'Reminders' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(within(rows[1]).getByRole('button', { name: 'Statement for Naya Grahak' }));
    expect(screen.queryByRole('region', { name: /Statement · Naya/ })).toBeNull();
    expect(screen.getByText('2 customers synced to this computer')).toBeTruthy();
    expect(screen.queryByRole('navigation', { name: 'Pages' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Search customers'), { target: { value: '50111' } });
    await waitFor(() => expect(within(screen.getByRole('table')).getAllByRole('row')).toHaveLength(2), { timeout: 10_000 });
    expect(cloud.seen.filter((r) => r.path.startsWith('/contacts'))).toHaveLength(0);
  }, SLOW);

  it('online: the cloud page with its pager and figures; a row opens the party page with the statement', async () => {
    const asked: SeenRequest[] = [];
    fakeFetch((req) => {
      if (req.path.startsWith('/contacts?')) {
        asked.push(req);
        return envelope({ items: [{ id: 'ct_1', displayName: 'Kavya Caterers', type: 'CUSTOMER', outstandingPaise: 3000, standing: 'OVERDUE' }], pagination: { total: 140, totalPages: 7 } });
      }
      if (req.path === '/billing-reports/customer-summary') return envelope({ newThisMonthCount: 2, receivablePaise: 3000, receivableCustomerCount: 1, overduePaise: 3000, overdueCustomerCount: 1, avgCollectionDays: 12, collectionSampleCount: 5, priorAvgCollectionDays: 15, priorCollectionSampleCount: 4 });
      if (req.path === '/contacts/ct_1') return envelope({ id: 'ct_1', displayName: 'Kavya Caterers', type: 'CUSTOMER', gstin: null, phone: '9825011122' });
      if (req.path.startsWith('/contacts/ct_1/ledger')) return envelope(LEDGER);
      return failure(404, 'No such endpoint');
    });
    render(<PartyList business={business} />);
    await screen.findByText('Showing 1 of 140 customers', undefined, { timeout: 10_000 });
    expect(asked[0].url).toContain('side=CUSTOMER');
    const pager = screen.getByRole('navigation', { name: 'Pages' });
    expect(within(pager).getAllByRole('button').map((b) => b.textContent)).toEqual(['‹', '1', '2', '3', '4', '5', '›']);
    expect(screen.getByText('3 days faster than last period')).toBeTruthy();
    expect(screen.getByText('▲ 2 new this month')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Overdue' }));
    await waitFor(() => expect(asked.some((r) => r.url.includes('standing=OVERDUE'))).toBe(true), { timeout: 5_000 });
    fireEvent.click(screen.getAllByRole('row', { name: /Kavya Caterers/ })[0]);
    await screen.findByRole('heading', { name: 'Kavya Caterers' }, { timeout: 10_000 });
    const history = await screen.findByRole('region', { name: 'History' }, { timeout: 10_000 });
    await waitFor(() => expect(within(history).getAllByRole('row')).toHaveLength(3), { timeout: 10_000 });
    expect(within(history).getAllByRole('row')[1].textContent).toContain('Bill INV-1');
    fireEvent.click(within(history).getByRole('tab', { name: 'Payments' }));
    expect(within(history).getAllByRole('row')).toHaveLength(2);
    expect(screen.getByText('₹30.00', { selector: '.kpi div' })).toBeTruthy();
    expect(within(history).getByRole('button', { name: 'Print khata' })).toBeTruthy();
  }, SLOW);

  it('the Groups tab lists the shop\'s groups and makes a new one', async () => {
    const { seen } = fakeFetch((req) => {
      if (req.path.startsWith('/contact-groups') && req.method === 'GET') return envelope([{ id: 'g1', name: 'Wholesale buyers', memberCount: 3 }]);
      if (req.path === '/contact-groups' && req.method === 'POST') return envelope({ id: 'g2', name: 'Caterers' });
      if (req.path.startsWith('/contacts?')) return envelope({ items: [], pagination: { total: 0, totalPages: 1 } });
      return failure(404, 'No such endpoint');
    });
    render(<PartyList business={business} />);
    fireEvent.click(screen.getByRole('tab', { name: 'Groups' }));
    await screen.findByText(/Wholesale buyers/, undefined, { timeout: 10_000 });
    const name = screen.getAllByRole('textbox')[0];
    fireEvent.change(name, { target: { value: 'Caterers' } });
    fireEvent.click(screen.getByRole('button', { name: /Create|Add group|New group/ }));
    await waitFor(() => expect(seen.some((r) => r.method === 'POST' && r.path === '/contact-groups')).toBe(true), { timeout: 5_000 });
  }, SLOW);

  it('an ask to add a customer opens the add form on a list already open, from the groups tab too, each time it is asked', async () => {
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    fakeFetch(() => failure(503, 'away'));
    // An ask made before the list opened is the route's business, not the list's.
    askToAddParty('CUSTOMER');
    render(<PartyList business={business} />);
    await screen.findByRole('table', undefined, { timeout: 10_000 });
    const form = () => document.querySelector('form.add-party');
    expect(form()).toBeNull();
    fireEvent.click(screen.getByRole('tab', { name: 'Groups' }));
    act(() => askToAddParty('CUSTOMER'));
    await waitFor(() => expect(form()).toBeTruthy());
    expect(screen.getByRole('tab', { name: 'Customers' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(form()).toBeNull();
    act(() => askToAddParty('CUSTOMER'));
    await waitFor(() => expect(form()).toBeTruthy());
  }, SLOW);
});
