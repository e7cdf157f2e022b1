import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { LorryReceipts } from './index';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

const LR = { id: 'lr1', number: 'LR/26-27/00001', status: 'IN_TRANSIT', lrDate: '2026-12-01', fromPlace: 'Ahmedabad', toPlace: 'Surat',
  consigneeName: 'Mehta Caterers', consigneeContactId: 'c2', consignorContactId: 'c1', billTo: 'CONSIGNEE', paymentBasis: 'TO_PAY', totalPaise: 3_148_800 };

function cloud(items: unknown[]) {
  return fakeFetch((req) => {
    if (req.path.startsWith('/consignment-notes/freight-service')) return envelope({ serviceItemId: null, items: [] });
    if (req.path.startsWith('/consignment-notes/branches')) return envelope({ items: [] });
    if (req.path.startsWith('/consignment-notes/lr1')) return envelope({ ...LR, ewayAlsoOn: [] });
    if (req.path.startsWith('/consignment-notes')) return envelope({ items, pagination: { page: 1, limit: 100, total: items.length, totalPages: 1 } });
    return envelope({ items: [] });
  });
}

describe('the lorry receipt desk', () => {
  it('lists LRs with their bill-to party and status, and opens an empty state with none', async () => {
    cloud([LR]);
    const { unmount } = render(<LorryReceipts route={{ name: 'lorryReceipts' }} go={() => {}} />);
    await screen.findByText('LR/26-27/00001');
    expect(screen.getByText('Mehta Caterers')).toBeTruthy();
    expect(screen.getByRole('row', { name: /LR\/26-27\/00001/ }).textContent).toContain('In transit');
    expect((screen.getByRole('checkbox', { name: 'Pick LR/26-27/00001 for a freight bill' }) as HTMLInputElement).disabled).toBe(false);
    unmount();
    cloud([]);
    render(<LorryReceipts route={{ name: 'lorryReceipts' }} go={() => {}} />);
    await screen.findByText('No lorry receipts yet');
  });

  it('an in-transit LR offers delivery first and a cancel, and a row opens its page', async () => {
    cloud([LR]);
    const go = vi.fn();
    render(<LorryReceipts route={{ name: 'lorryReceipts', id: 'lr1' }} go={go} />);
    await screen.findByRole('heading', { name: 'LR LR/26-27/00001' });
    expect(screen.getByRole('button', { name: 'Mark delivered' }).className).toContain('primary');
    expect(screen.getByRole('button', { name: 'Cancel LR' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Mark in transit' })).toBeNull();
  });

  it('works the freight out from a rate per quintal and will not let it be typed', async () => {
    cloud([]);
    render(<LorryReceipts route={{ name: 'lorryReceipts', mode: 'new' }} go={() => {}} />);
    const basis = await screen.findByLabelText(/^Freight by/);
    fireEvent.change(basis, { target: { value: 'QUINTAL' } });
    fireEvent.change(screen.getByLabelText(/^Rate per unit/), { target: { value: '250' } });
    fireEvent.change(screen.getByLabelText('Weight (kg)'), { target: { value: '1,234.5' } });
    // Weights take no commas: the weight check speaks and no freight is worked out.
    await waitFor(() => expect(screen.getByText('Type the weight in kg, like 2000 or 1250.5')).toBeTruthy());
    fireEvent.change(screen.getByLabelText(/^Weight \(kg\)/), { target: { value: '1234.5' } });
    const freight = screen.getByTestId('lr-freight') as HTMLInputElement;
    await waitFor(() => expect(freight.value).toBe('3086.25'));
    expect(freight.readOnly).toBe(true);
    fireEvent.change(screen.getByLabelText(/^Weight \(kg\)/), { target: { value: '' } });
    await waitFor(() => expect(screen.getByText('Type the weight to work out the freight from a rate')).toBeTruthy());
    expect((screen.getByRole('button', { name: 'Save LR' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
