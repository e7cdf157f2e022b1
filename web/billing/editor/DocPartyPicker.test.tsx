import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { putRows } from '../../cloud/localdb';
import { resetSessionForTests } from '../../cloud/session';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { DocPartyPicker } from './DocPartyPicker';

beforeEach(async () => {
  await freshShop('b1');
  fakeFetch(() => failure(404, 'Not here'));
});
afterEach(() => { cleanup(); vi.unstubAllGlobals(); resetSessionForTests(); });

it('a chosen party shows Edit and Change (not when locked) and, with no state saved, the note to add it', async () => {
  await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', displayName: 'Mehta', type: 'CUSTOMER', _sync: 'synced' }] as never);
  const onChange = vi.fn();
  const { rerender } = render(<DocPartyPicker value={{ id: 'ct_1', name: 'Mehta' }} onChange={onChange} nameTestId="who" />);
  expect(screen.getByTestId('who').textContent).toBe('Mehta');
  expect(await screen.findByRole('button', { name: 'Add state' }, { timeout: 10_000 })).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: 'Change' }));
  expect(onChange).toHaveBeenCalledWith(null);
  rerender(<DocPartyPicker value={{ id: 'ct_1', name: 'Mehta' }} onChange={onChange} locked />);
  expect(screen.queryByRole('button', { name: 'Change' })).toBeNull();
  expect(screen.getByRole('button', { name: 'Edit customer' })).toBeTruthy();
  rerender(<DocPartyPicker value={null} onChange={onChange} />);
  expect(screen.getByRole('button', { name: '+ New customer' })).toBeTruthy();
  expect(screen.getByRole('combobox', { name: 'Search customers' })).toBeTruthy();
}, 20_000);
