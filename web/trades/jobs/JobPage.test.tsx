import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { JobOrder } from './jobRules';

const calls = vi.hoisted(() => ({ getJobOrder: vi.fn(), setJobOrderStatus: vi.fn(), convertJobOrderToInvoice: vi.fn() }));
vi.mock('../../cloud/endpoints/catalogue', () => ({ tradeCalls: calls }));
const trade = vi.hoisted(() => ({ trade: 'retail' as string }));
vi.mock('../useTrade', () => ({ useTrade: () => ({ trade: trade.trade, sections: [], prefOn: () => false }) }));

import { JobPage } from './JobPage';

afterEach(() => { cleanup(); vi.clearAllMocks(); });

const job = (over: Partial<JobOrder> = {}): JobOrder => ({
  id: 'jo1', number: 'JC/2025-26/7', status: 'RECEIVED', receivedAt: '2025-06-01T05:00:00Z', contactId: 'c1', customerName: 'Asha Patel',
  customerPhone: '9898011122', itemName: 'Phone', problem: 'Screen broken', lines: [], advances: [], approvals: [], estimatePaise: null, ...over,
});
const open = (j: JobOrder) => {
  calls.getJobOrder.mockResolvedValue(j);
  render(<JobPage id={j.id} open={() => {}} go={() => {}} business={null} />);
  return screen.findByRole('heading', { name: `Job ${j.number}` });
};
const names = () => screen.getAllByRole('button').map((b) => b.textContent);

describe('JobPage', () => {
  it('offers the moves of the status, and no cancelling once the job has a bill', async () => {
    await open(job());
    expect(names()).toEqual(expect.arrayContaining(['Start work', 'Mark ready', 'Mark delivered', 'Cancel job']));
    cleanup();
    await open(job({ status: 'READY', invoiceId: 'in1', invoice: { id: 'in1', invoiceNumber: null, status: 'DRAFT', totalPaise: 100, balanceDuePaise: 100 } }));
    expect(names()).toContain('Mark delivered');
    expect(names()).not.toContain('Cancel job');
    expect(names()).not.toContain('Start work');
    expect(screen.getByText('Draft bill')).toBeTruthy();
  });

  it('cancels only with a reason, sent trimmed', async () => {
    calls.setJobOrderStatus.mockResolvedValue(null);
    await open(job());
    fireEvent.click(screen.getByRole('button', { name: 'Cancel job' }));
    const yes = screen.getByRole('button', { name: 'Yes, cancel the job' }) as HTMLButtonElement;
    expect(yes.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Why is the job cancelled?'), { target: { value: '  Customer took it back ' } });
    expect(yes.disabled).toBe(false);
    fireEvent.click(yes);
    await waitFor(() => expect(calls.setJobOrderStatus).toHaveBeenCalledWith('jo1', { status: 'CANCELLED', reason: 'Customer took it back' }));
  });

  it('cannot bill a job with no lines and an estimate of 0, and keeps the lock code hidden until asked', async () => {
    await open(job({ estimatePaise: 0, lockCode: '2580' }));
    expect((screen.getByRole('button', { name: 'Make the bill' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('Add the parts and labour first')).toBeTruthy();
    expect(document.body.textContent).not.toContain('2580');
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    expect(document.body.textContent).toContain('2580');
  });

  it('says a customer without a phone cannot be told on WhatsApp', async () => {
    await open(job({ customerPhone: null }));
    expect((screen.getByRole('button', { name: 'WhatsApp: job received' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText('This customer has no phone number — add one on the customer to send on WhatsApp.')).toBeTruthy();
  });
});
