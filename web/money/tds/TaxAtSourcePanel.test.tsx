import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { TaxAtSourcePanel } from './TaxAtSourcePanel';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

const SECTION = { section: '194C', tdsPaise: 2_000, grossPaise: 100_000, parties: [{ partyName: 'Patel Transport', count: 2, tdsPaise: 2_000, grossPaise: 100_000 }] };
const taxReply = (declarations: unknown[]) => ({ available: true, totalGrossPaise: 100_000, totalTdsPaise: 2_000, sections: [SECTION], declarations });

describe('the TDS / TCS tab', () => {
  it('asks each view for its direction, and shows the declarations heading only when there are declarations', async () => {
    let declarations: unknown[] = [];
    const fake = fakeFetch((req) => envelope(req.path.startsWith('/accounting/tds') ? taxReply(declarations) : taxReply([])));
    const { unmount } = render(<TaxAtSourcePanel onSignedOut={() => {}} start="payable" />);
    await screen.findByText('Patel Transport');
    expect(screen.getByText('(2 entries)')).toBeTruthy();
    expect(screen.queryByText('Paid with no TDS: payee gave a 194C(6) declaration')).toBeNull();
    expect(fake.seen[0].path).toBe('/accounting/tds?direction=payable');
    unmount();

    declarations = [{ id: 'd1', partyName: 'Raju Carriers', pan: null, date: '2026-10-04', amountPaise: 50_000 }];
    render(<TaxAtSourcePanel onSignedOut={() => {}} start="payable" />);
    await screen.findByText('Paid with no TDS: payee gave a 194C(6) declaration');
    expect(screen.getByText('Raju Carriers').parentElement!.textContent).toContain('— · 04 Oct 2026');

    fireEvent.click(screen.getByRole('button', { name: 'TCS to claim back' }));
    await waitFor(() => expect(fake.seen.some((r) => r.path === '/accounting/tcs?direction=paid')).toBe(true));
    fireEvent.click(screen.getByRole('button', { name: 'TCS you collected' }));
    await waitFor(() => expect(fake.seen.some((r) => r.path === '/accounting/tcs?direction=collected')).toBe(true));
  });

  it('shows the cloud\'s sentence alone when it cannot give the figures', async () => {
    fakeFetch(() => envelope({ available: false, note: 'TCS is worked out once the books are set up.' }));
    render(<TaxAtSourcePanel onSignedOut={() => {}} />);
    await screen.findByText('TCS is worked out once the books are set up.');
    expect(screen.queryByText('Amount of bills')).toBeNull();
  });

  it('hands a 401 over to the sign-out', async () => {
    fakeFetch(() => new Response(JSON.stringify({ success: false, error: 'expired' }), { status: 401, headers: { 'Content-Type': 'application/json' } }));
    const signedOut = vi.fn();
    render(<TaxAtSourcePanel onSignedOut={signedOut} />);
    await waitFor(() => expect(signedOut).toHaveBeenCalled());
  });

  it('shows a buyer without a PAN in the return, and keeps the CSV off while the quarter has no rows', async () => {
    let rows: unknown[] = [];
    fakeFetch((req) => envelope(req.path.startsWith('/accounting/tcs-return') ? {
      period: new URLSearchParams(req.path.split('?')[1]).get('period'), rows,
      totals: { grossPaise: 1_000_000, tcsPaise: 10_000, withoutPan: rows.length }, filingDueOn: '2027-01-15',
      sections: rows.length ? [{ section: '206C(1)', tcsPaise: 10_000, grossPaise: 1_000_000 }] : [], months: [],
    } : taxReply([])));
    const { unmount } = render(<TaxAtSourcePanel onSignedOut={() => {}} start="tcsReturn" />);
    await screen.findByText('No TCS was collected in this quarter, so there is no return to file.');
    expect((screen.getByRole('button', { name: 'CSV' }) as HTMLButtonElement).disabled).toBe(true);
    unmount();

    rows = [{ id: 'r1', date: '2026-10-05', partyName: 'Walk Steel', pan: null, section: '206C(1)', reference: 'INV/9', grossPaise: 1_000_000, tcsPaise: 10_000, depositDueOn: '2026-11-07' }];
    render(<TaxAtSourcePanel onSignedOut={() => {}} start="tcsReturn" />);
    const row = await screen.findByTestId('tcs-row');
    expect(within(row).getByText('PAN not given')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe('1 bill has a buyer with no PAN. The department rejects a line without one: add the PAN on the customer.');
    expect((screen.getByRole('button', { name: 'CSV' }) as HTMLButtonElement).disabled).toBe(false);
  });
});
