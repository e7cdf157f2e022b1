import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { ReverseChargeTab } from './ReverseChargeTab';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

type Rec = Record<string, unknown>;
const bill = (over: Rec = {}): Rec => ({
  id: 'pb_1', vendorName: 'Ramesh Roadways', billNumber: 'RR-7', rcmTaxPaise: 25_000, unregisteredSupplier: true,
  selfInvoiceNumber: null, needsSelfInvoice: true, paymentVoucherNumber: null, needsPaymentVoucher: true, ...over,
});
const SELF_INVOICE = {
  documentTitle: 'Self-invoice (reverse charge)', selfInvoiceNumber: 'SI/2026-27/0001', selfInvoiceDate: '2026-08-05',
  recipient: { tradeName: 'Ganesh Kirana', gstin: '24AAKFG5310M1ZE' }, supplier: { name: 'Ramesh Roadways', billNumber: 'RR-7', billDate: '2026-08-01' },
  lines: [], totals: { taxablePaise: 500_000, taxPaise: 25_000, totalPaise: 525_000 }, declaration: 'Payable on reverse charge.',
};

function cloud(bills: () => Rec[]) {
  const writes: SeenRequest[] = [];
  const fake = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/gst-compliance/rcm?')) return envelope({ totals: { taxablePaise: 500_000, rcmTaxPaise: 25_000 }, bills: bills() });
    if (req.method === 'GET' && req.path === '/gst-compliance/rcm/pb_1/self-invoice') return envelope(SELF_INVOICE);
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    writes.push(req);
    if (req.path === '/gst-compliance/rcm/pb_1/self-invoice') return envelope({ selfInvoiceNumber: 'SI/2026-27/0001' });
    return failure(404, 'No such endpoint');
  });
  return { ...fake, writes };
}

describe('the reverse-charge tab', () => {
  it('raises the self-invoice, shows its text, shares it by copying, and closes it when the period changes', async () => {
    let raised = false;
    const fake = cloud(() => [raised ? bill({ selfInvoiceNumber: 'SI/2026-27/0001', needsSelfInvoice: false }) : bill()]);
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, share: undefined, clipboard: { writeText } });
    render(<ReverseChargeTab onSignedOut={() => {}} />);
    await screen.findByText('Unregistered supplier — needs a self-invoice');
    expect(screen.getByText('Ramesh Roadways · RR-7')).toBeTruthy();
    raised = true;
    fireEvent.click(screen.getByRole('button', { name: 'Raise' }));
    await screen.findByText('Self-invoice SI/2026-27/0001 raised');
    expect(fake.writes.map((w) => w.path)).toEqual(['/gst-compliance/rcm/pb_1/self-invoice']);
    await screen.findByText('Self-invoice SI/2026-27/0001');

    fireEvent.click(screen.getByRole('button', { name: 'Self-invoice' }));
    const text = await screen.findByText((_, el) => el?.tagName === 'PRE' && (el.textContent ?? '').startsWith('Self-invoice (reverse charge)\nSelf-invoice: SI/2026-27/0001 · 05-08-2026'));
    expect(text.textContent).toContain('GST payable on reverse charge: ₹250.00');
    fireEvent.click(screen.getByRole('button', { name: 'Share' }));
    await screen.findByText('Copied');
    expect(writeText).toHaveBeenCalledWith(text.textContent);

    fireEvent.change(screen.getByLabelText('Month (082026) or quarter (Q22026)'), { target: { value: ' q22026 ' } });
    expect((screen.getByLabelText('Month (082026) or quarter (Q22026)') as HTMLInputElement).value).toBe('Q22026');
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Self-invoice' })).toBeNull());
  });

  it('with no bills says how to mark one', async () => {
    cloud(() => []);
    render(<ReverseChargeTab onSignedOut={() => {}} />);
    await screen.findByText('Mark a purchase bill "Reverse charge" when you pay the GST instead of the supplier (a transporter, a lawyer, an unregistered supplier of notified goods).');
  });
});
