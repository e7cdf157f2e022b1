import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { OwnerMismatch } from '../../cloud/owner';
import { AppRoot as LiveRoot } from './AppRoot';
import CounterFrame from './counterFrame.testkit';
import { fakeServices } from './fakeServices.testkit';
import type { Business } from './services';
import { runLoading } from './loading';
import { signOutChecked } from './signout';

afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

// The root with a plain frame, so these tests do not depend on the counter screen.
const AppRoot = (p: Parameters<typeof LiveRoot>[0]) => <LiveRoot counter={CounterFrame} {...p} />;

const dialogs = (answer = true) => ({ ask: vi.fn(async (_text: string) => answer), tell: vi.fn(async (_text: string) => {}) });
const held = { businessId: 'shop-9', userId: 'u9', name: 'Mehta Kirana', userName: 'Ravi' };

describe('runLoading', () => {
  it.each([
    ['a session with a shop', {}, 'app'],
    ['a session without a shop, even when the account lists shops', { sessionView: { businessId: null, userId: 'u1', role: null } }, 'firstrun'],
    ['another owner with unsent work', { ensureTenant: async () => { throw new OwnerMismatch('held', held, { bills: 2, other: 1 }); } }, 'held'],
    ['an owner mismatch without counts', { ensureTenant: async () => { throw new OwnerMismatch('Sign in to that account', held, null); } }, 'signin'],
    ['a 401 from the shop list', { listMyBusinesses: async () => { throw new ApiError(401, 'Signed out'); } }, 'signin'],
    ['the shop list offline', { listMyBusinesses: async () => { throw new TypeError('Failed to fetch'); } }, 'app'],
    ['any other tenant failure', { ensureTenant: async () => { throw new Error('idb broke'); } }, 'app'],
  ] as const)('%s → %s', async (_n, over, want) => {
    const r = await runLoading(fakeServices(over as never));
    expect(r.state).toBe(want);
  });

  it('carries the mismatch message as the sign-in notice', async () => {
    const r = await runLoading(fakeServices({ ensureTenant: async () => { throw new OwnerMismatch('This device has 1 bill', null, null); } }));
    expect(r).toEqual({ state: 'signin', notice: 'This device has 1 bill' });
  });

  it('a saved shop list is used at once and the fresh one follows', async () => {
    let release!: () => void;
    const s = fakeServices({ listMyBusinesses: vi.fn(() => new Promise<Business[]>((r) => { release = () => r([{ id: 'shop-1', tradeName: 'New name' }]); })) });
    s.snaps.set('shop-1.businesses', { at: 1, data: [{ id: 'shop-1', tradeName: 'Old name' }] });
    const r = await runLoading(s);
    expect(r).toMatchObject({ state: 'app', businesses: [{ tradeName: 'Old name' }] });
    release();
    if (r.state === 'app') expect(await r.background).toEqual([{ id: 'shop-1', tradeName: 'New name' }]);
  });
});

