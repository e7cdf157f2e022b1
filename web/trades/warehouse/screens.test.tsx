import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getWarehouseLot: vi.fn(), addWarehouseLotEntry: vi.fn(), voidWarehouseEntry: vi.fn(), billWarehouseLot: vi.fn(), closeWarehouseLot: vi.fn(),
  listWarehouseLots: vi.fn(), getWarehouseSummary: vi.fn(), createWarehouseLot: vi.fn(), updateWarehouseLot: vi.fn(), downloadWarehouseLotStatement: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { LotDetail } from './LotDetail';
import { LotList } from './LotList';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.restoreAllMocks(); });

const lot = (patch: Record<string, unknown> = {}) => ({
  id: 'wl1', number: 'WHL/2627/3', status: 'OPEN', depositorContactId: 'ct_1', depositorName: 'Ravji Patel', commodity: 'Potatoes', goodsKind: 'VEGETABLES',
  season: '2026-27', ratePerBagPaise: 9000, chamber: 'C-2', interestBps: 1200, bagsIn: 10, bagsOut: 0, bagsBalance: 10, principalPaise: 0,
  interestDuePaise: 500, asOn: '2026-12-18', rentDelivered: { paise: 0, bags: 0 }, rentSeasonEnd: { paise: 90000, bags: 10 }, gstExempt: true,
  entries: [{ id: 'we1', kind: 'IN', onDate: '2026-12-01', bags: 10, vehicleNo: 'GJ07AB1234', voidedAt: null }], ...patch,
});

describe('a lot', () => {
  it('with 10 bags in and none out bills only at season end, and a two-letter void reason voids nothing', async () => {
    calls.getWarehouseLot.mockResolvedValue(lot());
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue('ab');
    render(<LotDetail id="wl1" open={() => {}} go={() => {}} />);
    await screen.findByRole('heading', { name: 'WHL/2627/3 · Potatoes' });
    expect((screen.getByRole('button', { name: 'Bill the rent of delivered bags' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Bill the rent of all bags (season end)' }) as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Void' }));
    expect(prompt).toHaveBeenCalledWith('Why is this entry wrong?');
    expect(calls.voidWarehouseEntry).not.toHaveBeenCalled();
  });

  it('keeps a repayment of interest alone, then clears the amounts but keeps the kind', async () => {
    calls.getWarehouseLot.mockResolvedValue(lot());
    calls.addWarehouseLotEntry.mockResolvedValue(null);
    const { container } = render(<LotDetail id="wl1" open={() => {}} go={() => {}} />);
    await screen.findByText('Add an entry');
    fireEvent.change(container.querySelector('select[name="kind"]')!, { target: { value: 'REPAY' } });
    const interest = container.querySelector('input[name="interest"]') as HTMLInputElement;
    expect(interest.placeholder).toBe('5');
    fireEvent.change(container.querySelector('input[name="amount"]')!, { target: { value: '0' } });
    fireEvent.change(interest, { target: { value: '5' } });
    fireEvent.click(screen.getByRole('button', { name: 'Keep this entry' }));
    await waitFor(() => expect(calls.addWarehouseLotEntry).toHaveBeenCalled());
    expect(calls.addWarehouseLotEntry.mock.calls[0][1]).toMatchObject({ kind: 'REPAY', amountPaise: 0, interestPaise: 500 });
    await waitFor(() => expect((container.querySelector('input[name="interest"]') as HTMLInputElement).value).toBe(''));
    expect((container.querySelector('select[name="kind"]') as HTMLSelectElement).value).toBe('REPAY');
  });

  it('closed: no "Change", no entries added or voided, but the rent still bills', async () => {
    calls.getWarehouseLot.mockResolvedValue(lot({ status: 'CLOSED' }));
    calls.billWarehouseLot.mockResolvedValue({ invoiceId: 'inv9' });
    const go = vi.fn();
    render(<LotDetail id="wl1" open={() => {}} go={go} />);
    await screen.findByText('Closed');
    expect(screen.queryByRole('button', { name: 'Change' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Close the lot' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Void' })).toBeNull();
    expect(screen.queryByText('Add an entry')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Bill the rent of all bags (season end)' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'inv9' }));
    expect(calls.billWarehouseLot.mock.calls[0][1]).toEqual({ basis: 'SEASON_END' });
  });

  it('a bill that fails shows why and reads the lot again', async () => {
    calls.getWarehouseLot.mockResolvedValue(lot());
    calls.billWarehouseLot.mockRejectedValue(new Error('No bag is left to bill.'));
    render(<LotDetail id="wl1" open={() => {}} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Bill the rent of all bags (season end)' }));
    await screen.findByText('No bag is left to bill.');
    await waitFor(() => expect(calls.getWarehouseLot).toHaveBeenCalledTimes(2));
  });
});

describe('the lots list', () => {
  it('shows the empty card on Open, and blanks money of 0 in the rows', async () => {
    calls.getWarehouseSummary.mockResolvedValue({ openLots: 0, bagsInside: 0, loanPaise: 0, interestDuePaise: 0, rentUnbilledPaise: 0 });
    calls.listWarehouseLots.mockResolvedValueOnce({ items: [] }).mockResolvedValue({
      items: [{ id: 'wl1', number: 'WHL/2627/3', depositorName: 'Ravji Patel', commodity: 'Potatoes', chamber: 'C-2', bagsBalance: 10,
        principalPaise: 0, interestDuePaise: 0, rentSeasonEnd: { paise: 90000, bags: 10 } }],
    });
    render(<LotList open={() => {}} />);
    await screen.findByText('No open lots');
    expect(calls.listWarehouseLots).toHaveBeenCalledWith({ page: 1, status: 'OPEN' });
    fireEvent.click(screen.getByRole('tab', { name: 'All' }));
    const row = (await screen.findByText('Potatoes · C-2')).closest('tr')!;
    expect(calls.listWarehouseLots).toHaveBeenLastCalledWith({ page: 1 });
    expect([...row.querySelectorAll('td')].map((td) => td.textContent)).toEqual(['WHL/2627/3', 'Ravji Patel', 'Potatoes · C-2', '10', '', '', '₹900.00']);
  });
});
