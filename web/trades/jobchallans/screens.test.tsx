import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  listManufacturingJobwork: vi.fn(), getManufacturingJobwork: vi.fn(), createManufacturingJobwork: vi.fn(), addManufacturingJobworkEntry: vi.fn(),
  voidManufacturingJobworkEntry: vi.fn(), addManufacturingJobworkDeclarePlace: vi.fn(), extendManufacturingJobwork: vi.fn(),
  cancelManufacturingJobwork: vi.fn(), getManufacturingJobworkItc04: vi.fn(), downloadManufacturingJobworkPdf: vi.fn(),
  downloadManufacturingJobworkItc04Csv: vi.fn(),
}));
const contacts = vi.hoisted(() => ({ listContacts: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));
vi.mock('../../cloud/endpoints/contacts', () => contacts);

import { ChallanForm } from './ChallanForm';
import { ChallanPage } from './ChallanPage';
import { ChallanList } from './ChallanList';
import { Itc04View } from './Itc04View';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.useRealTimers(); vi.restoreAllMocks(); });

const challan = (patch: Record<string, unknown> = {}) => ({
  id: 'jw1', number: 'JWC/2627/1', workerName: 'Shah Dyeing', direction: 'OUT', sentOn: '2026-11-14', process: 'Dyeing', goodsKind: 'INPUTS',
  dueOn: '2027-11-14', extendedTo: null, extendReason: null, dueSoon: false, overdue: false, daysLeft: 300, deemedSupply: null,
  workerUnregistered: false, declaredPlace: false, ewayNeeded: false, ewayBillNumber: null, status: 'OPEN',
  lines: [{ id: 'l1', description: 'Grey cloth', hsn: '5208', quantity: '50', unit: 'MTR', valuePaise: 0, returned: '45', waste: '3', sold: '0', left: '2' }],
  entries: [{ id: 'e1', returnedOn: '2026-11-20', lineId: 'l1', kind: 'RETURNED', quantity: '45', voided: false }],
  ...patch,
});

async function pickParty(label: string, name: string) {
  contacts.listContacts.mockResolvedValue({ items: [{ id: 'ct_1', displayName: name }] });
  fireEvent.change(screen.getByLabelText(label), { target: { value: name.slice(0, 4) } });
  fireEvent.click(await screen.findByRole('button', { name }));
}

