import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ApiError } from '../../cloud/api';
import { KeepStrip } from './KeepPanel';
import { configureKeep, flushKeep, keepSaved, keepStatus, queueWrite, resetKeepForTests } from '../../cloud/keep/keep';
import { localKeepStorage } from '../../cloud/keep/store';
import { resetLocalDbForTests } from '../../cloud/localdb';

beforeEach(async () => {
  await resetLocalDbForTests();
  resetKeepForTests();
  configureKeep({ storage: localKeepStorage });
});

afterEach(async () => {
  cleanup();
  await keepSaved();
});

describe('the strip and panel of changes made offline', () => {
  it('counts waiting and refused changes, lists them with the reason and clears the refused list', async () => {
    await queueWrite('b1', 'POST', '/rentals/r1/return', '{}', 'k1');
    await queueWrite('b1', 'POST', '/laundry/tickets', '{}', 'k2');
    await queueWrite('b1', 'POST', '/dairy/collections', '{}', 'k3');
    await queueWrite('b2', 'POST', '/rentals', '{}', 'k4');
    render(<KeepStrip shop="b1" />);
    expect(await screen.findByRole('button', { name: '3 changes waiting to be sent' }, { timeout: 5000 })).toBeTruthy();
    await act(async () => {
      await flushKeep('b1', async (_m, path) => {
        if (path === '/laundry/tickets') throw new ApiError(422, 'The rate list has no such cloth');
        if (path === '/dairy/collections') throw new TypeError('down');
        return {};
      });
    });
    expect(screen.getByRole('button', { name: '1 change waiting to be sent' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '1 change refused' }));
    const dialog = await screen.findByRole('dialog', { name: 'Changes made offline' }, { timeout: 5000 });
    expect(dialog.textContent).toContain('Milk entry');
    const refused = screen.getByRole('list', { name: 'Refused by Quorvel' });
    expect(refused.textContent).toContain('New laundry bag');
    expect(refused.textContent).toContain('The rate list has no such cloth');
    fireEvent.click(screen.getByRole('button', { name: 'Clear the refused list' }));
    expect(await screen.findByText('Nothing was refused.', undefined, { timeout: 5000 })).toBeTruthy();
    expect(screen.queryByRole('button', { name: '1 change refused' })).toBeNull();
    expect(keepStatus('b2')!.waiting).toHaveLength(1);
  }, 20_000);
});
