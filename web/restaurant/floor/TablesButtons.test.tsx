// The tables screen's buttons for the owner's panels and screens: a captain never sees them, a
// panel opens one at a time, and the reports screen has no other way in from the counter.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { setSession } from '../../cloud/session';

vi.mock('./sound', () => ({ kitchenBeep: () => {}, kitchenSoundOn: () => false }));
vi.mock('../../cloud/sync/pull', async (actual) => ({ ...await actual<object>(), pullChanges: async () => ({}) }));

const { Tables } = await import('./Tables');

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

const region = (name: string) => screen.queryByRole('region', { name });

describe('the panel buttons of the tables screen', () => {
  it.each([
    { button: 'Kitchen stock', other: 'Card and UPI settlements' },
    { button: 'Card and UPI settlements', other: 'Bookings and waiting list' },
  ])('$button opens and closes its panel, and $other takes its place', async ({ button: name, other }) => {
    render(<Tables go={() => {}} />);
    const button = await screen.findByRole('button', { name });
    fireEvent.click(button);
    expect(region(name)).not.toBeNull();
    expect(button.getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(button);
    expect(region(name)).toBeNull();

    fireEvent.click(button);
    fireEvent.click(screen.getByRole('button', { name: other }));
    expect(region(name)).toBeNull();
    expect(region(other)).not.toBeNull();
    fireEvent.click(button);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(region(name)).toBeNull();
  });

  it('opens the restaurant reports for the owner', async () => {
    const go = vi.fn();
    render(<Tables go={go} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Restaurant reports' }));
    expect(go).toHaveBeenCalledWith({ name: 'restaurantReports' });
  });

  it.each(['Kitchen stock', 'Card and UPI settlements', 'Restaurant reports'])('a captain has no %s button', async (name) => {
    signInAs('captain');
    render(<Tables go={() => {}} />);
    await screen.findByRole('button', { name: 'Bookings and waiting list' });
    expect(screen.queryByRole('button', { name })).toBeNull();
  });
});
