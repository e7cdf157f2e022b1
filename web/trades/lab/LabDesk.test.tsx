import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({
  getLabSettings: vi.fn(), createLabOrder: vi.fn(), getLabOrder: vi.fn(), saveLabOrderResults: vi.fn(), setLabOrderStatus: vi.fn(),
  billLabOrder: vi.fn(), downloadLabOrderSlip: vi.fn(), listLabOrders: vi.fn(),
}));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { Lab } from './Lab';
import { LabIntake } from './LabIntake';
import { LabSamplePage } from './LabSamplePage';
import type { LabSample, LabTest } from './labRules';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('Lab', () => {
  it('starts on the reports to hand over with tab "ready", shows the report or its due day, and opens a row', async () => {
    calls.listLabOrders.mockResolvedValue({ items: [
      { id: 'ls1', sampleNo: 'LAB/2026-27/0001', collectedOn: '2026-12-18', patientName: 'Asha Patel', tests: [{ name: 'Hb' }, { name: 'TSH' }],
        subtotalPaise: 60000, reportNo: null, reportDueOn: '2026-12-19', status: 'COLLECTED' },
      { id: 'ls2', sampleNo: 'LAB/2026-27/0002', collectedOn: '2026-12-18', patientName: 'Ravi', tests: [{ name: 'Hb' }],
        subtotalPaise: 15000, reportNo: 'REP/2026-27/0001', reportDueOn: '2026-12-18', status: 'REPORTED' },
    ] });
    const go = vi.fn();
    render(<Lab route={{ name: 'lab', tab: 'ready' }} go={go} />);
    await screen.findByText('Due 2026-12-19');
    expect(calls.listLabOrders).toHaveBeenCalledWith({ page: 1, status: 'ready' });
    expect(screen.getByRole('tab', { name: 'Reports to hand over' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('Hb, TSH')).toBeTruthy();
    expect(screen.getByText('REP/2026-27/0001')).toBeTruthy();
    fireEvent.click(screen.getByText('LAB/2026-27/0002'));
    expect(go).toHaveBeenCalledWith({ name: 'lab', id: 'ls2' });
  });
});

describe('LabIntake', () => {
  it('holds the button for a 5-digit phone, adds a one-off test, and goes back to the list when the sample waits on this computer', async () => {
    calls.getLabSettings.mockResolvedValue({ tests: [{ name: 'Haemoglobin', sample: 'Blood', ratePaise: 15000 }] });
    calls.createLabOrder.mockResolvedValue({ queued: true });
    const open = vi.fn();
    render(<LabIntake open={open} />);
    fireEvent.click(await screen.findByRole('checkbox', { name: /Haemoglobin/ }));
    fireEvent.change(screen.getByLabelText("Or a walk-in patient's name"), { target: { value: 'Asha Patel' } });
    fireEvent.change(screen.getByLabelText('Phone'), { target: { value: '98250' } });
    expect(button('Take the sample').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Phone'), { target: { value: '+91 98250 11111' } });
    expect(button('Take the sample').disabled).toBe(false);

    expect(button('Add this test').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('A test not in the list'), { target: { value: 'Thyroid (TSH)' } });
    fireEvent.change(screen.getByLabelText('Price (₹)'), { target: { value: '450' } });
    fireEvent.keyDown(screen.getByLabelText('Price (₹)'), { key: 'Enter' });
    expect(screen.getByText('Thyroid (TSH) · ₹450.00')).toBeTruthy();
    expect((screen.getByLabelText('A test not in the list') as HTMLInputElement).value).toBe('');
    expect(calls.createLabOrder).not.toHaveBeenCalled();

    fireEvent.click(button('Take the sample'));
    await waitFor(() => expect(open).toHaveBeenCalledWith({}));
    expect(calls.createLabOrder.mock.lastCall?.[0]).toEqual({
      patientName: 'Asha Patel', phone: '+91 98250 11111', tests: [{ name: 'Haemoglobin' }, { name: 'Thyroid (TSH)', ratePaise: 45000 }],
    });
  });

  it('says the test list is empty', async () => {
    calls.getLabSettings.mockResolvedValue({ tests: [] });
    render(<LabIntake open={() => {}} />);
    await screen.findByText(/Your test list is empty/);
  });
});

const test = (name: string, result: string | null): LabTest => ({ name, sample: 'Blood', ratePaise: 10000, result, flag: null, unit: null, range: null });
const sample = (tests: LabTest[], more: Partial<LabSample> = {}): LabSample => ({
  id: 'ls1', sampleNo: 'LAB/2026-27/0001', status: 'COLLECTED', collectedOn: '2026-12-18', contactId: null, patientName: 'Asha Patel', patientAge: '54',
  gender: null, phone: '9825011111', referredBy: null, notes: null, subtotalPaise: 30000, reportNo: null, reportDueOn: '2026-12-19', cancelReason: null,
  resultsIn: tests.filter((t) => t.result).length, invoiceId: null, invoice: null, tests, ...more,
});

describe('LabSamplePage', () => {
  it('releases a report of three tests only after the third result is saved', async () => {
    const two = [test('Hb', '11.2'), test('Sugar', '92'), test('TSH', null)];
    calls.getLabOrder.mockResolvedValueOnce(sample(two)).mockResolvedValue(sample([...two.slice(0, 2), test('TSH', '2.1')]));
    calls.saveLabOrderResults.mockResolvedValue(null);
    render(<LabSamplePage id="ls1" open={() => {}} go={() => {}} />);
    await screen.findByText('Tests · 2 of 3 results in');
    expect(button('Release the report').disabled).toBe(true);
    expect(button('Save results').disabled).toBe(true);
    expect(screen.getByText(/Save every result first/)).toBeTruthy();

    fireEvent.change(screen.getByLabelText('Result of TSH'), { target: { value: '2.1' } });
    expect(button('Release the report').disabled).toBe(true);
    fireEvent.click(button('Save results'));
    await screen.findByText('Tests · 3 of 3 results in');
    expect(calls.saveLabOrderResults.mock.lastCall?.slice(0, 2)).toEqual(['ls1', { results: [{ name: 'TSH', result: '2.1', flag: '' }] }]);
    expect(button('Release the report').disabled).toBe(false);
    expect(screen.queryByText(/Save every result first/)).toBeNull();
    // A typed change not saved holds the release again.
    fireEvent.change(screen.getByLabelText('Flag of Hb'), { target: { value: 'LOW' } });
    expect(button('Release the report').disabled).toBe(true);
  });

  it('shows a draft bill, and a billed sample cannot be cancelled', async () => {
    calls.getLabOrder.mockResolvedValue(sample([test('Hb', null)], { contactId: 'ct1', invoiceId: 'in1', invoice: { id: 'in1', invoiceNumber: null } }));
    const go = vi.fn();
    render(<LabSamplePage id="ls1" open={() => {}} go={go} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Draft' }));
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in1' });
    expect(screen.queryByRole('button', { name: 'Make the bill' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Reason (to cancel the sample)'), { target: { value: 'Spilt' } });
    expect(button('Cancel sample').disabled).toBe(true);
  });

  it('asks before cancelling and sends the trimmed reason; the bill of a walk-in needs an account', async () => {
    calls.getLabOrder.mockResolvedValue(sample([test('Hb', null)]));
    calls.setLabOrderStatus.mockResolvedValue(null);
    render(<LabSamplePage id="ls1" open={() => {}} go={() => {}} />);
    await screen.findByText('Tests · 0 of 1 results in');
    expect(button('Make the bill').disabled).toBe(true);
    expect(button('Cancel sample').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Reason (to cancel the sample)'), { target: { value: '  Sample spilt ' } });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    fireEvent.click(button('Cancel sample'));
    expect(calls.setLabOrderStatus).not.toHaveBeenCalled();
    fireEvent.click(button('Cancel sample'));
    await waitFor(() => expect(calls.setLabOrderStatus).toHaveBeenCalledWith('ls1', { status: 'CANCELLED', reason: 'Sample spilt' }));
    expect(confirm).toHaveBeenCalledWith('Cancel this sample?');
    confirm.mockRestore();
  });
});
