// The kitchen stock panel as the tables screen opens it: not for a captain, one panel at a time.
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
    if (req.path.startsWith('/restaurant/settlements/preview')) return envelope({ count: 0, expectedPaise: 0, payments: [] });
    if (req.path.startsWith('/restaurant/settlements') || req.path.startsWith('/restaurant/challans')) return envelope({ items: [] });
    return failure(404, 'Not here');
  });
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); });

const panel = () => screen.queryByRole('region', { name: 'Kitchen stock' });

describe('the kitchen stock button of the tables screen', () => {
  it('opens and closes the panel, and another panel takes its place', async () => {
    render(<Tables go={() => {}} />);
    const button = await screen.findByRole('button', { name: 'Kitchen stock' });
    fireEvent.click(button);
    expect(panel()).not.toBeNull();
    expect(button.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(button);
    expect(panel()).toBeNull();

    fireEvent.click(button);
    fireEvent.click(screen.getByRole('button', { name: 'Card and UPI settlements' }));
    expect(panel()).toBeNull();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(panel()).toBeNull();
  });

  it('a captain has no such button', async () => {
    signInAs('captain');
    render(<Tables go={() => {}} />);
    await screen.findByRole('button', { name: 'Bookings and waiting list' });
    expect(screen.queryByRole('button', { name: 'Kitchen stock' })).toBeNull();
  });
});
