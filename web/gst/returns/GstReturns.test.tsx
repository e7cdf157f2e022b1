import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { GstReturns } from './index';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

type Rec = Record<string, unknown>;
// 10 May 2026 in India: the monthly filing period is April 2026.
const NOW = Date.parse('2026-05-10T06:00:00Z');
const SHOP = { id: 'b1', gstin: '24AAKFG5310M1ZE', stateCode: '24' };

function cloud(opts: { filings?: Rec[]; preview?: Rec; onWrite?: (req: SeenRequest) => Response | null } = {}) {
  const state = { filings: opts.filings ?? [] };
  const writes: SeenRequest[] = [];
  const fake = fakeFetch((req) => {
    const path = req.path.split('?')[0];
    if (req.method === 'GET') {
      if (path === '/gst-returns') return envelope({ filings: state.filings });
      if (path === '/billing-reports/dashboard') {
        return envelope({ gstPayable: { currentPaise: 120_000, returnLabel: 'GSTR-3B', dueDate: '2026-05-20', outputTaxPaise: 300_000, eligibleItcPaise: 180_000, itcBlockedPaise: 0, turnoverWarnings: [] } });
      }
      if (path === '/billing-reports/close-period-preview') return envelope(opts.preview ?? { rowCounts: { b2b: 2, creditNotes: 1 }, blockers: [], warnings: [], exportReady: true });
      if (path === '/billing-reports/gstr-1-draft') return envelope({ b2b: [{ gstin: '24ABCPM4821E1Z4' }, { gstin: null }] });
      if (path === '/billing-reports/tax-summary') return envelope({ netTaxPaise: 300_000, cgstPaise: 100_000, sgstPaise: 100_000, utgstPaise: 0, igstPaise: 100_000 });
      if (path === '/gst-returns/2b') return envelope({ imported: false, importedAt: null, totals: null });
      if (path === '/gst/rate-schedule/access') return envelope(null);
      return failure(404, 'No such endpoint');
    }
    writes.push(req);
    return opts.onWrite?.(req) ?? envelope({ ok: true });
  });
  return { ...fake, state, writes };
}

const rowOf = (returnType: string, period: string) => {
  const row = screen.getAllByTestId('gst-return-row').find((r) => r.dataset.return === returnType && r.dataset.period === period);
  if (!row) throw new Error(`no row ${returnType} ${period}`);
  return within(row);
};

