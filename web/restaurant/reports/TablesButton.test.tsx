// The restaurant reports as the tables screen opens them: the reports screen has no other way in
// from the counter, and a captain never sees the shop's figures.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setSession } from '../../cloud/session';

vi.mock('../floor/sound', () => ({ kitchenBeep: () => {}, kitchenSoundOn: () => false }));
vi.mock('../../cloud/sync/pull', async (actual) => ({ ...await actual<object>(), pullChanges: async () => ({}) }));

const { Tables } = await import('../floor/Tables');

function signInAs(role: string) {
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role, ctry: 'IN' }), refreshToken: 'r1',
    expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
}

beforeEach(async () => {
  await freshShop();
  fakeFetch((req) => {
    if (req.path.startsWith('/restaurant/floor')) return envelope({ settings: {}, serverNow: new Date().toISOString(), billRequests: [], reservations: [], waiting: [] });
    return failure(404, 'Not here');
  });
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

describe('the restaurant reports button of the tables screen', () => {
  it('opens the reports for the owner; a captain has no such button', async () => {
    const go = vi.fn();
    render(<Tables go={go} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Restaurant reports' }));
    expect(go).toHaveBeenCalledWith({ name: 'restaurantReports' });
    cleanup();

    signInAs('captain');
    render(<Tables go={go} />);
    await screen.findByRole('button', { name: 'Bookings and waiting list' });
    expect(screen.queryByRole('button', { name: 'Restaurant reports' })).toBeNull();
  });
});
