import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { SalespersonCell, teamChoices } from './Salesperson';

const team = [
  { userId: 'u1', role: 'owner', user: { name: 'Asha', phone: '9825000001' } },
  { userId: 'u2', role: 'staff', user: { name: '', phone: '9825000002' } },
  { userId: 'u3', role: 'accountant', user: { email: 'ca@shop.in' } },
  { userId: 'u4', role: 'staff', user: null },
  { userId: 'u5', role: 'staff', user: { name: 'Gone' }, isActive: false },
  { userId: 'u6', role: 'staff', user: { name: 'Left' }, status: 'DEACTIVATED' },
];

beforeEach(() => {
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

describe('the salesperson of a bill', () => {
  it('lists active members by name, else phone, else e-mail, else role, marking the signed-in one', () => {
    expect(teamChoices({ items: team }, 'u1')).toEqual([
      { userId: 'u1', label: 'Asha (you)' }, { userId: 'u2', label: '9825000002' }, { userId: 'u3', label: 'ca@shop.in' }, { userId: 'u4', label: 'staff' },
    ]);
  });

  it('offers the choice when more than one person bills, and hands the pick over', async () => {
    fakeFetch((req) => (req.path === '/businesses/team-members' ? envelope(team) : failure(404, 'Not here')));
    const onChange = vi.fn();
    render(<SalespersonCell value="u1" onChange={onChange} online me="u1" />);
    const select = await screen.findByLabelText('Salesperson') as HTMLSelectElement;
    expect(select.value).toBe('u1');
    fireEvent.change(select, { target: { value: 'u3' } });
    expect(onChange).toHaveBeenCalledWith('u3');
  });

  it('shows nothing for a one-person shop, offline, or when the team cannot be read', async () => {
    const cloud = fakeFetch((req) => (req.path === '/businesses/team-members' ? envelope([team[0], team[4]]) : failure(404, 'Not here')));
    render(<SalespersonCell value="u1" onChange={vi.fn()} online me="u1" />);
    await waitFor(() => expect(cloud.seen).toHaveLength(1));
    await act(async () => {});
    expect(screen.queryByLabelText('Salesperson')).toBeNull();
    cleanup();
    const off = fakeFetch(() => envelope(team));
    render(<SalespersonCell value="u1" onChange={vi.fn()} online={false} me="u1" />);
    expect(off.seen).toHaveLength(0);
    cleanup();
    const down = fakeFetch(() => failure(500, 'down'));
    render(<SalespersonCell value="u1" onChange={vi.fn()} online me="u1" />);
    await waitFor(() => expect(down.seen.length).toBeGreaterThan(0));
    await act(async () => {});
    expect(screen.queryByLabelText('Salesperson')).toBeNull();
  });
});
