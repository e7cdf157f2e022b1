import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { all, get, resetLocalDbForTests } from '../../cloud/localdb';
import { ItemQuickAdd, PartyQuickAdd } from './QuickAdd';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save and use' }));

describe('the new-customer side panel', () => {
  it('online: saves in the cloud with the typed name, keeps the row here too and hands it back', async () => {
    const cloud = fakeFetch((req) => (req.method === 'POST' && req.path === '/contacts'
      ? envelope({ id: 'ct_9', ...(req.body as object), updatedAt: '2026-12-15T10:00:00.000Z' }, 201) : failure(404, 'Not here')));
    const onDone = vi.fn();
    render(<PartyQuickAdd name="Mehta Stores" online shopState="24" onDone={onDone} onClose={vi.fn()} />);
    expect(screen.getByRole('dialog', { name: 'New customer' })).toBeTruthy();
    type('GSTIN', '27aapfu0939f1zv');
    save();
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(cloud.seen.find((r) => r.method === 'POST')?.body).toEqual({ displayName: 'Mehta Stores', type: 'CUSTOMER', stateCode: '27', gstin: '27AAPFU0939F1ZV' });
    expect(onDone.mock.calls[0][0].id).toBe('ct_9');
    expect((await get('contacts', 'ct_9'))?._sync).toBe('synced');
  });

  it('offline: makes the party on this computer, in the shop\'s state, to be sent later', async () => {
    const cloud = fakeFetch(() => failure(500, 'no'));
    const onDone = vi.fn();
    render(<PartyQuickAdd online={false} shopState="24" onDone={onDone} onClose={vi.fn()} />);
    type('Name', '  Ravi  ');
    type('Phone', '98250 12345');
    save();
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    const rows = await all('contacts');
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({ displayName: 'Ravi', phone: '98250 12345', stateCode: '24', type: 'CUSTOMER', _sync: 'pending' });
    expect(cloud.seen).toHaveLength(0);
  });

  it('refuses a blank name or a broken GSTIN, and shows the cloud\'s refusal', async () => {
    fakeFetch(() => failure(403, 'You may not add parties'));
    const onDone = vi.fn();
    render(<PartyQuickAdd online shopState="24" onDone={onDone} onClose={vi.fn()} />);
    save();
    expect(screen.getByRole('alert').textContent).toBe('Type the name first.');
    type('Name', 'Ravi');
    type('GSTIN', '27AAPF');
    save();
    expect(screen.getByRole('alert').textContent).toBe('A GSTIN has 15 letters and digits, starting with the state code.');
    type('GSTIN', '');
    save();
    expect((await screen.findByText('You may not add parties')).getAttribute('role')).toBe('alert');
    expect(onDone).not.toHaveBeenCalled();
  });
});

describe('the new-item side panel', () => {
  it('online: sends the item body and hands the saved item back', async () => {
    const cloud = fakeFetch((req) => (req.method === 'POST' && req.path === '/products'
      ? envelope({ id: 'pr_5', ...(req.body as object) }, 201) : failure(404, 'Not here')));
    const onDone = vi.fn();
    render(<ItemQuickAdd name="Basmati" online onDone={onDone} onClose={vi.fn()} />);
    type('Selling price (₹)', '120.50');
    type('Unit', 'kgs');
    type('HSN code', '1006 30');
    fireEvent.change(screen.getByLabelText('GST %'), { target: { value: '500' } });
    save();
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect(cloud.seen.find((r) => r.method === 'POST')?.body).toMatchObject({
      name: 'Basmati', unit: 'KGS', hsnCode: '100630', sellingPricePaise: 12050, defaultGstRateBps: 500, isGstExempt: false, priceIncludesTax: false,
    });
    expect(onDone.mock.calls[0][0].id).toBe('pr_5');
  });

  it('checks the price and HSN before saving; offline the item is made here', async () => {
    fakeFetch(() => failure(500, 'no'));
    const onDone = vi.fn();
    render(<ItemQuickAdd name="Soap" online={false} onDone={onDone} onClose={vi.fn()} />);
    type('Selling price (₹)', '12.345');
    save();
    expect(screen.getByRole('alert').textContent).toBe('Type the price in rupees, up to 2 decimals.');
    type('Selling price (₹)', '45');
    type('HSN code', '123');
    save();
    expect(screen.getByRole('alert').textContent).toBe('HSN is 4 to 8 digits.');
    type('HSN code', '');
    fireEvent.change(screen.getByLabelText('GST %'), { target: { value: 'x' } });
    save();
    await waitFor(() => expect(onDone).toHaveBeenCalled());
    expect((await all('products'))[0]).toMatchObject({ name: 'Soap', sellingPricePaise: 4500, isGstExempt: true, defaultGstRateBps: 0, _sync: 'pending' });
  });
});
