import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  listManufacturingLoads: vi.fn(), getManufacturingLoad: vi.fn(), createManufacturingLoad: vi.fn(), dispatchManufacturingLoad: vi.fn(),
  cancelManufacturingLoad: vi.fn(), listManufacturingLoadsTrucks: vi.fn(), listManufacturingLoadsBrokers: vi.fn(),
  markManufacturingLoadsBrokersPaid: vi.fn(), downloadManufacturingLoadPdf: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { MfgLoads } from './Loads';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.restoreAllMocks(); });

const load = (patch: Record<string, unknown> = {}) => ({
  id: 'ld1', number: 'LD/2026-27/0001', kind: 'TILES', status: 'DISPATCHED', customerName: 'Mehta Caterers', loadedOn: '2026-12-18',
  truckNo: 'GJ06AX1234', driverName: 'Bhikha', challanNumber: 'DC/2026-27/0001', brokerName: 'Patel', brokerBps: 150, commissionPaise: null,
  lines: [{ productName: 'Vitrified', quantity: '48.5', unit: 'SQM', packKind: 'CARTON', packCount: 30, valuePaise: null }],
  totals: { cartons: 30, valuePaise: null }, ...patch,
});

describe('the load desk', () => {
  it('shows the loads for a tab the kind does not have, and stops an empty save at the customer', async () => {
    calls.listManufacturingLoads.mockResolvedValue({ items: [] });
    render(<MfgLoads route={{ name: 'loads', kind: 'CHEMICALS', tab: 'brokers' }} go={() => {}} />);
    await screen.findByText('No loads yet.');
    expect(calls.listManufacturingLoads).toHaveBeenCalledWith({ kind: 'CHEMICALS' });
    expect(calls.listManufacturingLoadsBrokers).not.toHaveBeenCalled();
    expect(screen.getByText('New chemical load')).toBeTruthy();
    expect(screen.queryByLabelText('Pallets')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save load' }));
    await screen.findByText('Pick the customer');
    expect(calls.createManufacturingLoad).not.toHaveBeenCalled();
  });

  it.each([
    ['a dispatched load', 'DISPATCHED', 'Why is this load cancelled? The challan is cancelled and the stock comes back.'],
    ['an open load', 'OPEN', 'Why is this load cancelled?'],
  ] as const)('asks why before cancelling %s and sends only a real answer', async (_why, status, question) => {
    calls.getManufacturingLoad.mockResolvedValue(load({ status }));
    calls.cancelManufacturingLoad.mockResolvedValue(null);
    const ask = vi.spyOn(window, 'prompt').mockReturnValueOnce('   ').mockReturnValueOnce(' Order taken back ');
    render(<MfgLoads route={{ name: 'loads', kind: 'TILES', id: 'ld1' }} go={() => {}} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel the load' }));
    expect(ask).toHaveBeenLastCalledWith(question);
    expect(calls.cancelManufacturingLoad).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel the load' }));
    await waitFor(() => expect(calls.cancelManufacturingLoad).toHaveBeenCalledWith('ld1', { reason: 'Order taken back' }));
    expect(screen.getByText(/give the rates to see the commission/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Dispatch: make the delivery challan' }) !== null).toBe(status === 'OPEN');
  });
});
