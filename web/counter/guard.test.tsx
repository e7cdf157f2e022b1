import { pbkdf2Sync } from 'node:crypto';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useCounterGuard } from './guard';
import { setCurrentStaff, type CounterStaff } from './staff';
import { setReachable } from '../cloud/transport';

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
  });

  it('a cashier\'s price change runs at once under the default rules', () => {
    act(() => setCurrentStaff(staff[1]));
    const run = vi.fn();
    render(<Probe action="priceChange" run={run} />);
    fireEvent.click(screen.getByRole('button', { name: 'do' }));
    expect(run).toHaveBeenCalledTimes(1);
  });
});
