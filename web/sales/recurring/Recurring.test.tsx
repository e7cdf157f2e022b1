import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ plan: null as Record<string, unknown> | null, generated: {} as Record<string, unknown>, calls: [] as Array<[string, unknown[]]> }));
vi.mock('../../shell/state/hooks', async (orig) => ({
  ...(await orig<object>()), useOnline: () => true,
  useLocalRows: (store: string) => (store === 'contacts' ? [{ id: 'c1', serverId: 'ct_1', displayName: 'Mehta Caterers' }]
    : [{ id: 'p1', serverId: 'pr_milk', name: 'Toned milk 1 L', unit: 'LTR', hsnCode: '0401' }]),
}));
vi.mock('../../cloud/endpoints/businesses', async (orig) => ({ ...(await orig<object>()), listMyBusinesses: async () => [] }));
vi.mock('../../billing/editor/priceLists', () => ({ useActivePriceLists: () => [] }));
vi.mock('../../cloud/endpoints/invoices', () => ({
  previewInvoice: async () => ({ totals: { subtotalPaise: 150000, discountPaise: 0, cgstPaise: 0, sgstPaise: 0, igstPaise: 0, utgstPaise: 0, cessPaise: 0,
    roundOffPaise: 0, totalPaise: 150000 }, lines: [{ lineTotalPaise: 150000, gstRateBps: 0, unitPricePaise: 5000, taxableAmountPaise: 150000 }] }),
}));
vi.mock('../../cloud/endpoints/catalogueDocuments', async (orig) => {
  const call = (name: string, reply: () => unknown) => async (...args: unknown[]) => { cloud.calls.push([name, args]); return reply(); };
  return { ...(await orig<object>()), documentCalls: {
    getRecurringPlan: call('get', () => cloud.plan),
    updateRecurringPlan: call('update', () => cloud.plan),
    createRecurringPlan: call('create', () => cloud.plan),
    generateRecurringRunDraft: call('generate', () => cloud.generated),
    retryRecurringRun: call('retry', () => ({})),
    pauseRecurringPlan: call('pause', () => cloud.plan),
    resumeRecurringPlan: call('resume', () => cloud.plan),
    cancelRecurringPlan: call('cancel', () => cloud.plan),
  } };
});
const { Recurring } = await import('./Recurring');

const PLAN = {
  id: 'rp_1', name: 'Monthly milk', contactId: 'ct_1', cycle: 'MONTHLY', nextRunAt: '2027-01-01', isActive: true, events: [],
  invoiceTemplate: { lines: [{ productId: 'pr_milk', quantity: '30' }, { note: 'not a line' }], notes: 'Ring twice', deliverySlot: 'morning' },
  runs: [
    { id: 'rr_2', status: 'FAILED', scheduledFor: '2026-12-01', failureReason: 'Item archived', invoiceId: null },
    { id: 'rr_1', status: 'DRAFT_CREATED', scheduledFor: '2026-11-01', invoiceId: 'in_7' },
  ],
};

beforeEach(() => { cloud.calls = []; cloud.plan = PLAN; cloud.generated = {}; });
afterEach(() => cleanup());
const called = (name: string) => cloud.calls.filter(([n]) => n === name).map(([, args]) => args);

describe('the recurring desk', () => {
  it('shows a plan on its paper with the rate of the day and its runs with what each offers', async () => {
    render(<Recurring route={{ name: 'recurring', id: 'rp_1' }} go={vi.fn()} />);
    expect(await screen.findByText('Toned milk 1 L')).toBeTruthy();
    expect(screen.getByText('price on the day')).toBeTruthy();
    expect(screen.getByText('30 LTR')).toBeTruthy();
    await screen.findByText("Each bill, at today's prices");
    const [failed, made] = screen.getAllByTestId('run-row');
    expect(within(failed).getAllByRole('button').map((b) => b.textContent)).toEqual(['Generate now', 'Retry']);
    expect(within(failed).getByText('Item archived')).toBeTruthy();
    expect(within(made).getAllByRole('button').map((b) => b.textContent)).toEqual(['Open draft']);
    expect(screen.getByRole('button', { name: 'Pause' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Resume' })).toBeNull();
  }, 20_000);

  it('makes a run\'s draft only after asking, and opens it or says where it is', async () => {
    const go = vi.fn();
    cloud.generated = { invoiceId: 'in_9' };
    render(<Recurring route={{ name: 'recurring', id: 'rp_1' }} go={go} />);
    fireEvent.click(within((await screen.findAllByTestId('run-row'))[0]).getByRole('button', { name: 'Generate now' }));
    expect(called('generate')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Yes, make the draft' }));
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' }));

    cloud.generated = {};
    fireEvent.click(within(screen.getAllByTestId('run-row')[0]).getByRole('button', { name: 'Generate now' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, make the draft' }));
    expect(await screen.findByText('A draft invoice was made for this run. Open it from Sales & Billing to review and issue.')).toBeTruthy();
    expect(called('generate')).toEqual([['rr_2', {}], ['rr_2', {}]]);
  }, 20_000);

  it('shows the no-lines row for a plan without a valid line, and a cancelled plan offers no moves', async () => {
    cloud.plan = { ...PLAN, isActive: false, events: [{ type: 'CANCELLED' }], invoiceTemplate: { lines: [{ quantity: '2' }] }, runs: [] };
    render(<Recurring route={{ name: 'recurring', id: 'rp_1' }} go={vi.fn()} />);
    expect(await screen.findByText('This plan has no product lines. Edit it to add the items each invoice should carry.')).toBeTruthy();
    expect(screen.getByText('Cancelled')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Edit' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cancel plan' })).toBeNull();
    expect(screen.getByText('No runs yet')).toBeTruthy();
  }, 20_000);

  it('saves an edited plan with the template keys the form does not show, the customer locked', async () => {
    const go = vi.fn();
    render(<Recurring route={{ name: 'recurring', id: 'rp_1', mode: 'edit' }} go={go} />);
    expect((await screen.findByTestId('rp-customer')).textContent).toBe('Mehta Caterers');
    expect(screen.queryByRole('button', { name: 'Change' })).toBeNull();
    fireEvent.change(screen.getAllByLabelText(/^Quantity of/)[0], { target: { value: '31' } });
    fireEvent.change(screen.getByLabelText('Invoice notes'), { target: { value: '' } });
    const save = screen.getByRole('button', { name: 'Save plan' }) as HTMLButtonElement;
    await waitFor(() => expect(save.disabled).toBe(false));
    fireEvent.click(save);
    await waitFor(() => expect(called('update')).toHaveLength(1));
    expect(called('update')[0]).toEqual(['rp_1', {
      name: 'Monthly milk', cycle: 'MONTHLY', nextRunAt: '2027-01-01',
      invoiceTemplate: { lines: [{ productId: 'pr_milk', quantity: '31' }], deliverySlot: 'morning' },
    }]);
    expect(go).toHaveBeenCalledWith({ name: 'recurring', id: 'rp_1' });
  }, 20_000);
});