describe('AppRoot', () => {
  it('without a session shows sign-in; signing in leads through loading to the counter', async () => {
    const s = fakeServices({ sessionView: null });
    vi.stubGlobal('fetch', vi.fn(async () => new Response(JSON.stringify({ success: true, data: { accessToken: 'a.e30.s', refreshToken: 'r', expiresIn: 900 } }), { status: 200 })));
    render(<AppRoot services={s} dialogs={dialogs()} />);
    expect(screen.getByRole('heading', { name: /Palvento/ })).toBeTruthy();
    s.signIn({ businessId: 'shop-1', userId: 'u1', role: 'owner' });
    fireEvent.change(screen.getByLabelText('Email or mobile number'), { target: { value: 'a@b.in' } });
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign In' }));
    expect(await screen.findByText('Asha Stores')).toBeTruthy();
  });

  it('no shop: the first-run notice, and its sign-out goes back to sign-in', async () => {
    const s = fakeServices({ sessionView: { businessId: null, userId: 'u1', role: null } });
    render(<AppRoot services={s} dialogs={dialogs()} />);
    expect(await screen.findByText('Create your shop in Quorvel first.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(await screen.findByLabelText('Email or mobile number')).toBeTruthy();
    expect(s.logout).toHaveBeenCalled();
  });

  it('held work of another account: the held screen, and "sign in as" signs out', async () => {
    const s = fakeServices({ ensureTenant: async () => { throw new OwnerMismatch('held', held, { bills: 2, other: 0 }); } });
    s.setUnsynced(2, 0);
    render(<AppRoot services={s} dialogs={dialogs()} />);
    expect(await screen.findByText('This computer has 2 bill(s) from Ravi at Mehta Kirana not yet sent.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in as Ravi to send them' }));
    expect(await screen.findByLabelText('Email or mobile number')).toBeTruthy();
    expect(s.wipe).not.toHaveBeenCalled();
  });

  it('the held screen refuses a discard by someone who does not own the held shop', async () => {
    const s = fakeServices({ ensureTenant: async () => { throw new OwnerMismatch('held', held, { bills: 2, other: 1 }); } });
    s.setUnsynced(2, 1);
    render(<AppRoot services={s} dialogs={dialogs()} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Discard them (shop owner only)' }));
    expect(await screen.findByText('Only the owner of Mehta Kirana can discard these bills. Ask Ravi to sign in and send them.')).toBeTruthy();
    expect(s.wipe).not.toHaveBeenCalled();
  });

  it("the owner's discard wipes and loads again; a failing wipe shows its own error", async () => {
    const shops = async () => [{ id: 'shop-9', role: 'owner' }, { id: 'shop-1', tradeName: 'Asha Stores' }];
    const failing = fakeServices({ listMyBusinesses: shops, wipe: vi.fn(async () => { throw new Error('The local database is locked by another window.'); }),
      ensureTenant: async () => { throw new OwnerMismatch('held', held, { bills: 1, other: 0 }); } });
    render(<AppRoot services={failing} dialogs={dialogs(true)} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Discard them (shop owner only)' }));
    expect(await screen.findByText('The local database is locked by another window.')).toBeTruthy();
    cleanup();
    let first = true;
    const s = fakeServices({ listMyBusinesses: shops,
      ensureTenant: vi.fn(async () => { if (first) { first = false; throw new OwnerMismatch('held', held, { bills: 1, other: 0 }); } return true; }) });
    s.setUnsynced(1, 0);
    render(<AppRoot services={s} dialogs={dialogs(true)} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Discard them (shop owner only)' }));
    await waitFor(() => expect(s.wipe).toHaveBeenCalled());
    expect(s.recordUnsentDiscarded).toHaveBeenCalledWith(expect.objectContaining({ businessId: 'shop-9', bills: 1, other: 0, fromUserId: 'u9' }));
    expect(await screen.findByText('Asha Stores')).toBeTruthy();
  });

  it('a 401 while loading goes back to sign-in', async () => {
    const s = fakeServices({ listMyBusinesses: async () => { throw new ApiError(401, 'Signed out'); } });
    render(<AppRoot services={s} dialogs={dialogs()} />);
    expect(await screen.findByLabelText('Email or mobile number')).toBeTruthy();
  });

  it('a device signed out elsewhere is signed out here', async () => {
    const s = fakeServices({ deviceStatus: vi.fn(async () => 'signedOut' as const) });
    render(<AppRoot services={s} dialogs={dialogs()} />);
    expect(await screen.findByLabelText('Email or mobile number')).toBeTruthy();
  });

  it('opens a desk, refuses a set-up screen with the note, and comes back', async () => {
    const screens = { main: { InvoiceList: () => <p>bill list</p> }, modules: {} };
    render(<AppRoot services={fakeServices()} dialogs={dialogs()} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Bill history' }));
    // The first desk loads the desk table's code, which can take a while on a busy machine.
    expect(await screen.findByText('bill list', {}, { timeout: 15_000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByText('Change this in Quorvel')).toBeTruthy();
    expect(screen.getByText('bill list')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to counter' }));
    expect(screen.queryByText('Change this in Quorvel')).toBeNull();
    expect(screen.queryByText('bill list')).toBeNull();
  }, 20_000);

  it('a desk is shown once its code is in, the counter staying meanwhile; a desk chosen after it wins', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => { release = r; });
    const bills = vi.fn(async () => { await gate; return { InvoiceList: () => <p>bill list</p> }; });
    const screens = { main: {}, modules: { InvoiceList: bills, PartyList: async () => ({ PartyList: () => <p>party list</p> }) } };
    render(<AppRoot services={fakeServices()} dialogs={dialogs()} screens={screens} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Bill history' }));
    // The first desk loads the desk table's code, which can take a while on a busy machine.
    await waitFor(() => expect(bills).toHaveBeenCalled(), { timeout: 15_000 });
    expect(screen.getByText('New sale')).toBeTruthy();
    expect(screen.queryByRole('status', { name: 'Loading' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Customers' }));
    expect(await screen.findByText('party list')).toBeTruthy();
    release();
    await gate;
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByText('bill list')).toBeNull();
    expect(screen.getByText('party list')).toBeTruthy();
  }, 20_000);

  it('a desk whose screen is missing from this build opens as a fault', async () => {
    render(<AppRoot services={fakeServices()} dialogs={dialogs()} screens={{ main: {}, modules: {} }} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Customers' }));
    expect((await screen.findByRole('alert', {}, { timeout: 15_000 })).textContent).toBe('This screen is not in this build yet.');
  }, 20_000);
});

describe('signOutChecked', () => {
  it('a cashier offline with 2 unsent bills is told and stays signed in', async () => {
    const s = fakeServices({ sessionView: { businessId: 'shop-1', userId: 'u2', role: 'sales' }, browserOnline: () => false });
    s.setUnsynced(2, 0);
    const d = dialogs();
    const after = vi.fn();
    expect(await signOutChecked(s, d, after)).toBe(false);
    expect(d.tell).toHaveBeenCalledWith('You have 2 bill(s) and 0 other record(s) not yet sent — connect to the internet first.');
    expect(after).not.toHaveBeenCalled();
    expect(s.logout).not.toHaveBeenCalled();
  });

  it('the owner is asked; no keeps everything, yes discards and signs out', async () => {
    const s = fakeServices({ syncNow: vi.fn(async () => undefined) });
    s.setUnsynced(1, 3);
    const no = dialogs(false);
    expect(await signOutChecked(s, no, vi.fn())).toBe(false);
    expect(no.ask.mock.calls[0][0]).toBe('The server has not accepted 1 bill(s) and 3 other record(s). Fix or remove them first — see the notice at the top. You own this shop: discard them and sign out anyway? They will be deleted from this computer for good.');
    expect(s.wipe).not.toHaveBeenCalled();
    const after = vi.fn();
    expect(await signOutChecked(s, dialogs(true), after)).toBe(true);
    expect(s.wipe).toHaveBeenCalled();
    expect(after).toHaveBeenCalled();
  });

  it('with nothing unsent the local data is wiped on sign-out', async () => {
    const s = fakeServices();
    expect(await signOutChecked(s, dialogs(), vi.fn())).toBe(true);
    await waitFor(() => expect(s.wipe).toHaveBeenCalled());
    expect(s.logout).toHaveBeenCalled();
  });
});
