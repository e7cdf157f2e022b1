import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { failure, fakeFetch, tokenWith } from '../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../cloud/session';
import { applyServerRows, normalise, resetLocalDbForTests } from '../cloud/localdb';
import { PartyQuickEdit } from './PartyQuickEdit';

const SLOW = 20_000; // several renders and database writes; a loaded machine is slow
beforeEach(async () => {
  await resetLocalDbForTests();
  resetSessionForTests();
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

describe('the party side panel of a document', () => {
  it('opens the party on the asked field and hands the saved party back each time it changes', async () => {
    await applyServerRows('contacts', [normalise({ id: 'ct_1', type: 'CUSTOMER', displayName: 'Mehta Caterers', updatedAt: '2026-12-01T00:00:00.000Z' })]);
    fakeFetch(() => failure(503, 'away'));
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    const onDone = vi.fn();
    render(<PartyQuickEdit id="ct_1" focus="p-state" business={{ myBoxes: ['contacts.edit', 'contacts.delete'] }} onDone={onDone} onClose={vi.fn()} />);
    expect(screen.getByRole('dialog', { name: 'Edit party' })).toBeTruthy();
    const state = await screen.findByLabelText(/^State/, { selector: 'select' }, { timeout: 10_000 });
    await waitFor(() => expect(document.activeElement).toBe(state));
    fireEvent.change(state, { target: { value: '27' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(onDone.mock.calls[0][0]).toMatchObject({ id: 'ct_1', stateCode: '27', _sync: 'pending' });
    expect(screen.getByRole('dialog', { name: 'Edit party' })).toBeTruthy();
  }, SLOW);

  it('adds a new party with the typed name', async () => {
    vi.stubGlobal('navigator', { ...navigator, onLine: false });
    fakeFetch(() => failure(503, 'away'));
    const onDone = vi.fn();
    render(<PartyQuickEdit name="Ravi Traders" business={{ stateCode: '24' }} onDone={onDone} onClose={vi.fn()} />);
    expect(screen.getByRole('dialog', { name: 'New customer' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Save and use' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1), { timeout: 10_000 });
    expect(onDone.mock.calls[0][0]).toMatchObject({ displayName: 'Ravi Traders', stateCode: '24', _sync: 'pending' });
  }, SLOW);
});
