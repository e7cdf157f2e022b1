import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';

const calls = vi.hoisted(() => ({ getJobWork: vi.fn(), closeJobWork: vi.fn(), receiveJobWork: vi.fn(), payJobWork: vi.fn(), issueJobWork: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));

import { JobRow } from './JobRow';
import type { JobWork } from './rules';

afterEach(() => { cleanup(); vi.clearAllMocks(); vi.restoreAllMocks(); });

const job = (pending: string, over: Partial<JobWork> = {}): JobWork => ({
  id: 'jw1', number: 'JW-1', contactId: 'ct', workerName: 'Shah Tailors', kind: 'JOB_WORK', title: '30 shirts', status: 'OPEN',
  overdue: false, overOneYear: false, pieces: 0, labourPaise: 0, paidPaise: 0, duePaise: 0,
  units: [{ unit: 'MTR', issued: '30', used: '0', wastage: '0', returned: '0', pending, wastageBps: 0 }], receipts: [], ...over,
});

function opened(j: JobWork, changed = vi.fn()) {
  render(<JobRow job={j} online changed={changed} />);
  fireEvent.click(screen.getByRole('button', { name: 'Open' }));
  return changed;
}

describe('JobRow', () => {
  it('asks why when the job read again still has material out; a blank or cancelled answer keeps it open', async () => {
    calls.getJobWork.mockResolvedValue(job('0.875'));
    calls.closeJobWork.mockResolvedValue({});
    const ask = vi.spyOn(window, 'prompt');
    const changed = opened(job('0'));
    const closeButton = () => screen.getByRole('button', { name: 'Close the job' }) as HTMLButtonElement;
    for (const [i, answer] of (['  ', null] as const).entries()) {
      await waitFor(() => expect(closeButton().disabled).toBe(false));
      ask.mockReturnValueOnce(answer);
      fireEvent.click(closeButton());
      await waitFor(() => expect(ask).toHaveBeenCalledTimes(i + 1));
    }
    await waitFor(() => expect(closeButton().disabled).toBe(false));
    expect(calls.closeJobWork).not.toHaveBeenCalled();
    ask.mockReturnValueOnce(' Worker keeps the offcuts ');
    fireEvent.click(screen.getByRole('button', { name: 'Close the job' }));
    await waitFor(() => expect(calls.closeJobWork).toHaveBeenCalledWith('jw1', { note: 'Worker keeps the offcuts' }));
    expect(ask).toHaveBeenLastCalledWith('The worker still holds material. Why are you closing the job?');
    await waitFor(() => expect(changed).toHaveBeenCalled());
  });

  it('closes without a question when nothing is held any more', async () => {
    calls.getJobWork.mockResolvedValue(job('0'));
    calls.closeJobWork.mockResolvedValue({});
    const ask = vi.spyOn(window, 'prompt');
    opened(job('2'));
    fireEvent.click(screen.getByRole('button', { name: 'Close the job' }));
    await waitFor(() => expect(calls.closeJobWork).toHaveBeenCalledWith('jw1', {}));
    expect(ask).not.toHaveBeenCalled();
  });

  it('refuses a bad quantity or labour without sending, keeping what was typed; a cloud refusal keeps it too', async () => {
    opened(job('30'));
    fireEvent.change(screen.getByLabelText('Used'), { target: { value: '1.2345' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(screen.getByRole('alert').textContent).toBe('Give quantities as numbers with up to 3 decimals');
    fireEvent.change(screen.getByLabelText('Used'), { target: { value: '12' } });
    fireEvent.change(screen.getByLabelText('Labour ₹'), { target: { value: '12.345' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(screen.getByRole('alert').textContent).toBe('Type the labour charge in rupees');
    expect(calls.receiveJobWork).not.toHaveBeenCalled();

    calls.receiveJobWork.mockRejectedValue(new Error('That is more than the worker holds'));
    fireEvent.change(screen.getByLabelText('Labour ₹'), { target: { value: '840' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(calls.receiveJobWork).toHaveBeenCalledWith('jw1', { unit: 'MTR', finishedPieces: 0, used: '12', labourPaise: 84000 }));
    await screen.findByRole('alert');
    expect((screen.getByLabelText('Used') as HTMLInputElement).value).toBe('12');
    expect((screen.getByLabelText('Labour ₹') as HTMLInputElement).value).toBe('840');
  });

  it('shows the one-year notice over the late one, and pay only with something due', () => {
    render(<JobRow job={job('5', { overdue: true, overOneYear: true, duePaise: 100, labourPaise: 100 })} online changed={() => {}} />);
    expect(screen.getByText(/The GST law \(s\.143\)/)).toBeTruthy();
    expect(screen.queryByText('Late: the due day has passed.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(screen.getByText('Pay the worker')).toBeTruthy();
    cleanup();
    render(<JobRow job={job('5', { overdue: true, status: 'CLOSED' })} online changed={() => {}} />);
    expect(screen.getByText('Late: the due day has passed.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(screen.queryByText('Pay the worker')).toBeNull();
    expect(screen.queryByText('Goods came back')).toBeNull();
  });

  it('disables saving offline', () => {
    render(<JobRow job={job('5')} online={false} changed={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    for (const name of ['Save', 'Give', 'Close the job']) expect((screen.getByRole('button', { name }) as HTMLButtonElement).disabled).toBe(true);
  });
});
