import { pbkdf2Sync } from 'node:crypto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useCounterGuard, useCurrentStaff } from './guard';
import { approvalsToSend, setCurrentStaff, type CounterStaff } from './staff';
import { StaffPinLock } from './StaffLock';
import { setReachable } from '../cloud/transport';
import { ApiError } from '../cloud/errors';

const cloud = vi.hoisted(() => ({ check: vi.fn() }));
vi.mock('../cloud/endpoints/counter', async (orig) => ({ ...(await orig<object>()), checkStaffPin: cloud.check }));

const salt = '00112233445566778899aabbccddeeff';
const pin = (p: string) => ({ algo: 'pbkdf2-sha256', salt, iterations: 1000, hash: pbkdf2Sync(p, Buffer.from(salt, 'hex'), 1000, 32, 'sha256').toString('hex') });
const staff: CounterStaff[] = [
  { id: 'm', name: 'Hetal', posRole: 'manager', pin: pin('2468'), isActive: true },
  { id: 'c', name: 'Kiran', posRole: 'cashier', pin: pin('1357'), isActive: true },
  { id: 'f', name: 'Bhavesh', posRole: 'floor', pin: pin('9753'), isActive: true },
];
const rules = { managerPinFor: ['void', 'refund', 'discountOverCap'] as ('void' | 'refund' | 'discountOverCap')[] };

function Probe({ action, run }: { action: string; run: () => void }) {
  const g = useCounterGuard('shop', staff, rules);
  return <><button type="button" onClick={() => g.guard(action, run)}>do</button>{g.element}</>;
}

afterEach(() => { cleanup(); act(() => setCurrentStaff(null)); });

describe('the guard on screen', () => {
  it('refuses a floor member with the action named, and runs nothing', () => {
    act(() => setCurrentStaff(staff[2]));
    const run = vi.fn();
    render(<Probe action="void" run={run} />);
    fireEvent.click(screen.getByRole('button', { name: 'do' }));
    expect(screen.getByText('Not allowed here')).toBeTruthy();
    expect(screen.getByText('Your counter role does not allow this: Cancel a sale. Ask a manager or the owner.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(screen.queryByText('Not allowed here')).toBeNull();
    expect(run).not.toHaveBeenCalled();
  });

  it('a cashier\'s void asks the manager; a wrong PIN is refused offline, the right one runs it once', async () => {
    setReachable(false);
    act(() => setCurrentStaff(staff[1]));
    const run = vi.fn();
    render(<Probe action="void" run={run} />);
    fireEvent.click(screen.getByRole('button', { name: 'do' }));
    expect(screen.getByText('A manager must approve: Cancel a sale')).toBeTruthy();
    const field = screen.getByLabelText('PIN');
    fireEvent.change(field, { target: { value: '1357' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByText('That is not a manager’s PIN.')).toBeTruthy();
    expect(run).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: '2468' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await vi.waitFor(() => expect(run).toHaveBeenCalledTimes(1));
    expect(screen.queryByText('Manager’s PIN needed')).toBeNull();
    expect(JSON.parse(localStorage.getItem('vq.pos.approvals.shop') ?? '[]')[0]).toMatchObject({ action: 'void', by: 'Hetal', asked: 'Kiran' });
    // Checked here only, so it waits to go to the cloud with the sync.
    expect(approvalsToSend('shop')).toEqual([expect.objectContaining({ action: 'void', staffId: 'm', askedStaffId: 'c' })]);
    expect(cloud.check).not.toHaveBeenCalled();
  });

  it('online, the cloud approves (and records it): nothing waits to be sent', async () => {
    setReachable(true);
    cloud.check.mockReset().mockResolvedValue({ approved: true, approvalId: 'ap_1' });
    act(() => setCurrentStaff(staff[1]));
    const run = vi.fn();
    render(<Probe action="void" run={run} />);
    fireEvent.click(screen.getByRole('button', { name: 'do' }));
    const field = screen.getByLabelText('PIN');
    fireEvent.change(field, { target: { value: '2468' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await vi.waitFor(() => expect(run).toHaveBeenCalledTimes(1));
    expect(cloud.check).toHaveBeenCalledWith('m', '2468', 'void', 'c', null);
    expect(approvalsToSend('shop')).toEqual([]);
  });

  it('online, the lock asks the cloud: its refusal shows without trying the kept hash; a cloud that is down falls back to it', async () => {
    setReachable(true);
    cloud.check.mockReset().mockRejectedValueOnce(new ApiError(400, 'x', { code: 'PIN_WRONG', triesLeft: 2 }))
      .mockRejectedValueOnce(new ApiError(503, 'down'));
    function Who() { return <span>{useCurrentStaff()?.name ?? 'nobody'}</span>; }
    render(<><StaffPinLock shop="shop" staff={staff} shopName="Kirana" /><Who /></>);
    fireEvent.click(screen.getByRole('button', { name: /Kiran/ }));
    const field = screen.getByLabelText('PIN');
    fireEvent.change(field, { target: { value: '1357' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByText('That PIN is not right. 2 tries left.')).toBeTruthy();
    expect(screen.getByText('nobody')).toBeTruthy();
    expect(cloud.check).toHaveBeenLastCalledWith('c', '1357', 'unlock', null, undefined);
    fireEvent.change(field, { target: { value: '1357' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByText('Kiran')).toBeTruthy();
  });

  it('the lock sends one check while one is out, however often Enter is pressed', async () => {
    setReachable(true);
    let answer: (v: unknown) => void = () => undefined;
    cloud.check.mockReset().mockReturnValueOnce(new Promise((r) => { answer = r; }));
    function Who() { return <span>{useCurrentStaff()?.name ?? 'nobody'}</span>; }
    render(<><StaffPinLock shop="shop" staff={staff} shopName="Kirana" /><Who /></>);
    fireEvent.click(screen.getByRole('button', { name: /Kiran/ }));
    const field = screen.getByLabelText('PIN');
    fireEvent.change(field, { target: { value: '1357' } });
    // A second Enter before the pad is drawn busy: a wrong PIN would count as two tries.
    act(() => {
      fireEvent.keyDown(field, { key: 'Enter' });
      fireEvent.keyDown(field, { key: 'Enter' });
    });
    expect(cloud.check).toHaveBeenCalledTimes(1);
    await act(async () => { answer({ ok: true }); });
    expect(await screen.findByText('Kiran', { selector: 'span' })).toBeTruthy();
    expect(cloud.check).toHaveBeenCalledTimes(1);
  });

  it('a cashier\'s price change runs at once under the default rules', () => {
    act(() => setCurrentStaff(staff[1]));
    const run = vi.fn();
    render(<Probe action="priceChange" run={run} />);
    fireEvent.click(screen.getByRole('button', { name: 'do' }));
    expect(run).toHaveBeenCalledTimes(1);
  });
});
