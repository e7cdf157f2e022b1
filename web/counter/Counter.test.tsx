import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const cloud = vi.hoisted(() => ({ staff: [] as unknown[] }));
vi.mock('../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true }));
vi.mock('../cloud/endpoints/devices', () => ({ listDevices: async () => ({ devices: [{ isThisInstall: true, app: 'counter', label: 'Till 2' }] }) }));
vi.mock('../cloud/sync/device', () => ({ registerDevice: vi.fn(async () => ({})) }));
vi.mock('../cloud/endpoints/counter', () => ({
  listStores: async () => [],
  listPosStaff: async () => cloud.staff,
  getPosConfig: async () => { throw Object.assign(new Error('none'), { status: 404 }); },
  listHeldBillsFromPhone: async () => ({ heldBills: [] }),
  recordCounterApproval: async () => ({}),
  openCounterSession: async () => ({ id: 'cs_1' }),
  closeCounterSession: async () => ({}),
  counterShiftReport: async () => ({}),
  recallHeldBill: async () => ({}),
}));

const unsent = vi.hoisted(() => ({ bills: 0, other: 0 }));
vi.mock('../shell/kit/dialogs', () => ({ modalDialogs: { ask: async () => true, tell: async () => {} } }));
vi.mock('../cloud/localdb', async (orig) => ({ ...(await orig<object>()), countUnsynced: async () => ({ ...unsent }) }));

import Counter from './Counter';
import { writeShift } from './shift';
import { currentStaff, setCurrentStaff, type CounterStaff } from './staff';

afterEach(() => { cleanup(); cloud.staff = []; setCurrentStaff(null); });

const kirana = { id: 'b1', tradeName: 'Shree Ganesh Kirana', industryType: 'kirana', tradeSections: [], registrationType: 'regular', stateCode: '24' };

describe('the counter frame', () => {
  it('a shop without PIN staff is never locked and has no Lock button; the rail and lights show', async () => {
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    const rail = await screen.findByRole('navigation', { name: 'Counter' });
    expect(within(rail).getByRole('button', { name: 'New sale' }).getAttribute('aria-current')).toBe('page');
    expect(within(rail).queryByRole('button', { name: 'Lock' })).toBeNull();
    expect(within(rail).getByRole('button', { name: 'Bill history' })).toBeTruthy();
    expect(screen.queryByText('Who is at the counter?')).toBeNull();
    const strip = screen.getByRole('status', { name: 'Counter status' });
    expect(within(strip).getByTitle('Customer screen: Off')).toBeTruthy();
    expect(within(strip).getByTitle('Internet: Connected')).toBeTruthy();
    expect(await screen.findByLabelText('Scan a barcode or type an item name')).toBeTruthy();
    expect(document.querySelector('.pos')!.getAttribute('data-nocost')).toBeNull();
  });

  it('a shop with PIN staff starts locked: the lock covers the counter and the rail is gone', async () => {
    cloud.staff = [{ id: 'k', name: 'Kiran', posRole: 'cashier', pin: { salt: '00', hash: '00', iterations: 1 } }, { id: 'x', name: 'No pin', posRole: 'admin' }];
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    const lock = await screen.findByRole('dialog', { name: 'Counter locked' });
    expect(within(lock).getByText('Who is at the counter?')).toBeTruthy();
    expect(within(lock).getAllByRole('button').map((b) => b.textContent)).toEqual(['KiranCashier']);
    expect(screen.queryByRole('navigation', { name: 'Counter' })).toBeNull();
    // The sale screen is made ready under the lock, out of sight and out of reach.
    const box = await screen.findByLabelText('Scan a barcode or type an item name');
    const under = box.closest('.pos-cols')!;
    expect([under.hasAttribute('inert'), under.getAttribute('aria-hidden'), under.getAttribute('data-locked')]).toEqual([true, 'true', 'true']);
    expect(screen.queryByRole('searchbox')).toBeNull();
    expect(document.activeElement).not.toBe(box);
    // Keys typed under the lock (a scan) never reach the hidden sale.
    for (const key of '8901') fireEvent.keyDown(window, { key });
    fireEvent.keyDown(window, { key: 'Enter' });
    expect((box as HTMLInputElement).value).toBe('');
    // A right PIN shows it and puts the cursor in the scan box.
    act(() => setCurrentStaff(cloud.staff[0] as CounterStaff));
    await waitFor(() => expect(document.activeElement).toBe(box));
    expect(under.hasAttribute('inert')).toBe(false);
    expect(screen.getByRole('navigation', { name: 'Counter' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Counter locked' })).toBeNull();

    // Locking again leaves nothing of the last person's screen open behind the lock.
    fireEvent.change(box, { target: { value: 'tea' } });
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Counter' })).getByRole('button', { name: 'Held bills' }));
    expect(await screen.findByRole('dialog', { name: 'Held bills' })).toBeTruthy();
    act(() => setCurrentStaff(null));
    expect(await screen.findByRole('dialog', { name: 'Counter locked' })).toBeTruthy();
    expect(screen.queryByRole('dialog', { name: 'Held bills' })).toBeNull();
    expect(document.querySelectorAll('.modal-backdrop')).toHaveLength(0);
    act(() => setCurrentStaff(cloud.staff[0] as CounterStaff));
    const fresh = await screen.findByRole('searchbox', { name: 'Scan a barcode or type an item name' });
    expect((fresh as HTMLInputElement).value).toBe('');
    act(() => setCurrentStaff(null));
    cloud.staff = [];
  }, 20_000);

  it.each([
    [1, 0, '1 bill or change has not been sent yet. Wait for it to be sent, then sign out.'],
    [0, 1, '1 bill or change has not been sent yet. Wait for it to be sent, then sign out.'],
    [1, 1, '2 bills or changes have not been sent yet. Wait for them to be sent, then sign out.'],
  ])('sign-out with %i unsent bills and %i other changes is refused in the right number', async (bills, other, text) => {
    Object.assign(unsent, { bills, other });
    const onSignOut = vi.fn();
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={onSignOut} frameNote={null} />);
    const rail = await screen.findByRole('navigation', { name: 'Counter' });
    within(rail).getByRole('button', { name: 'Sign out' }).click();
    expect(await screen.findByText(text)).toBeTruthy();
    expect(onSignOut).not.toHaveBeenCalled();
    Object.assign(unsent, { bills: 0, other: 0 });
  });

  it.each([
    [0, 'A shift is still open on this counter. Close the shift first, then sign out.'],
    [1, '1 bill or change has not been sent yet. Wait for it to be sent, then sign out.'],
  ])('sign-out with an open shift and %i unsent bills says why it is refused, unsent work first', async (bills, text) => {
    await writeShift('b1', { id: 'cs_1', localId: 'l1', stationName: 'Till 2', openingFloatPaise: 0, openedAt: '2026-12-15T09:00:00.000Z', closeCounted: null, report: null });
    Object.assign(unsent, { bills, other: 0 });
    const onSignOut = vi.fn();
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={onSignOut} frameNote={null} />);
    const rail = await screen.findByRole('navigation', { name: 'Counter' });
    expect(within(rail).getByRole('button', { name: 'Shift and cash' })).toBeTruthy();
    expect(await screen.findByRole('button', { name: 'Close shift' })).toBeTruthy();
    within(rail).getByRole('button', { name: 'Sign out' }).click();
    expect(await screen.findByText(text)).toBeTruthy();
    expect(onSignOut).not.toHaveBeenCalled();
    Object.assign(unsent, { bills: 0, other: 0 });
  });

  it('every rail item carries its icon and its words as name and title, collapsed or open', async () => {
    localStorage.setItem('vq.pos.navOpen', '0');
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    const rail = await screen.findByRole('navigation', { name: 'Counter' });
    expect(rail.getAttribute('data-open')).toBe('false');
    const buttons = within(rail).getAllByRole('button');
    expect(buttons.length).toBeGreaterThan(5);
    for (const b of buttons) {
      expect(b.querySelector('svg')).toBeTruthy();
      expect(b.getAttribute('title')).toBe(b.getAttribute('aria-label'));
    }
    localStorage.removeItem('vq.pos.navOpen');
  });

  it('a trade without a counter screen says so', async () => {
    render(<Counter business={{ ...kirana, industryType: 'lawyer' }} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    expect(await screen.findByText('Palvento does not have a screen for your kind of shop yet. Bill in Quorvel for now.')).toBeTruthy();
  });

  it('a desk opens under the "Back to counter" bar with the frame note', async () => {
    const go = vi.fn();
    render(<Counter business={kirana} go={go} desk={<p>Desk body</p>} onSignOut={vi.fn()} frameNote="Change this in Quorvel" />);
    expect(await screen.findByText('Desk body')).toBeTruthy();
    expect(screen.getByText('Change this in Quorvel')).toBeTruthy();
    screen.getByRole('button', { name: 'Back to counter' }).click();
    expect(go).toHaveBeenCalledWith({ name: 'counter' });
  });

  it('another shop in the same window starts with nobody at the counter and asks who is there', async () => {
    cloud.staff = [{ id: 'k', name: 'Kiran', posRole: 'admin', pin: { salt: '00', hash: '00', iterations: 1 } }];
    const view = render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    await screen.findByRole('dialog', { name: 'Counter locked' });
    act(() => setCurrentStaff(cloud.staff[0] as CounterStaff));
    const strip = screen.getByRole('status', { name: 'Counter status' });
    await waitFor(() => expect(strip.textContent).toContain('Kiran'));
    // The same counter handed another shop: the person of the first is not at this one.
    view.rerender(<Counter business={{ ...kirana, id: 'b2', tradeName: 'Sai Medical' }} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    const lock = await screen.findByRole('dialog', { name: 'Counter locked' });
    expect(within(lock).getByText('Who is at the counter?')).toBeTruthy();
    expect(screen.getByRole('status', { name: 'Counter status' }).textContent).not.toContain('Kiran');
    // Signed in again after the counter went away: asked again, even at the first shop.
    act(() => setCurrentStaff(cloud.staff[0] as CounterStaff));
    view.unmount();
    expect(currentStaff()).toBeNull();
    render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
    expect(await screen.findByRole('dialog', { name: 'Counter locked' })).toBeTruthy();
    cloud.staff = [];
  }, 20_000);

  it('the top bar names the open desk, and "Add a customer" asks an open customers desk for its form', async () => {
    const go = vi.fn();
    const asks: unknown[] = [];
    const { useAddPartyAsk } = await import('../parties/addAsk');
    function Customers() { asks.push(useAddPartyAsk().n); return <p>Customer list</p>; }
    render(<Counter business={kirana} go={go} desk={<Customers />} deskRoute={{ name: 'customers' }} onSignOut={vi.fn()} frameNote={null} />);
    await screen.findByText('Customer list');
    expect(document.querySelector('.pos-title')!.textContent).toBe('Customers & khata');
    const before = asks.at(-1);
    const tools = within(screen.getByRole('navigation', { name: 'Counter' })).getByRole('group', { name: 'Floor tools' });
    fireEvent.click(within(tools).getByRole('button', { name: 'Add a customer' }));
    expect(go).toHaveBeenLastCalledWith({ name: 'customers', addParty: 'CUSTOMER' });
    await waitFor(() => expect(asks.at(-1)).toBe((before as number) + 1));
  });

  it('the status clock reads India time whatever the computer\'s zone', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    // 20:05 in London is 01:35 the next morning in India.
    vi.setSystemTime(new Date('2026-12-16T20:05:00Z'));
    try {
      render(<Counter business={kirana} go={vi.fn()} desk={null} onSignOut={vi.fn()} frameNote={null} />);
      const strip = await screen.findByRole('status', { name: 'Counter status' });
      expect(strip.textContent).toMatch(/1:35/);
      expect(strip.textContent).toMatch(/Thu, 17 Dec,? 2026/);
    } finally {
      vi.useRealTimers();
    }
  });
});
