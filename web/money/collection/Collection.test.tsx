import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';

const local: Record<string, Record<string, unknown>[] | undefined> = {};
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true, useLocalRows: (store: string) => local[store] }));
const { Collection } = await import('./Collection');

const ago = (days: number) => new Date(Date.now() + 19_800_000 - days * 86_400_000).toISOString().slice(0, 10);
const business = { id: 'b1', tradeName: 'Asha Stores' };

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  local.contacts = [{ id: 'ct_1', serverId: 'ct_1', displayName: 'Mehta Caterers', phone: '9876543210' }];
  local.invoices = [
    { id: 'i1', contactId: 'ct_1', status: 'ISSUED', balanceDuePaise: 50_000, dueDate: ago(10) },
    { id: 'i2', contactId: 'ct_1', status: 'PARTIALLY_PAID', balanceDuePaise: 70_000, dueDate: ago(3) },
    { id: 'i3', contactId: 'ct_1', status: 'ISSUED', balanceDuePaise: 9_000, dueDate: ago(0) },
  ];
  local.payments = [
    { id: 'p1', contactId: null, payerName: null, source: 'BANK', amountPaise: 25_000, receivedAt: '2026-12-10T05:00:00.000Z', reference: 'UTR77' },
  ];
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

describe('the collection desk', () => {
  it('works from this computer while the cloud cannot be reached', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => { throw new TypeError('Failed to fetch'); }));
    render(<Collection go={() => {}} business={business} onSignedOut={() => {}} />);
    const row = await screen.findByTestId('collect-row');
    expect(within(row).getByText('Mehta Caterers')).toBeTruthy();
    expect(within(row).getByText('10 days late · 2 invoices')).toBeTruthy();
    expect(within(row).getByText('₹1,200.00')).toBeTruthy();
    expect(within(row).getByTestId('reminder-text').textContent)
      .toMatch(/^Dear Mehta Caterers, this is a gentle reminder that ₹1,200\.00 is pending\. Please pay at your convenience\. Thank you — Asha Stores\n/);
    const receipt = screen.getByTestId('receipt-row');
    expect(receipt.textContent).toContain('Walk-in');
    expect(receipt.textContent).toContain('ref UTR77 · Bank transfer');
    expect(screen.getByTestId('figure-outstanding').textContent).toContain('—');
  });

  it('lists the cloud\'s overdue customers once they come, with the reminder blockers and the rules', async () => {
    fakeFetch((req) => {
      if (req.path.startsWith('/contacts')) return envelope({ items: [{ id: 'ct_7', displayName: 'Jain Sweets', phone: null, outstandingPaise: 300_000 }], pagination: {} });
      if (req.path === '/payment-reminders/rules') {
        return envelope({ controls: { receivableRemindersEnabled: true, customerReminderConsentRequired: true, quietHoursStart: '21:00', quietHoursEnd: '08:00', maxPerContactPerDay: 1 },
          rules: [{ id: 'r1', offsetKind: 'BEFORE_DUE', offsetDays: 1, channel: 'whatsapp', isEnabled: true }, { id: 'r2', offsetKind: 'AFTER_DUE', offsetDays: 3, channel: 'sms', isEnabled: false }],
          allowedPlaceholders: ['customerName'] });
      }
      if (req.path === '/notification-consents/summary') return envelope({ grantedCount: 0 });
      if (req.path === '/billing-reports/activity') {
        return envelope({ events: [{ id: 'e1', kind: 'PAYMENT_RECEIVED', partyName: 'Jain Sweets', at: new Date().toISOString(), amountPaise: 5_000 },
          { id: 'e2', kind: 'INVOICE_ISSUED', partyName: 'Jain Sweets', at: new Date().toISOString(), amountPaise: 9_000 }] });
      }
      if (req.path.startsWith('/billing-reports/dashboard')) return envelope({ receivablePaise: 420_000, collected: { currentPaise: 5_000 } });
      if (req.path === '/billing-reports/customer-summary') return envelope({ receivableCustomerCount: 1, overduePaise: 300_000, overdueCustomerCount: 1 });
      return envelope({});
    });
    render(<Collection go={() => {}} business={business} onSignedOut={() => {}} />);
    await screen.findByText('Jain Sweets');
    expect(screen.queryByText('Mehta Caterers')).toBeNull();
    expect(screen.getByText('no phone on file')).toBeTruthy();
    const reminders = screen.getByRole('region', { name: 'Automatic reminders' });
    await within(reminders).findByText('Nothing will be sent yet.');
    expect(within(reminders).getByText(/^No customer has agreed to be contacted yet/)).toBeTruthy();
    expect(within(reminders).queryByText('Automatic reminders are switched off for this business.')).toBeNull();
    expect(within(reminders).getByText('1 day before due')).toBeTruthy();
    expect(within(reminders).getByText('3 days after due')).toBeTruthy();
    expect(within(reminders).getByText('21:00–08:00')).toBeTruthy();
    const activity = screen.getByRole('region', { name: 'Collection activity' });
    await within(activity).findByText('Payment received from Jain Sweets');
    expect(within(activity).getAllByRole('listitem')).toHaveLength(1);
    await waitFor(() => expect(screen.getByTestId('figure-outstanding').textContent).toContain('₹4,200.00'));
    expect(screen.getByTestId('figure-outstanding').textContent).toContain('across 1 customer');
  });

  it('says nothing came in yet when the cloud\'s activity holds only issued bills', async () => {
    fakeFetch((req) => {
      if (req.path === '/billing-reports/activity') {
        return envelope({ events: [{ id: 'e2', kind: 'INVOICE_ISSUED', partyName: 'Jain Sweets', at: new Date().toISOString(), amountPaise: 9_000 }] });
      }
      return envelope({});
    });
    render(<Collection go={() => {}} business={business} onSignedOut={() => {}} />);
    const activity = screen.getByRole('region', { name: 'Collection activity' });
    await within(activity).findByText('Nothing yet.');
    expect(within(activity).queryAllByRole('listitem')).toHaveLength(0);
  });
});
