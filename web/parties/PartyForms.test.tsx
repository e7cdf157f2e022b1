import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../cloud/session';
import { all, applyServerRows, get, normalise, resetLocalDbForTests } from '../cloud/localdb';
import { AddPartyForm, PartyEditor } from './PartyForms';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  localStorage.clear();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const SLOW = 20_000; // several renders and database writes; a loaded machine is slow
const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('adding a party', () => {
  it('offline: keeps a supplier here with its GSTIN, state and opening balance, once', async () => {
    const cloud = fakeFetch(() => failure(503, 'away'));
    const onAdded = vi.fn();
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    render(<AddPartyForm business={{ stateCode: '24' }} initialType="VENDOR" onAdded={onAdded} />);
    fireEvent.click(screen.getByRole('button', { name: /Supplier/ }));
    type('Supplier name', 'Shree Traders');
    type('GSTIN (optional)', '27aapfu0939f1z');
    expect((screen.getByLabelText('PAN') as HTMLInputElement).value).toBe('');
    type('GSTIN (optional)', '27aapfu0939f1zv');
    expect((screen.getByLabelText('PAN') as HTMLInputElement).value).toBe('AAPFU0939F');
    // A PAN already there is never overwritten.
    type('PAN', 'AAPFU0939G');
    type('GSTIN (optional)', '27AAPFU0939F1ZV');
    expect((screen.getByLabelText('PAN') as HTMLInputElement).value).toBe('AAPFU0939G');
    type('PAN', 'AAPFU0939F');
    type('Opening balance — what you owe them (₹)', '500');
    fireEvent.click(screen.getByRole('button', { name: 'Save supplier' }));
    await waitFor(() => expect(onAdded).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    const rows = await all('contacts');
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ displayName: 'Shree Traders', type: 'VENDOR', gstin: '27AAPFU0939F1ZV', stateCode: '27', pan: 'AAPFU0939F', openingBalancePaise: -50000 });
    expect(cloud.seen.filter((r) => r.method === 'POST')).toHaveLength(0);
  }, SLOW);

  it('stops on the shop rule and on a broken GSTIN before sending anything', async () => {
    localStorage.setItem('morvanta.partyRules.b1', JSON.stringify({ gstinRequired: true }));
    const cloud = fakeFetch((req) => (req.path === '/businesses/preferences' ? envelope({ partyGstinRequired: true }) : failure(500, 'no')));
    render(<AddPartyForm business={{ stateCode: '24' }} onAdded={vi.fn()} />);
    type(/Customer name/, 'Mehta');
    fireEvent.click(screen.getByRole('button', { name: 'Save party' }));
    expect((await screen.findByRole('alert', {}, { timeout: 10_000 })).textContent).toBe('This shop asks for a GSTIN on every party');
    type('GSTIN — required', '24AAACM1234');
    fireEvent.click(screen.getByRole('button', { name: 'Save party' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).not.toBe('This shop asks for a GSTIN on every party'), { timeout: 10_000 });
    expect(cloud.seen.filter((r) => r.method === 'POST').map((r) => r.path)).toEqual([]);
  }, SLOW);

  it('refuses a phone no reminder could reach, in words, and saves once it is a number', async () => {
    const cloud = fakeFetch(() => failure(503, 'away'));
    const onAdded = vi.fn();
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    render(<AddPartyForm business={{ stateCode: '24' }} onAdded={onAdded} />);
    type(/Customer name/, 'Mehta');
    type('Phone', '12345');
    fireEvent.click(screen.getByRole('button', { name: 'Save party' }));
    expect((await screen.findByRole('alert', {}, { timeout: 10_000 })).textContent).toMatch(/^Check the phone number: it needs 10 digits/);
    expect(await all('contacts')).toHaveLength(0);
    type('Phone', '+91 98250 12345');
    fireEvent.click(screen.getByRole('button', { name: 'Save party' }));
    await waitFor(() => expect(onAdded).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(cloud.seen.filter((r) => r.method === 'POST')).toHaveLength(0);
  }, SLOW);
});

describe('changing a party', () => {
  const stored = { id: 'ct_1', type: 'CUSTOMER', displayName: 'Sunrise Provision Store', phone: '9825012345', updatedAt: '2026-12-01T00:00:00.000Z' };

  it('says nothing changed without asking, and queues a change offline on the local row', async () => {
    await applyServerRows('contacts', [normalise(stored)]);
    const cloud = fakeFetch(() => failure(503, 'away'));
    render(<PartyEditor id="ct_1" serverId="ct_1" row={stored} online={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    expect((await screen.findByRole('status', {}, { timeout: 10_000 })).textContent).toBe('Nothing changed.');
    type('Name *', 'Sunrise Provision Mart');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await screen.findByText('Saved on this computer — it syncs when the connection returns.', {}, { timeout: 10_000 });
    const row = await get('contacts', 'ct_1');
    expect(row).toMatchObject({ displayName: 'Sunrise Provision Mart', _sync: 'pending' });
    expect(cloud.seen.filter((r) => r.method === 'PATCH')).toHaveLength(0);
  }, SLOW);

  it('sends only the changed fields online, and shows a read-only party as such', async () => {
    await applyServerRows('contacts', [normalise(stored)]);
    const cloud = fakeFetch((req) => (req.method === 'PATCH' ? envelope({ ...stored, ...(req.body as object) }) : failure(404, 'no')));
    const { unmount } = render(<PartyEditor id="ct_1" serverId="ct_1" row={stored} online />);
    type('Phone', '98250 9999a');
    expect(screen.getByRole('alert').textContent).toMatch(/^Check the phone number/);
    expect((screen.getByRole('button', { name: 'Save changes' }) as HTMLButtonElement).disabled).toBe(true);
    type('Phone', '9825099999');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await screen.findByText('Saved.', {}, { timeout: 10_000 });
    expect(cloud.seen.find((r) => r.method === 'PATCH')?.body).toMatchObject({ phone: '9825099999' });
    expect(Object.keys(cloud.seen.find((r) => r.method === 'PATCH')?.body as object)).toEqual(['phone']);
    unmount();
    render(<PartyEditor id="ct_1" serverId="ct_1" row={stored} online canEdit={false} canDelete={false} />);
    expect(screen.getByText(/You can look at this party but not change it/)).toBeTruthy();
    expect((screen.getByLabelText('Name *') as HTMLInputElement).disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Save changes' })).toBeNull();
  }, SLOW);
});
