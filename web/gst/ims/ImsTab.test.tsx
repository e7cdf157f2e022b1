import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { forgetChannelFlags } from '../../cloud/endpoints/lookups';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { ImsTab } from './ImsTab';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  forgetChannelFlags();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); forgetChannelFlags(); });

type Rec = Record<string, unknown>;
const row = (n: number, over: Rec = {}): Rec => ({
  supplierGstin: '24AACFS7712J1Z6', supplierName: 'Shah Wholesale Traders', invoiceNumber: `S/${n}`, action: null, itcEffect: 'counted',
  pushedAt: null, itcPaise: 225_000 * n, ...over,
});
const month = (over: Rec = {}): Rec => ({
  imported: true, rows: [row(1), row(2), row(3, { supplierName: null, action: 'PENDING', itcEffect: 'deferred', pushedAt: '2026-08-02T10:00:00Z' })],
  totals: { itcCountedPaise: 675_000, itcRejectedPaise: 0, itcDeferredPaise: 675_000 }, locked: false, gspConnected: true, ...over,
});

function cloud(opts: { month?: Rec; gstfiling?: boolean } = {}) {
  const writes: SeenRequest[] = [];
  let reads = 0;
  const fake = fakeFetch((req) => {
    if (req.method === 'GET' && req.path === '/integrations/channels') return envelope({ registration: { gstfiling: opts.gstfiling ?? true } });
    if (req.method === 'GET' && req.path.startsWith('/gst-compliance/ims?')) { reads++; return envelope(opts.month ?? month()); }
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    writes.push(req);
    if (req.path === '/gst-compliance/ims/push') return envelope({ pushed: 2 });
    return envelope(opts.month ?? month());
  });
  return { ...fake, writes, reads: () => reads };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('the supplier bills tab', () => {
  it('shows each row with its choice and effect, the totals, and "sent" once pushed', async () => {
    cloud();
    render(<ImsTab onSignedOut={() => {}} />);
    await screen.findByText('Shah Wholesale Traders · S/1');
    expect(screen.getAllByText('No action yet · ITC counts')).toHaveLength(2);
    expect(screen.getByText('24AACFS7712J1Z6 · S/3')).toBeTruthy();
    expect(screen.getByText('Pending · ITC waits · sent')).toBeTruthy();
    expect(screen.getByText('ITC that counts').parentElement?.textContent).toContain('₹6,750.00');
  });

  it('ticking two rows and pressing Reject 2 sends both as REJECTED, clears the ticks and reads the month again', async () => {
    const fake = cloud();
    render(<ImsTab onSignedOut={() => {}} />);
    await screen.findByText('Shah Wholesale Traders · S/1');
    expect(button('Reject 0').disabled).toBe(true);
    fireEvent.click(screen.getByLabelText('Shah Wholesale Traders · S/1'));
    fireEvent.click(screen.getByLabelText('Shah Wholesale Traders · S/2'));
    const before = fake.reads();
    fireEvent.click(button('Reject 2'));
    await waitFor(() => expect(fake.writes).toHaveLength(1));
    const body = fake.writes[0].body as Rec;
    expect(fake.writes[0].path).toBe('/gst-compliance/ims/actions');
    expect(body.action).toBe('REJECTED');
    expect(body.items).toEqual([{ supplierGstin: '24AACFS7712J1Z6', invoiceNumber: 'S/1' }, { supplierGstin: '24AACFS7712J1Z6', invoiceNumber: 'S/2' }]);
    await waitFor(() => expect(button('Reject 0').disabled).toBe(true));
    await waitFor(() => expect(fake.reads()).toBeGreaterThan(before));
  });

  it('a locked month shows no tick boxes and no choice buttons, but still offers export', async () => {
    cloud({ month: month({ locked: true }) });
    render(<ImsTab onSignedOut={() => {}} />);
    await screen.findByText('GSTR-3B for this month is filed — these choices are final.');
    expect(screen.queryAllByRole('checkbox')).toHaveLength(0);
    expect(screen.queryByRole('button', { name: /^(Accept|Reject|Keep pending) / })).toBeNull();
    expect(button('Export')).toBeTruthy();
  });

  it('sends to the portal and says how many went; not connected, it only explains', async () => {
    const fake = cloud();
    render(<ImsTab onSignedOut={() => {}} />);
    await waitFor(() => expect(button('Send to GST portal').disabled).toBe(false));
    fireEvent.click(button('Send to GST portal'));
    await screen.findByText('2 sent to the GST portal');
    expect(fake.writes.map((w) => w.path)).toEqual(['/gst-compliance/ims/push']);
    cleanup();

    const off = cloud({ month: month({ gspConnected: false }) });
    render(<ImsTab onSignedOut={() => {}} />);
    await waitFor(() => expect(button('Send to GST portal — not connected').disabled).toBe(false));
    fireEvent.click(button('Send to GST portal — not connected'));
    await screen.findByText('Not connected — add your key. Your choices are kept here; export them and act on the portal.');
    expect(off.writes).toHaveLength(0);
  });

  it('without the filing channel the send button is off with the after-registration note; before the 2B it says to import first', async () => {
    cloud({ gstfiling: false });
    render(<ImsTab onSignedOut={() => {}} />);
    await screen.findByText('Available after registration');
    expect(button('Send to GST portal').disabled).toBe(true);
    cleanup();
    cloud({ month: month({ imported: false, rows: [] }) });
    render(<ImsTab onSignedOut={() => {}} />);
    await screen.findByText('Import the GSTR-2B in Returns & filing first. Then accept or reject each supplier bill here.');
  });
});
