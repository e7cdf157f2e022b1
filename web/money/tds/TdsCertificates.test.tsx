import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { resetTransportForTests } from '../../cloud/transport';
import { TdsCertificates, certificateBody } from './TdsCertificates';

beforeEach(() => {
  resetTransportForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); vi.restoreAllMocks(); resetSessionForTests(); resetTransportForTests(); });

const REPLY = {
  lines: [
    { key: 'name:mehta traders', quarter: 2, label: 'Q2 · Jul–Sep', name: 'Mehta Traders', bookedPaise: 4_000, certPaise: null, as26Paise: null, status: 'Add the amount on the Form 16A.' },
    { key: 'ct_2', quarter: 2, label: 'Q2 · Jul–Sep', name: 'Jain Sweets', bookedPaise: 1_000, certPaise: null, as26Paise: null, status: 'No Form 16A kept yet.' },
  ],
  certificates: [{ id: 'tc_1', quarter: 2, contactId: 'ct_1', deductorName: ' MEHTA Traders ' }],
};

describe('Form 16A certificates', () => {
  it('offers the amounts on the line whose certificate matches by name, and sends only an amount that reads', async () => {
    const fake = fakeFetch((req) => envelope(req.method !== 'GET' ? { id: 'tc_1' } : req.path.startsWith('/accounting/') ? REPLY : { items: [] }));
    const reads = () => fake.seen.filter((r) => r.method === 'GET' && r.path.startsWith('/accounting/'));
    const prompt = vi.spyOn(window, 'prompt');
    render(<TdsCertificates onSignedOut={() => {}} />);
    await screen.findByText('Mehta Traders');
    expect(screen.getAllByRole('button', { name: 'Form 16A amount' })).toHaveLength(1);
    expect(reads()[0].path).toMatch(/^\/accounting\/tds-certificates\?fyStart=\d{4}$/);

    prompt.mockReturnValueOnce('12,34,56');
    fireEvent.click(screen.getByRole('button', { name: 'Form 16A amount' }));
    prompt.mockReturnValueOnce(null);
    fireEvent.click(screen.getByRole('button', { name: '26AS amount' }));
    expect(fake.seen.filter((r) => r.method === 'PATCH')).toHaveLength(0);

    prompt.mockReturnValueOnce('1,23,456.50');
    fireEvent.click(screen.getByRole('button', { name: 'Form 16A amount' }));
    await waitFor(() => expect(fake.seen.filter((r) => r.method === 'PATCH').map((r) => [r.path, r.body])).toEqual([['/accounting/tds-certificates/tc_1', { certPaise: 12_345_650 }]]));
    await waitFor(() => expect(reads()).toHaveLength(2));
  });

  it('keeps a certificate with trimmed texts and only the amounts that read', () => {
    const party = { id: 'ct_1', name: 'Mehta Traders' };
    expect(certificateBody({ party, fyStart: 2026, quarter: 3, tan: ' AHMR12345B ', section: '194J', number: '  ', cert: '4,000', as26: 'abc' }))
      .toEqual({ contactId: 'ct_1', deductorName: 'Mehta Traders', fyStart: 2026, quarter: 3, deductorTan: 'AHMR12345B', section: '194J', certPaise: 400_000 });
  });
});