describe('the GST returns desk', () => {
  it('lists the filing period first with due dates, an older record below, and the tax position of the period', async () => {
    const { seen } = cloud({ filings: [{ id: 'f_old', returnType: 'GSTR3B', period: '022026', status: 'FILED', filedAt: '2026-03-18T10:00:00Z', arn: 'AA240226000001X' }] });
    render(<GstReturns business={SHOP} now={() => NOW} go={() => {}} />);
    await screen.findByText('Filing period Apr 2026');
    await waitFor(() => expect(screen.getAllByTestId('gst-return-row')).toHaveLength(3));
    const rows = screen.getAllByTestId('gst-return-row').map((r) => `${r.dataset.return} ${r.dataset.period}`);
    expect(rows).toEqual(['GSTR1 042026', 'GSTR3B 042026', 'GSTR3B 022026']);
    expect(rowOf('GSTR1', '042026').getByText('Due 11 May 2026')).toBeTruthy();
    expect(rowOf('GSTR3B', '042026').getByText('Due 20 May 2026')).toBeTruthy();
    expect(rowOf('GSTR3B', '022026').getByText('Filed')).toBeTruthy();
    expect(rowOf('GSTR3B', '022026').getByText('ARN AA240226000001X')).toBeTruthy();
    await waitFor(() => expect(screen.getByTestId('gst-output-tax-value').textContent).toBe('₹3,000.00'));
    // The dashboard is asked from the period's first day to the end of its last India day.
    const dash = seen.find((r) => r.path.startsWith('/billing-reports/dashboard'))!;
    expect(new URLSearchParams(dash.path.split('?')[1]).get('from')).toBe('2026-04-01T00:00:00.000Z');
    expect(new URLSearchParams(dash.path.split('?')[1]).get('to')).toBe('2026-04-30T18:29:59.999Z');
    expect(await screen.findByText('1 invoice has no buyer GSTIN and will be reported as B2C, not B2B.')).toBeTruthy();
  });

  it('prepares a row, and marks a ready one filed with the ARN in capitals; a blank or mistyped ARN sends nothing', async () => {
    const fake = cloud({ filings: [{ id: 'gf_GSTR3B_042026', returnType: 'GSTR3B', period: '042026', status: 'REVIEWED', netPayablePaise: 120_000, paidThroughItcPaise: 180_000, paidInCashPaise: 120_000 }] });
    render(<GstReturns business={SHOP} now={() => NOW} go={() => {}} />);
    await waitFor(() => rowOf('GSTR3B', '042026').getByText('Ready to file'));
    expect(rowOf('GSTR3B', '042026').getByText(/Paid through ITC ₹1,800.00 · in cash ₹1,200.00/)).toBeTruthy();

    fireEvent.click(rowOf('GSTR1', '042026').getByRole('button', { name: 'Prepare' }));
    await waitFor(() => expect(fake.writes).toHaveLength(1));
    expect(fake.writes[0]).toMatchObject({ path: '/gst-returns/prepare', body: { returnType: 'GSTR1', period: '042026' } });

    await waitFor(() => expect(rowOf('GSTR3B', '042026').getByRole('button', { name: 'Mark filed' }).hasAttribute('disabled')).toBe(false));
    fireEvent.click(rowOf('GSTR3B', '042026').getByRole('button', { name: 'Mark filed' }));
    const box = rowOf('GSTR3B', '042026').getByLabelText('GSTN acknowledgement reference') as HTMLInputElement;
    const save = rowOf('GSTR3B', '042026').getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(box, { target: { value: 'aa24 0526-0001' } });
    expect(rowOf('GSTR3B', '042026').getByRole('alert').textContent).toBe('An ARN has only letters and digits. Copy it again from the portal.');
    expect(save.disabled).toBe(true);
    fireEvent.submit(box.form!);
    expect(fake.writes).toHaveLength(1);
    fireEvent.change(box, { target: { value: '  aa240526000123x ' } });
    fireEvent.click(save);
    await waitFor(() => expect(fake.writes).toHaveLength(2));
    expect(fake.writes[1]).toMatchObject({ path: '/gst-returns/gf_GSTR3B_042026/mark-filed', body: { arn: 'AA240526000123X' } });
  });

  it('keeps the row as it was and shows the refusal when the cloud says no', async () => {
    cloud({ onWrite: () => failure(422, 'That period has not begun yet: there is nothing to prepare.') });
    render(<GstReturns business={SHOP} now={() => NOW} go={() => {}} />);
    await waitFor(() => rowOf('GSTR1', '042026').getByText('Not started'));
    fireEvent.click(rowOf('GSTR1', '042026').getByRole('button', { name: 'Prepare' }));
    expect((await screen.findAllByText('That period has not begun yet: there is nothing to prepare.')).length).toBeGreaterThan(0);
    expect(rowOf('GSTR1', '042026').getByText('Not started')).toBeTruthy();
  });

  it('keeps the GSTR-1 download off without a GSTIN even when nothing blocks it, and with blockers', async () => {
    cloud();
    const { unmount } = render(<GstReturns business={{ id: 'b1', stateCode: '24' }} now={() => NOW} go={() => {}} />);
    expect(await screen.findByText(/No GSTIN on this business · Returns are drafted here/)).toBeTruthy();
    await screen.findByText('Net tax');
    const off = screen.getByRole('button', { name: 'Download GSTR-1 JSON for the portal' });
    expect(off.hasAttribute('disabled')).toBe(true);
    expect(off.getAttribute('title')).toBe('Add the GSTIN in Settings first');
    unmount();
    cloud({ preview: { rowCounts: { b2b: 1, creditNotes: 0 }, blockers: ['1 draft bill is dated in this period.'], warnings: [], exportReady: false } });
    render(<GstReturns business={SHOP} now={() => NOW} go={() => {}} />);
    expect(await screen.findByText('1 draft bill is dated in this period.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Download GSTR-1 JSON for the portal' }).getAttribute('title')).toBe('Clear the blockers first');
  });

  it('opens the compliance desk by its route', async () => {
    cloud();
    const go = vi.fn();
    render(<GstReturns business={SHOP} now={() => NOW} go={go} />);
    fireEvent.click(await screen.findByRole('button', { name: 'GST due dates & filing' }));
    expect(go).toHaveBeenCalledWith({ name: 'gstCompliance' });
    expect(screen.queryByRole('button', { name: 'GST rate admin' })).toBeNull();
  });
});
