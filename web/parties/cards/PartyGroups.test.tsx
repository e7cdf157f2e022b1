import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ContactGroup, GroupCalls } from './cardsApi';
import { GroupMrpDiscount, PartyGroups, memberLine, mrpPercent } from './PartyGroups';

afterEach(cleanup);

/** A small cloud of groups and members kept in memory. */
function groupCloud() {
  const groups: ContactGroup[] = [{ id: 'g1', name: 'Caterers', description: 'Weddings', memberCount: 1 }];
  const members: Record<string, Array<{ id: string; displayName: string; phone?: string }>> = { g1: [{ id: 'c1', displayName: 'Kavya Caterers', phone: '9825011122' }] };
  const calls = {
    listContactGroups: vi.fn(async () => groups.map((g) => ({ ...g, memberCount: members[g.id]?.length ?? 0 }))),
    createContactGroup: vi.fn(async (b: { name: string; description?: string }) => { const g = { id: `g${groups.length + 1}`, ...b }; groups.push(g); members[g.id] = []; return g; }),
    deleteContactGroup: vi.fn(async () => undefined),
    listGroupMembers: vi.fn(async (id: string) => members[id] ?? []),
    addGroupMembers: vi.fn(async (id: string, ids: string[]) => { members[id].push(...ids.map((i) => ({ id: i, displayName: i === 'c2' ? 'Mehta Sweets' : i }))); }),
    removeGroupMember: vi.fn(async () => undefined),
    searchContacts: vi.fn(async () => [{ id: 'c1', displayName: 'Kavya Caterers' }, { id: 'c2', displayName: 'Mehta Sweets', phone: '9898989898' }]),
    setGroupMrpDiscount: vi.fn(async () => ({ customers: 4 })),
  };
  return { calls: calls as unknown as GroupCalls & typeof calls, members };
}

describe('the groups tab', () => {
  it('creates a group from trimmed fields and chooses it; a blank name cannot be sent', async () => {
    const { calls } = groupCloud();
    render(<PartyGroups calls={calls} />);
    expect(await screen.findByText('1 member · Weddings')).toBeTruthy();
    const create = screen.getByRole('button', { name: 'Create group' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Group name'), { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Group name'), { target: { value: ' Wholesale buyers ' } });
    fireEvent.click(create);
    await waitFor(() => expect(calls.createContactGroup).toHaveBeenCalledWith({ name: 'Wholesale buyers' }));
    expect(await screen.findByRole('region', { name: 'Wholesale buyers' })).toBeTruthy();
    expect((screen.getByLabelText('Group name') as HTMLInputElement).value).toBe('');
  }, 20_000);

  it('asks nothing for one character, never offers a member, and reads the members again after adding', async () => {
    const { calls } = groupCloud();
    render(<PartyGroups calls={calls} />);
    fireEvent.click(await screen.findByRole('button', { name: /Caterers/ }));
    await screen.findByTestId('group-member');
    const box = screen.getByRole('searchbox', { name: 'Add a party' });
    fireEvent.change(box, { target: { value: 'm' } });
    expect(calls.searchContacts).not.toHaveBeenCalled();
    fireEvent.change(box, { target: { value: 'me' } });
    const offers = await screen.findAllByTestId('group-offer');
    expect(offers.map((o) => o.textContent)).toEqual([expect.stringContaining('Mehta Sweets')]);
    fireEvent.click(screen.getByRole('button', { name: '+ Add' }));
    await waitFor(() => expect(screen.getAllByTestId('group-member')).toHaveLength(2));
    expect(calls.addGroupMembers).toHaveBeenCalledWith('g1', ['c2']);
    expect(await screen.findByText('2 members · Weddings')).toBeTruthy();
  }, 20_000);
});

describe('the group MRP discount', () => {
  it.each([['60', null], ['0', 0], ['50', 50], ['', null], ['5.5', null]])('reads %j as %j', (text, pct) => expect(mrpPercent(text)).toBe(pct));

  it('cannot apply 60, and words a clear and a set', async () => {
    const { calls } = groupCloud();
    render(<GroupMrpDiscount group={{ id: 'g1', name: 'Caterers' }} calls={calls} />);
    const box = screen.getByPlaceholderText('0 – 50');
    const apply = screen.getByRole('button', { name: 'Apply to the group' }) as HTMLButtonElement;
    fireEvent.change(box, { target: { value: '60' } });
    expect(apply.disabled).toBe(true);
    fireEvent.change(box, { target: { value: '0' } });
    fireEvent.click(apply);
    expect((await screen.findByRole('status')).textContent).toBe('Discount on MRP cleared for 4 customers.');
    fireEvent.change(box, { target: { value: '12' } });
    fireEvent.click(apply);
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('12% off MRP set for 4 customers.'));
    expect(calls.setGroupMrpDiscount.mock.calls).toEqual([['g1', 0], ['g1', 12]]);
  }, 20_000);

  it('counts members in words', () => {
    expect(memberLine({ id: 'g', name: 'G', memberCount: 1 })).toBe('1 member');
    expect(memberLine({ id: 'g', name: 'G', memberCount: 0, description: 'x' })).toBe('0 members · x');
  });
});
