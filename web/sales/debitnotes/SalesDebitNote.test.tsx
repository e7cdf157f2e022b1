import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ notes: [] as Array<Record<string, unknown>>, note: null as Record<string, unknown> | null, calls: [] as Array<[string, unknown[]]> }));
vi.mock('../../cloud/endpoints/invoices', () => ({
  getInvoice: async () => ({
    id: 'in_1', invoiceNumber: 'INV/2026-27/0012',
    lines: [
      { id: 'ln_1', name: 'Assam tea 250 g', quantity: '2', unitPricePaise: 14000, gstRateBps: 500 },
      { id: 'ln_2', name: 'Sugar (loose)', quantity: '1', unit: 'KGS', unitPricePaise: 4400, gstRateBps: 500 },
    ],
  }),
}));
vi.mock('../../print/share/DocActionBar', () => ({ DocActionBar: ({ number }: { number: string }) => <span data-testid="bar">{number}</span> }));
vi.mock('../../cloud/endpoints/catalogueDocuments', () => {
  const call = (name: string, reply: () => unknown) => async (...args: unknown[]) => { cloud.calls.push([name, args]); return reply(); };
  return { documentCalls: {
    listSalesDebitNotes: call('list', () => ({ items: cloud.notes })),
    getSalesDebitNote: call('get', () => cloud.note),
    createSalesDebitNote: call('create', () => ({ id: 'sdn_new' })),
    updateSalesDebitNote: call('update', () => ({})),
    issueSalesDebitNote: call('issue', () => ({ debitNoteNumber: 'DN/2026-27/0001' })),
    cancelSalesDebitNote: call('cancel', () => ({})),
  } };
});
const { SalesDebitNote } = await import('./SalesDebitNote');

const draftNote = { id: 'sdn_1', status: 'DRAFT', debitNoteNumber: null, debitNoteDate: '2026-12-10', reason: 'Rate billed short',
  taxableAmountPaise: 2460, totalTaxPaise: 123, totalPaise: 2583, lines: [] };

beforeEach(() => { cloud.calls = []; cloud.notes = []; cloud.note = null; });
afterEach(() => cleanup());

const open = async () => {
  render(<SalesDebitNote invoiceId="in_1" customer="Mehta Caterers" go={vi.fn()} />);
  await screen.findByText('Assam tea 250 g');
};
const called = (name: string) => cloud.calls.filter(([n]) => n === name).map(([, args]) => args);
const createButton = () => screen.getByRole('button', { name: 'Create draft note' }) as HTMLButtonElement;

describe('the debit-note form', () => {
  it('saves only with a reason and valid lines, and sends what was typed', async () => {
    await open();
    fireEvent.change(screen.getByLabelText('Extra per unit for Assam tea 250 g'), { target: { value: '12.345' } });
    expect(screen.getByRole('alert').textContent).toContain('The extra per unit must be more than ₹0');
    fireEvent.change(screen.getByLabelText(/^Reason/), { target: { value: 'Rate billed short' } });
    expect(createButton().disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Extra per unit for Assam tea 250 g'), { target: { value: '12.3' } });
    fireEvent.change(screen.getByLabelText('Quantity for Sugar (loose)'), { target: { value: '1' } });  // no extra: left out
    expect(screen.queryByRole('alert')).toBeNull();
    expect(createButton().disabled).toBe(false);
    fireEvent.click(createButton());
    await waitFor(() => expect(called('create')).toHaveLength(1));
    const [body, opts] = called('create')[0] as [Record<string, unknown>, { key: string }];
    expect(body).toMatchObject({ reason: 'Rate billed short', originalInvoiceId: 'in_1',
      lines: [{ originalInvoiceLineId: 'ln_1', additionalUnitPricePaise: 1230 }] });
    expect(typeof opts.key).toBe('string');
    await waitFor(() => expect(called('list').length).toBeGreaterThan(1));  // the notes are read again
    expect((screen.getByLabelText('Extra per unit for Assam tea 250 g') as HTMLInputElement).value).toBe('');
  }, 20_000);

  it('cancels a draft at once, and asks before issuing what it adds', async () => {
    cloud.notes = [draftNote];
    await open();
    const row = await screen.findByTestId('debit-note-row');
    fireEvent.click(within(row).getByRole('button', { name: 'Cancel draft' }));
    await waitFor(() => expect(called('cancel')).toEqual([['sdn_1']]));
    // The list reads the notes again after the cancel; the row's buttons wait for that.
    const issue = () => within(screen.getByTestId('debit-note-row')).getByRole('button', { name: 'Issue debit note' });
    await waitFor(() => expect(issue().hasAttribute('disabled')).toBe(false));
    fireEvent.click(issue());
    expect(called('issue')).toHaveLength(0);
    const ask = await screen.findByRole('alert');
    expect(ask.textContent).toBe('This adds ₹25.83 to what Mehta Caterers owes.Yes, issue itNot yet');
    fireEvent.click(within(ask).getByRole('button', { name: 'Yes, issue it' }));
    expect(await screen.findByText('Debit note DN/2026-27/0001 issued.')).toBeTruthy();
    expect(screen.getByText('It is added to what Mehta Caterers owes on this invoice.')).toBeTruthy();
  }, 20_000);

  it('opens a note for editing, or says why it cannot be changed', async () => {
    cloud.notes = [draftNote];
    cloud.note = { ...draftNote, editLock: { editable: false, reason: null } };
    await open();
    fireEvent.click(within(await screen.findByTestId('debit-note-row')).getByRole('button', { name: 'Edit' }));
    expect(await screen.findByText('This note can no longer be changed.')).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe('Charge more — Debit Note');

    cloud.note = { ...draftNote, editLock: { editable: true, reason: null },
      lines: [{ originalInvoiceLineId: 'ln_2', additionalUnitPricePaise: 990, quantity: '1', quantityTyped: false, description: null }] };
    fireEvent.click(within(screen.getByTestId('debit-note-row')).getByRole('button', { name: 'Edit' }));
    expect(await screen.findByText('Edit debit note — draft —')).toBeTruthy();
    expect((screen.getByLabelText('Extra per unit for Sugar (loose)') as HTMLInputElement).value).toBe('9.90');
    fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
    await waitFor(() => expect(called('update')).toHaveLength(1));
    expect(called('update')[0][0]).toBe('sdn_1');
    expect(called('update')[0][1]).not.toHaveProperty('originalInvoiceId');
  }, 20_000);
});