describe('the new challan', () => {
  it('for goods received offers no item picker and sends no productId; a blank value goes as 0', async () => {
    calls.createManufacturingJobwork.mockResolvedValue({ id: 'jw9' });
    const onSaved = vi.fn();
    render(<ChallanForm onSaved={onSaved} onClose={() => {}} />);
    expect(screen.getAllByLabelText('Item (optional)').length).toBe(1);
    fireEvent.change(screen.getByLabelText('Direction'), { target: { value: 'IN' } });
    expect(screen.queryByLabelText('Item (optional)')).toBeNull();
    screen.getByText('The goods you receive. They are not yours, so no stock moves.');
    expect(screen.queryByText(/I declare his place/)).toBeNull();
    await pickParty('Owner of the goods', 'Mehta Textiles');
    expect(contacts.listContacts).toHaveBeenCalledWith({ search: 'Meht', side: 'CUSTOMER' });
    fireEvent.change(screen.getByLabelText('Goods'), { target: { value: 'Owner cloth' } });
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '20' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save challan' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('jw9'));
    const body = calls.createManufacturingJobwork.mock.calls[0][0];
    expect(body).toMatchObject({ direction: 'IN', contactId: 'ct_1', declaredPlace: false });
    expect(body.lines).toEqual([{ description: 'Owner cloth', unit: 'NOS', quantity: '20', valuePaise: 0 }]);
  });

  it('stops at the first problem before any call', async () => {
    render(<ChallanForm onSaved={() => {}} onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Save challan' }));
    await screen.findByText('Pick the job worker');
    await pickParty('Job worker', 'Shah Dyeing');
    fireEvent.click(screen.getByRole('button', { name: 'Save challan' }));
    await screen.findByText('Add the goods');
    fireEvent.change(screen.getByLabelText('Quantity'), { target: { value: '3' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save challan' }));
    await screen.findByText('Describe the goods');
    expect(calls.createManufacturingJobwork).not.toHaveBeenCalled();
  });
});

describe('one challan', () => {
  it('takes exactly what is left, refuses a thousandth more before any call, and starts afresh', async () => {
    calls.getManufacturingJobwork.mockResolvedValue(challan());
    calls.addManufacturingJobworkEntry.mockResolvedValue({ id: 'e2' });
    render(<ChallanPage id="jw1" open={() => {}} />);
    await screen.findByText('JWC/2627/1 · Shah Dyeing');
    const qty = () => within(document.querySelector('[data-movement-form]') as HTMLElement).getByLabelText('Quantity');
    fireEvent.change(qty(), { target: { value: '2.001' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save entry' }));
    await screen.findByText('More than is still with the job worker');
    expect(calls.addManufacturingJobworkEntry).not.toHaveBeenCalled();
    fireEvent.change(qty(), { target: { value: '2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save entry' }));
    await waitFor(() => expect(calls.addManufacturingJobworkEntry).toHaveBeenCalledTimes(1));
    expect(calls.addManufacturingJobworkEntry.mock.calls[0][1]).toMatchObject({ lineId: 'l1', kind: 'RETURNED', quantity: '2' });
    await waitFor(() => expect((qty() as HTMLInputElement).value).toBe(''));
  });

  it('offers no sale for goods received, and an empty reason cancels nothing', async () => {
    calls.getManufacturingJobwork.mockResolvedValue(challan({ direction: 'IN' }));
    const prompt = vi.spyOn(window, 'prompt').mockReturnValue('  ');
    render(<ChallanPage id="jw1" open={() => {}} />);
    await screen.findByText('To go back by');
    const kinds = [...(screen.getByLabelText('What happened') as HTMLSelectElement).options].map((o) => o.value);
    expect(kinds).toEqual(['RETURNED', 'WASTE']);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(prompt).toHaveBeenCalledWith('Why is this entry cancelled?');
    expect(calls.voidManufacturingJobworkEntry).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: 'Cancel the challan' })).toBeNull();
  });

  it('says what the law asks: deemed supply, an unregistered worker, an e-way bill, a moved due day', async () => {
    calls.getManufacturingJobwork.mockResolvedValue(challan({
      overdue: true, deemedSupply: { note: 'Treated as supplied.' }, workerUnregistered: true, ewayNeeded: true, ewayBillNumber: '123456789012',
      extendedTo: '2027-12-01', dueOn: '2027-12-01', extendReason: 'Order 4', entries: [{ id: 'e1', returnedOn: '2026-11-20', lineId: 'l1', kind: 'RETURNED', quantity: '45', voided: true }],
    }));
    calls.addManufacturingJobworkDeclarePlace.mockResolvedValue(null);
    render(<ChallanPage id="jw1" open={() => {}} />);
    await screen.findByText('Treated as supplied.');
    screen.getByText('Not back in time');
    expect(screen.getByText(/moved/).textContent).toContain('(Order 4)');
    screen.getByText('123456789012');
    expect(document.querySelector('[data-entries] tbody td:nth-child(4)')?.textContent).toBe('45 (Cancelled)');
    screen.getByRole('button', { name: 'Cancel the challan' });
    fireEvent.click(screen.getByRole('button', { name: 'Declare it' }));
    await waitFor(() => expect(calls.addManufacturingJobworkDeclarePlace).toHaveBeenCalledWith('jw1', {}, expect.anything()));
  });
});

describe('the list and the ITC-04 data', () => {
  it('counts what is late in red and shows the direction of each', async () => {
    calls.listManufacturingJobwork.mockResolvedValue({ items: [{ id: 'jw1', number: 'JWC/2627/1', workerName: 'Shah Dyeing', direction: 'OUT', sentOn: '2025-01-02', dueOn: '2026-01-02', stillOut: '2', status: 'OPEN', overdue: true }], overdueCount: 1, dueSoonCount: 2 });
    render(<ChallanList open={() => {}} />);
    const line = await screen.findByText('1 not back in time, 2 due within 30 days.');
    expect(line.getAttribute('style')).toContain('vq-danger');
    screen.getByText('Shah Dyeing (out)');
    expect(calls.listManufacturingJobwork).toHaveBeenCalledWith({ status: 'OPEN' });
  });

  it.each([
    ['2027-03-31T18:29:00Z', '2026-27', 'H2'], // 23:59 on 31 March in India
    ['2027-03-31T18:31:00Z', '2027-28', 'H1'], // already 1 April in India
    ['2026-09-30T12:00:00Z', '2026-27', 'H1'],
  ])('at %s opens on %s %s', async (now, fy, period) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(now));
    calls.getManufacturingJobworkItc04.mockResolvedValue({ rule: 'The rule.', from: '2026-10-01', to: '2027-03-31', dueBy: '2027-04-25', totals: { sentValuePaise: 0, notBackValuePaise: 0 }, table4Sent: [], table5aReceivedBack: [], table5cSuppliedFromJobWorker: [], notBackAtPeriodEnd: [] });
    render(<Itc04View />);
    await screen.findByText('The rule.');
    expect(screen.getAllByText('Nothing in this period.').length).toBe(4);
    expect(calls.getManufacturingJobworkItc04).toHaveBeenCalledWith({ fy, period });
    expect((screen.getByLabelText('Financial year') as HTMLSelectElement).value).toBe(fy);
  });
});
