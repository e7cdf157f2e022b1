import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { TwoBSection } from './TwoBSection';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

const GSTIN = '24AAKFG5310M1ZE';
const doc = (head: Record<string, unknown> = {}) => JSON.stringify({ data: { gstin: GSTIN, rtnprd: '112026', ...head, docdata: { b2b: [
  { ctin: '24AACFS7712J1Z6', trdnm: 'SHAH', inv: [{ inum: 'SW/1', dt: '05-11-2026', txval: 400, cgst: 10, sgst: 10, itcavl: 'Y' }] },
] } } });
const row = (n: string, over: Record<string, unknown> = {}) => ({ supplierName: 'Shah', supplierGstin: '24AACFS7712J1Z6', billNumber: n, billDate: '2026-11-05',
  bookItcPaise: 2000, portalItcPaise: 2000, deltaPaise: 0, purchaseBillId: `pb_${n}`, ...over });

function cloud(importReply: Record<string, unknown>) {
  let imported = false;
  const posts: SeenRequest[] = [];
  fakeFetch((req) => {
    const path = req.path.split('?')[0];
    if (req.method === 'POST') { posts.push(req); imported = true; return envelope(importReply); }
    if (path === '/gst-returns/2b') return envelope(imported ? { imported: true, importedAt: '2026-12-17T06:00:00Z', totals: { invoiceCount: 1, itcPaise: 2000 } } : { imported: false, importedAt: null, totals: null });
    return envelope({ totals: { ledgerItcPaise: 2000, portalItcPaise: 2000 }, matched: { count: 1, rows: [row('SW/1')] }, mismatched: { count: 0, rows: [] },
      missingIn2b: { count: 1, rows: [row('SW/2', { portalItcPaise: 0, deltaPaise: -500 })] }, missingInBooks: { count: 0, rows: [] } });
  });
  return posts;
}

const choose = (file: File) => fireEvent.change(screen.getByTestId('gst-2b-file'), { target: { files: [file] } });
const jsonFile = (text: string, name = '2b.json') => new File([text], name, { type: 'application/json' });

describe('the GSTR-2B import', () => {
  it.each<[string, () => File, string]>([
    ['not JSON', () => jsonFile('GSTIN,invoice\n24AA,1', '2b.csv'), 'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.'],
    ['cut short', () => jsonFile(doc().slice(0, 60)), 'That file is not JSON. Download the GSTR-2B as JSON from the GST portal.'],
    ['another shop', () => jsonFile(doc({ gstin: '27AAGFS2045L1Z0' })), "This GSTR-2B is for GSTIN 27AAGFS2045L1Z0, but this shop's GSTIN is 24AAKFG5310M1ZE. Download the 2B of this shop from the GST portal."],
    ['another month', () => jsonFile(doc({ rtnprd: '102026' })), 'This GSTR-2B is for Oct 2026, but the chosen period is Nov 2026. Choose Oct 2026, or download the 2B of Nov 2026 from the GST portal.'],
    ['30 MB', () => { const f = jsonFile(doc()); Object.defineProperty(f, 'size', { value: 30 * 1024 * 1024 }); return f; },
      'That file is bigger than 20 MB, far more than a GSTR-2B. Choose the GSTR-2B JSON downloaded from the GST portal.'],
  ])('a file %s says why and sends nothing', async (_, file, message) => {
    const posts = cloud({});
    render(<TwoBSection period="112026" shopGstin={GSTIN} />);
    await screen.findByText('No GSTR-2B imported for Nov 2026 yet.');
    choose(file());
    expect((await screen.findByTestId('gst-2b-error')).textContent).toBe(message);
    expect(posts).toEqual([]);
  });

  it('sends the rows for the period, says what came in, and shows the match by group', async () => {
    const posts = cloud({ alreadyImported: false, invoiceCount: 1, totalItcPaise: 2000, replacedPrevious: true });
    render(<TwoBSection period="112026" shopGstin={GSTIN} />);
    await screen.findByText('Import GSTR-2B (JSON from the portal)');
    choose(jsonFile(doc()));
    expect((await screen.findByTestId('gst-2b-notice')).textContent).toBe('Imported 1 supplier invoices, ₹20.00 ITC (replacing the earlier 2B for this period).');
    expect(posts[0]!.body).toMatchObject({ period: '112026', invoices: [{ supplierGstin: '24AACFS7712J1Z6', invoiceNumber: 'SW/1', invoiceDate: '2026-11-05', taxableValue: 400, itcAvailable: true }] });
    expect(posts[0]!.headers['idempotency-key']).toBeTruthy();
    await screen.findByText('Import a newer 2B file');
    const matched = await screen.findByTestId('gst-match-matched');
    expect((matched as HTMLDetailsElement).open).toBe(false);
    expect((screen.getByTestId('gst-match-missingIn2b') as HTMLDetailsElement).open).toBe(true);
    expect(screen.queryByTestId('gst-match-mismatched')).toBeNull();
    expect(screen.getByText('-₹5.00').className).toBe('down');
  });

  it('says so when the same file was taken before', async () => {
    cloud({ alreadyImported: true, invoiceCount: 1, totalItcPaise: 2000, replacedPrevious: false });
    render(<TwoBSection period="112026" shopGstin={GSTIN} />);
    await screen.findByText('Import GSTR-2B (JSON from the portal)');
    choose(jsonFile(doc()));
    await waitFor(() => expect(screen.getByTestId('gst-2b-notice').textContent).toBe('This exact file was already imported — nothing changed.'));
  });
});
