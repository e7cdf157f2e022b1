import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';

const state = { online: true, status: { waiting: [] as { label: string }[], refused: [] as { label: string; reason: string }[] } };
const clearRefused = vi.fn();
vi.mock('../../shell/state/hooks', () => ({ useOnline: () => state.online }));
vi.mock('../../cloud/session', () => ({ currentBusinessId: () => 'b1' }));
vi.mock('../../cloud/keep/keep', () => ({ clearRefused: (s: string) => clearRefused(s) }));
vi.mock('../../shell/kit/KeepPanel', () => ({ useKeepStatus: () => state.status }));
const { OfflineNotice } = await import('./OfflineNotice');

afterEach(cleanup);

describe('offline notice', () => {
  it('shows nothing online with nothing waiting or refused', () => {
    state.online = true;
    state.status = { waiting: [], refused: [] };
    const { container } = render(<OfflineNotice what="Bookings" />);
    expect(container.textContent).toBe('');
  });

  it('says what is offline, counts waiting changes by their labels once, and clears the first refusals', () => {
    state.online = false;
    state.status = {
      waiting: [{ label: 'New booking' }, { label: 'New booking' }, { label: 'Return' }],
      refused: [1, 2, 3, 4].map((n) => ({ label: `Change ${n}`, reason: 'No stock' })),
    };
    render(<OfflineNotice what="Bookings" serverFigures />);
    expect(screen.getByText(/^You are offline\. Bookings show .* the server works out the amounts/)).toBeTruthy();
    expect(screen.getByText('3 saved on this computer, waiting to be sent: New booking · Return')).toBeTruthy();
    expect(screen.getByText(/Change 1: No stock · Change 2: No stock · Change 3: No stock/).textContent).not.toContain('Change 4');
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(clearRefused).toHaveBeenCalledWith('b1');
  });
});
