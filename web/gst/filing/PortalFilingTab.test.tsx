import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { controlOf, otpDigits, PortalFilingTab } from './PortalFilingTab';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  localStorage.clear();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); resetTransportForTests(); });

type Rec = Record<string, unknown>;
const session = (stage: string, over: Rec = {}): Rec => ({ stage, arn: null, portalUsername: null, tokenValid: true, lastError: null, ...over });

/** The cloud's filing answers: each step moves the session to the stage the table gives. */
function cloud(start: Rec, preview: Rec | null = null) {
  const writes: SeenRequest[] = [];
  const next: Record<string, Rec> = {
    '/gst-compliance/filing/otp': session('OTP_SENT'),
    '/gst-compliance/filing/verify': session('AUTHENTICATED'),
    '/gst-compliance/filing/gstr-1/save': session('SAVED'),
    '/gst-compliance/filing/gstr-1/submit': session('SUBMITTED'),
    '/gst-compliance/filing/gstr-1/evc': session('EVC_SENT'),
    '/gst-compliance/filing/gstr-1/file': session('FILED', { arn: 'AA2408260123456' }),
  };
  const fake = fakeFetch((req) => {
    if (req.method === 'GET' && req.path.startsWith('/gst-compliance/filing/gstr-3b/preview')) return preview ? envelope(preview) : failure(500, 'down');
    if (req.method === 'GET' && req.path.startsWith('/gst-compliance/filing?')) return envelope({ connected: true, registrationLive: true, session: start });
    if (req.method === 'GET') return failure(404, 'No such endpoint');
    writes.push(req);
    return next[req.path] ? envelope(next[req.path]) : failure(404, 'No such endpoint');
  });
  return { ...fake, writes };
}

const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('the OTP box and the control a session calls for', () => {
  it.each([['12a3456', '123456'], ['98 76-54', '987654'], ['1234567', '123456'], ['abc', '']])('%s keeps %s', (typed, kept) => {
    expect(otpDigits(typed)).toBe(kept);
  });

  it.each([
    ['none', true, 'login'], ['ERROR', true, 'login'], ['OTP_SENT', false, 'verify'], ['AUTHENTICATED', true, 'save'],
    ['AUTHENTICATED', false, 'login'], ['SAVED', false, 'login'], ['SUBMITTED', true, 'evc'], ['EVC_SENT', false, 'file'], ['FILED', false, 'filed'],
  ])('%s with a valid token %s → %s', (stage, tokenValid, control) => {
    expect(controlOf(session(stage, { tokenValid }) as never)).toBe(control);
  });
});

describe('the filing tab', () => {
  it('walks GSTR-1 from the OTP to the ARN, clearing the code after each step and keeping nothing in storage', async () => {
    const fake = cloud(session('none', { tokenValid: false }));
    render(<PortalFilingTab onSignedOut={() => {}} />);
    await screen.findByText('1. Ask the GST portal for an OTP on your registered mobile.');
    expect(button('Send OTP').disabled).toBe(true);
    type('GST portal user name', 'ganesh_gst');
    fireEvent.click(button('Send OTP'));
    await screen.findByText('2. Type the OTP the portal sent.');
    expect((fake.writes[0].body as Rec).username).toBe('ganesh_gst');
    expect((fake.writes[0].body as Rec).returnType).toBe('GSTR1');

    type('OTP', '12a3456');
    expect((screen.getByLabelText('OTP') as HTMLInputElement).value).toBe('123456');
    type('OTP', '12345');
    expect(button('Verify').disabled).toBe(true);
    type('OTP', '123456');
    fireEvent.click(button('Verify'));
    await screen.findByText("3. Upload this month's sales to the portal.");
    expect(fake.writes[1].body).toMatchObject({ otp: '123456', returnType: 'GSTR1' });

    fireEvent.click(button('Upload sales'));
    await screen.findByText('4. Check the portal accepted the upload.');
    fireEvent.click(button('Check upload'));
    await screen.findByText('5. Ask for the filing OTP (EVC).');
    fireEvent.click(button('Send filing OTP'));
    await screen.findByText("6. Type the filing OTP to file. Only the portal's ARN marks it filed.");
    expect((screen.getByLabelText('OTP') as HTMLInputElement).value).toBe('');
    type('OTP', '654321');
    fireEvent.click(button('File GSTR-1'));
    await screen.findByText('AA2408260123456');
    expect(screen.getByText('Filed — ARN')).toBeTruthy();
    expect(fake.writes.map((w) => w.path.replace('/gst-compliance/filing', ''))).toEqual(['/otp', '/verify', '/gstr-1/save', '/gstr-1/submit', '/gstr-1/evc', '/gstr-1/file']);
    expect(fake.writes.filter((w) => JSON.stringify(w.body).includes('ganesh_gst'))).toHaveLength(1);

    const stored = JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage });
    for (const secret of ['ganesh_gst', '123456', '654321']) expect(stored).not.toContain(secret);
  });

  it('a SAVED GSTR-3B session whose portal login lapsed asks for the user name again, not for the submit', async () => {
    cloud(session('SAVED', { tokenValid: false, portalUsername: 'ganesh_gst' }), { offset: { igst: { cashPaise: 0 }, cgst: { cashPaise: 0 }, sgst: { cashPaise: 0 }, cess: { cashPaise: 0 } }, warnings: [] });
    render(<PortalFilingTab onSignedOut={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'GSTR-3B' }));
    await screen.findByText('1. Ask the GST portal for an OTP on your registered mobile.');
    await waitFor(() => expect((screen.getByLabelText('GST portal user name') as HTMLInputElement).value).toBe('ganesh_gst'));
    expect(button('Send OTP')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Submit and set off tax' })).toBeNull();
    expect(screen.queryByText('Tax to pay in cash')).toBeNull();
  });

  it('a GSTR-3B preview shows the cash to pay, added over the four heads, and its warnings', async () => {
    cloud(session('SAVED'), { offset: { igst: { cashPaise: 10_000 }, cgst: { cashPaise: 2_550 }, sgst: { cashPaise: 2_550 }, cess: { cashPaise: 0 } }, warnings: ['CASH_LEDGER_NEEDED'] });
    render(<PortalFilingTab onSignedOut={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'GSTR-3B' }));
    await screen.findByText('Tax to pay in cash');
    expect(screen.getByText('Tax to pay in cash').parentElement?.textContent).toContain('₹151.00');
    expect(screen.getByText('Pay this cash tax into your portal cash ledger (challan) before you submit.')).toBeTruthy();
    expect(button('Submit and set off tax')).toBeTruthy();
  });
});
