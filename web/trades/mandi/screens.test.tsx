import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getMandiFarmer: vi.fn(), previewMandiPattis: vi.fn(), createMandiPatti: vi.fn(), listMandiLots: vi.fn(), listMandiVehicles: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { NewPatti } from './NewPatti';
import { ArrivalsList } from './ArrivalsList';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.useRealTimers(); });

const lot = (id: string, lotNo: number) => ({ id, lotNo, arrivalDate: '2026-12-17', produce: 'Wheat', bags: 10, netQty: '10', soldQty: '10', unit: 'QTL', status: 'SOLD', saleValuePaise: 100000 });
const preview = (lots: unknown[], problems: string[] = []) => ({ lots, problems, figures: { grossPaise: 200000, netPaise: 190000 } });
const make = () => screen.getByRole('button', { name: 'Make the patti' }) as HTMLButtonElement;

describe('NewPatti', () => {
  it('asks the cloud for the ticked lots only, and makes the patti only when the preview covers them all', async () => {
    calls.getMandiFarmer.mockResolvedValue({ name: 'Ramesh', lotsToSettle: [lot('a', 1), lot('b', 2)], advanceLeftPaise: 0 });
    calls.previewMandiPattis.mockResolvedValueOnce(preview([lot('a', 1)]));
    render(<NewPatti farmerId="f1" go={() => {}} />);
    await screen.findByText('Lots in this patti');
    await waitFor(() => expect(calls.previewMandiPattis).toHaveBeenCalledTimes(1), { timeout: 2000 });
    expect(calls.previewMandiPattis.mock.calls[0][0]).toMatchObject({ contactId: 'f1', lotIds: ['a', 'b'], advanceRecoveredPaise: 0 });
    await screen.findByText('Net to farmer');
    expect(make().disabled).toBe(true);   // one lot of two covered

    calls.previewMandiPattis.mockResolvedValue(preview([]));
    fireEvent.click(screen.getByLabelText('Put lot 1 in this patti'));
    fireEvent.click(screen.getByLabelText('Put lot 2 in this patti'));
    await new Promise((r) => setTimeout(r, 500));
    expect(calls.previewMandiPattis).toHaveBeenCalledTimes(1);   // nothing ticked: nothing asked
    expect(make().disabled).toBe(true);
  });
  it('an invalid deduction stops the preview and says why', async () => {
    calls.getMandiFarmer.mockResolvedValue({ name: 'Ramesh', lotsToSettle: [lot('a', 1)], advanceLeftPaise: 0 });
    calls.previewMandiPattis.mockResolvedValue(preview([lot('a', 1)]));
    render(<NewPatti farmerId="f1" go={() => {}} />);
    await screen.findByText('Lots in this patti');
    await waitFor(() => expect(calls.previewMandiPattis).toHaveBeenCalledTimes(1), { timeout: 2000 });
    fireEvent.click(screen.getByRole('button', { name: '+ Cartage' }));
    fireEvent.change(screen.getByLabelText('Percent of the sale value'), { target: { value: '25' } });
    await screen.findByText('Each deduction needs a name and either a percent (up to 20) or an amount.');
    await new Promise((r) => setTimeout(r, 500));
    expect(calls.previewMandiPattis).toHaveBeenCalledTimes(1);
    expect(make().disabled).toBe(true);
  });
});

describe('the lot tag box', () => {
  it('opens the lot of a tag in any case, and says so for text that is no tag', async () => {
    calls.listMandiLots.mockResolvedValue({ items: [] });
    const go = vi.fn();
    render(<ArrivalsList go={go} />);
    const box = document.querySelector('[name="lot-tag"]') as HTMLInputElement;
    const id = '0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B';
    fireEvent.change(box, { target: { value: id.replace('-3B4D', '-3B 4D') } });
    fireEvent.keyDown(box, { key: 'Enter' });
    expect(await screen.findByText('That is not a lot tag.')).toBeTruthy();
    fireEvent.change(box, { target: { value: `QUORVEL://MANDI/LOT/${id}` } });
    expect(screen.queryByText('That is not a lot tag.')).toBeNull();
    await act(async () => { fireEvent.keyDown(box, { key: 'Enter' }); });
    expect(go).toHaveBeenCalledWith({ name: 'mandi', id: id.toLowerCase() });
  });
});
