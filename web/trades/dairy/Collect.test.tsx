import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getDairyQuote: vi.fn(), getDairyDay: vi.fn(), listDairyCollections: vi.fn(), createDairyCollection: vi.fn(), voidDairyCollection: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));
// The farmer search is the mandi's own and tested there: here a button picks Ram.
vi.mock('../mandi/FarmerPicker', () => ({
  FarmerPicker: ({ value, onPick }: { value: unknown; onPick: (f: unknown) => void }) =>
    (value ? <span>chosen</span> : <button type="button" onClick={() => onPick({ id: 'ct_ram', name: 'Ram' })}>pick Ram</button>),
}));

import { Collect } from './Collect';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const type = (name: string, value: string) => fireEvent.change(document.querySelector(`[name="${name}"]`)!, { target: { value } });
const keep = () => screen.getByRole('button', { name: 'Keep this milk' }) as HTMLButtonElement;

function setUp() {
  calls.getDairyDay.mockResolvedValue({ total: { farmers: 0, litresMl: 0, entries: 0, avgFatTenths: null, avgSnfTenths: null, amountPaise: 0 } });
  calls.listDairyCollections.mockResolvedValue({ items: [] });
  render(<Collect go={() => {}} />);
}

describe('the milk form', () => {
  it('shows the newest quote only, whatever order the answers come in', async () => {
    let answerOld: (q: unknown) => void = () => {};
    calls.getDairyQuote
      .mockImplementationOnce(() => new Promise((r) => { answerOld = r; }))
      .mockResolvedValueOnce({ priced: true, ratePaise: 6777, amountPaise: 84713 });
    setUp();
    await screen.findByText('No milk recorded on this day');
    type('litres', '10'); type('fat', '4.5'); type('snf', '8.5');
    await waitFor(() => expect(calls.getDairyQuote).toHaveBeenCalledTimes(1));
    type('litres', '12.5');
    expect(await screen.findByText('₹67.77')).toBeTruthy();
    answerOld({ priced: true, ratePaise: 1, amountPaise: 10 });
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryByText('₹0.01')).toBeNull();
    expect(calls.getDairyQuote.mock.calls[1][0]).toEqual({ milkType: 'COW', litresMl: 12_500, fatTenths: 45, snfTenths: 85 });
    expect(document.querySelector('[name="rate"]')).toBeNull();
  });

  it('asks for the rate of unpriced milk, sends it, then clears the pouring but keeps the day', async () => {
    calls.getDairyQuote.mockResolvedValue({ priced: false, ratePaise: null, amountPaise: null });
    calls.createDairyCollection.mockResolvedValue({ id: 'dmk_1' });
    setUp();
    fireEvent.click(await screen.findByRole('button', { name: 'pick Ram' }));
    fireEvent.change(screen.getByLabelText('Milk'), { target: { value: 'BUFFALO' } });
    type('litres', '8'); type('fat', '6.5'); type('snf', '9');
    await screen.findByText('No price list is set for this milk. Set it in Milk prices, or type the rate per litre.');
    expect(keep().disabled).toBe(true);
    type('rate', '72.50');
    await waitFor(() => expect(keep().disabled).toBe(false));
    fireEvent.click(keep());
    await waitFor(() => expect(calls.createDairyCollection).toHaveBeenCalledTimes(1));
    expect(calls.createDairyCollection.mock.calls[0][0]).toMatchObject({ farmerContactId: 'ct_ram', milkType: 'BUFFALO', litresMl: 8000, fatTenths: 65, snfTenths: 90, ratePaise: 7250 });
    await waitFor(() => expect((document.querySelector('[name="litres"]') as HTMLInputElement).value).toBe(''));
    expect((screen.getByLabelText('Milk') as HTMLSelectElement).value).toBe('BUFFALO');
    expect(calls.getDairyDay).toHaveBeenCalledTimes(2);
  });

  it('a paid entry has no Void; a short reason sends nothing', async () => {
    const entry = { id: 'e1', shift: 'AM', farmerName: 'Ram', milkType: 'COW', litresMl: 12_500, fatTenths: 45, snfTenths: 80, ratePaise: 6777, amountPaise: 84713, cycleId: null };
    calls.getDairyDay.mockResolvedValue({ total: { farmers: 1, litresMl: 25_000, entries: 2, avgFatTenths: 45, avgSnfTenths: 80, amountPaise: 169_426 } });
    calls.listDairyCollections.mockResolvedValue({ items: [entry, { ...entry, id: 'e2', cycleId: 'dcy_1' }] });
    render(<Collect go={() => {}} />);
    await screen.findAllByText('12.5');
    expect(screen.getAllByRole('button', { name: 'Void' })).toHaveLength(1);
    const prompt = vi.spyOn(window, 'prompt').mockReturnValueOnce(' ab ').mockReturnValueOnce('wrong farmer');
    fireEvent.click(screen.getByRole('button', { name: 'Void' }));
    expect(calls.voidDairyCollection).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Void' }));
    await waitFor(() => expect(calls.voidDairyCollection).toHaveBeenCalledWith('e1', { reason: 'wrong farmer' }));
    prompt.mockRestore();
  });
});
