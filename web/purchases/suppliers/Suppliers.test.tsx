// The suppliers screen against a fake cloud: kept suppliers first, what each is owed (by id or by
// name), and a statement with its due buckets and days.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, within } from '@testing-library/react';
import { createLocal } from '../../cloud/localdb';
import { envelope, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import { formatMoney } from '../../shell/format';
import { Suppliers } from './Suppliers';

configure({ asyncUtilTimeout: 10_000 });

const payables = { items: [
  { contactId: null, vendorName: ' gupta traders ', payablePaise: 120_000, overduePaise: 20_000, paymentTermsDays: 1 },
] };
const statement = {
  totals: { payablePaise: 120_000, overduePayablePaise: 20_000, dueSoonPayablePaise: 100_000, billedPaise: 120_000, paidPaise: 0 }, creditDays: 0,
  dueCalendar: { buckets: { overdue: 20_000, week: 100_000, month: 0, later: 0 }, days: [
    { day: '2026-12-15', daysFromToday: -2, bills: [{ billNumber: 'GT/1' }], totalPaise: 20_000 },
    { day: '2026-12-18', daysFromToday: 1, bills: [{ billNumber: 'GT/2' }], totalPaise: 100_000 },
  ] },
  lines: [], bills: [{ id: 'pb2', billNumber: 'GT/2', billDate: '2026-12-10', dueDate: '2026-12-18', payablePaise: 100_000 }],
};

beforeEach(async () => { await freshShop('b1'); setTrade(null); setTradeSections(null); });
afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

describe('the suppliers screen', () => {
  it('shows kept suppliers with what is owed, matched by name, and opens a statement', async () => {
    await createLocal('contacts', { displayName: 'Gupta Traders', type: 'VENDOR', isActive: true, gstin: '24AAACG1234A1Z5' });
    await createLocal('contacts', { displayName: 'Asha (customer)', type: 'CUSTOMER', isActive: true });
    await createLocal('contacts', { displayName: 'Shah & Sons', type: 'VENDOR', isActive: true });
    const { seen } = fakeFetch((r) => {
      if (r.path === '/purchases/suppliers/payables') return envelope(payables);
      if (r.path.startsWith('/purchases/suppliers/') && r.path.endsWith('/statement')) return envelope(statement);
      if (r.path.startsWith('/purchases/bills')) return envelope({ items: [], summary: { payablePaise: 120_000, billCount: 2, vendorCount: 1, overduePayablePaise: 20_000, readyToPayCount: 1 } });
      if (r.path.startsWith('/contacts')) return new Promise<Response>(() => {}) as unknown as Response;
      return envelope({ items: [] });
    });
    render(<Suppliers go={() => {}} onSignedOut={() => {}} business={{ id: 'b1' }} />);
    const row = (await screen.findByText('Gupta Traders')).closest('tr')!;
    await within(row).findByText(/matched by name/);
    expect(within(row).getByText('1 day credit · matched by name')).toBeTruthy();
    expect(screen.queryByText('Asha (customer)')).toBeNull();
    const shah = screen.getByText('Shah & Sons').closest('tr')!;
    expect(within(shah).getAllByRole('cell')[2].textContent).toBe(`${formatMoney(0)}—`);
    expect(screen.getByText('2 bills · 1 vendor')).toBeTruthy();
    expect(screen.getByText('2 suppliers synced to this computer')).toBeTruthy();
    expect(seen.some((r) => r.path.startsWith('/contacts') && r.path.includes('side=VENDOR'))).toBe(true);

    fireEvent.click(row);
    await screen.findByText('What falls due, and when');
    expect(screen.getByText('No credit days set - bills are due on the bill date.')).toBeTruthy();
    expect(screen.getByText('Overdue by 2 days')).toBeTruthy();
    expect(screen.getByText('Due tomorrow')).toBeTruthy();
    expect(within(screen.getByTestId('bucket-week')).getByText(/1,000/)).toBeTruthy();
    expect(screen.getByText('No bills are linked to this supplier yet. A bill written with them picked from the supplier book shows up here; one typed with only a name does not.')).toBeTruthy();
    expect(screen.getByRole('button', { name: /GT\/2/ })).toBeTruthy();
  });
});
