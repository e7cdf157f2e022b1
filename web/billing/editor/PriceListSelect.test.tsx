import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { envelope, fakeFetch, tokenWith } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { PriceListSelect } from './PriceListSelect';

beforeEach(() => {
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

it('a list the document was saved with and that is no longer active stays chosen, named as such', async () => {
  const { seen } = fakeFetch(() => envelope({ items: [{ id: 'pl_w', name: 'Wholesale' }] }));
  render(<PriceListSelect label="Price list" value="pl_old" onChange={() => {}} />);
  const pick = screen.getByLabelText('Price list') as HTMLSelectElement;
  await waitFor(() => expect([...pick.options].map((o) => o.textContent)).toEqual(['Catalogue prices', 'Wholesale', 'Saved list (no longer active)']));
  expect(pick.value).toBe('pl_old');
  expect(pick.disabled).toBe(false);
  expect(seen[0]?.path).toBe('/price-lists?isActive=true&limit=100');
});
