// The batches to act on: both lists with their lines, and a failed read that names its reason in
// its own column while the other still shows.
import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const cloud = vi.hoisted(() => ({
  near: vi.fn(async (): Promise<unknown> => ({ days: 90, items: [
    { batchId: 'b1', batchNo: 'AZ12', expDate: '2027-01-10', productName: 'Azithral 500', sku: 'AZ5', quantityInStock: '12', valuePaise: 84000, daysLeft: 26 },
  ] })),
  gone: vi.fn(async (): Promise<unknown> => ({ items: [] })),
}));
vi.mock('../../cloud/endpoints/stock', () => ({ batchesNearExpiry: cloud.near, expiredBatches: cloud.gone }));

import { actBatchLine, BatchesToActOn } from './BatchesToActOn';

afterEach(cleanup);

describe('batches to act on', () => {
  it.each([
    [{ batchNo: 'AZ12', expDate: '2027-01-10', sku: 'AZ5', daysLeft: 26 }, /^Batch AZ12 · expires .+ · AZ5 · 26 days left$/],
    [{ batchNo: 'C1', expDate: '2026-12-01', sku: null, daysLeft: -14 }, /^Batch C1 · expired .+ · Expired 14 days ago$/],
    [{ batchNo: 'C2', expDate: '2026-12-15', daysLeft: 0 }, /^Batch C2 · expires .+ · Expires today$/],
  ])('%j reads %s', (b, text) => {
    expect(actBatchLine({ batchId: 'x', productName: 'x', quantityInStock: '1', ...b })).toMatch(text);
  });

  it('shows the window, the batches near expiry, and the empty text of the expired side', async () => {
    render(<BatchesToActOn onClose={() => {}} />);
    const near = await screen.findByRole('region', { name: 'Expiring within 90 days' });
    expect(await within(near).findByText('Azithral 500')).toBeTruthy();
    expect(within(near).getByText('₹840.00')).toBeTruthy();
    expect(await screen.findByText('No expired stock on the shelf.')).toBeTruthy();
  }, 20_000);

  it('names a failed read in its own column', async () => {
    cloud.gone.mockRejectedValueOnce(new Error('Not allowed'));
    render(<BatchesToActOn onClose={() => {}} />);
    const gone = screen.getByRole('region', { name: 'Already expired' });
    expect(await within(gone).findByText('Not allowed')).toBeTruthy();
    expect(await screen.findByText('Azithral 500')).toBeTruthy();
  }, 20_000);
});
