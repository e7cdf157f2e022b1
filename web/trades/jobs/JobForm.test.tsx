import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({ getJobOrder: vi.fn(), createJobOrder: vi.fn(), updateJobOrder: vi.fn(), getCustomerMeasurement: vi.fn(),
  listJobOrdersPackages: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));
const trade = vi.hoisted(() => ({ trade: 'services' as string, sections: ['events', 'printing'] as string[] }));
vi.mock('../useTrade', () => ({ useTrade: () => ({ trade: trade.trade, sections: trade.sections, prefOn: () => false, fieldOn: () => false, profile: {}, prefs: {}, ready: true }) }));
vi.mock('../../billing/editor/pickers', async (orig) => ({
  ...(await orig<object>()),
  PartySearch: ({ onPick }: { onPick: (p: { id: string; name: string }) => void }) =>
    <button type="button" onClick={() => onPick({ id: 'c1', name: 'Asha Patel' })}>pick Asha</button>,
}));

import { JobForm } from './JobForm';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const save = () => screen.getByRole('button', { name: 'Save job' }) as HTMLButtonElement;
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

describe('JobForm', () => {
  it('asks a services shop with two kinds which one, and sends the event with its package and vendors', async () => {
    calls.createJobOrder.mockResolvedValue({ id: 'jo9' });
    const open = vi.fn();
    render(<JobForm id={null} open={open} />);
    fireEvent.click(screen.getByRole('button', { name: 'pick Asha' }));
    type('Promised by', '2025-12-20');
    type('Item handed in', 'Reception');
    type('What is wrong', 'Dinner for 400');
    expect(save().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('This is a'), { target: { value: 'EVENT' } });
    type('Event handed in', 'Reception');
    type('Programme and menu', 'Dinner for 400');
    type('Guests', '0');
    fireEvent.change(screen.getByLabelText('Rate'), { target: { value: 'PLATE' } });
    type('Rate (₹)', '850');
    expect(await screen.findByText('A per-plate rate needs the number of guests')).toBeTruthy();
    expect(save().disabled).toBe(true);
    type('Guests', '400');
    fireEvent.click(screen.getByRole('button', { name: '+ Add a vendor' }));
    type('Vendor (caterer, decorator, sound…)', 'Sound');
    type('Charges (₹)', '5000');
    await waitFor(() => expect(save().disabled).toBe(false));
    fireEvent.click(save());
    await waitFor(() => expect(open).toHaveBeenCalledWith({ id: 'jo9' }));
    const [body] = calls.createJobOrder.mock.lastCall!;
    expect(body).toMatchObject({ contactId: 'c1', kind: 'EVENT', itemName: 'Reception', dueDate: '2025-12-20', guests: 400, rateBasis: 'PLATE', ratePaise: 85000,
      vendorCosts: [{ vendor: 'Sound', what: null, amountPaise: 500000, paidPaise: 0 }] });
    expect(body.lines).toBeUndefined();
  });

  it('sends no kind for a garments shop and shows the tailoring section', async () => {
    trade.trade = 'garments'; trade.sections = [];
    calls.createJobOrder.mockResolvedValue({ id: 'jo10' });
    calls.getCustomerMeasurement.mockResolvedValue({ items: [] });
    render(<JobForm id={null} open={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'pick Asha' }));
    type('Garment handed in', '2 shirts');
    type('What to stitch or alter', 'Stitch to measure');
    fireEvent.click(screen.getByRole('button', { name: 'Shirt' }));
    fireEvent.change(screen.getByLabelText('Chest value'), { target: { value: '40' } });
    await waitFor(() => expect(save().disabled).toBe(false));
    fireEvent.click(save());
    await waitFor(() => expect(calls.createJobOrder).toHaveBeenCalled());
    const [body] = calls.createJobOrder.mock.lastCall!;
    expect(body.kind).toBeUndefined();
    expect(body.measurements).toEqual({ Chest: '40' });
  });

  it("takes a workshop's vehicle in with its reading, fuel and marks, and tells a bad reading once", async () => {
    trade.trade = 'automobile'; trade.sections = ['workshop'];
    calls.createJobOrder.mockResolvedValue({ id: 'jo11' });
    calls.listJobOrdersPackages.mockResolvedValue({ items: [] });
    render(<JobForm id={null} open={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'pick Asha' }));
    type('Vehicle handed in', 'Maruti Ertiga');
    type('Vehicle no.', 'GJ01KT4321');
    type('What is wrong', 'Brakes squeal');
    type('Km reading', '45,210.5');
    expect(screen.getAllByText('Type the km as a whole number, like 45210')).toHaveLength(1);
    expect(save().disabled).toBe(true);
    type('Km reading', '45,210');
    fireEvent.change(screen.getByLabelText('Fuel in the tank'), { target: { value: 'HALF' } });
    fireEvent.click(screen.getByRole('button', { name: '+ Add a mark' }));
    type('Next service after (months)', '1');
    await waitFor(() => expect(save().disabled).toBe(false));
    fireEvent.click(save());
    await waitFor(() => expect(calls.createJobOrder).toHaveBeenCalled());
    const [body] = calls.createJobOrder.mock.lastCall!;
    expect(body).toMatchObject({ serialNo: 'GJ01KT4321', kmReading: 45210, fuelLevel: 'HALF', nextAfterMonths: 1,
      damageMarks: [{ area: 'FRONT_BUMPER', kind: 'SCRATCH' }] });
    trade.trade = 'services'; trade.sections = ['events', 'printing'];
  });

  it('shows a delivered job as not to be changed instead of the form', async () => {
    calls.getJobOrder.mockResolvedValue({ id: 'jo1', number: 'JC/1', status: 'DELIVERED', contactId: 'c1', itemName: 'x', problem: 'y', receivedAt: '' });
    render(<JobForm id="jo1" open={() => {}} />);
    expect(await screen.findByText('This job is delivered — it cannot be changed.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Save job' })).toBeNull();
  });
});
