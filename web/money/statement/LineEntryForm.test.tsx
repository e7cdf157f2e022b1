import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ApiError } from '../../cloud/errors';
import { entryBody, type EntryFields } from './LineEntryForm';
import type { LineEntryDraft, StatementLine } from './types';

const cloud = vi.hoisted(() => ({
  draft: null as unknown,
  draftFails: 0,
  posts: [] as Array<{ lineId: string; body: unknown; key: unknown }>,
  postFails: 0,
}));
vi.mock('./api', async (orig) => ({
  ...(await orig<object>()),
  getStatementLineDraft: async () => {
    if (cloud.draftFails > 0) { cloud.draftFails -= 1; throw new TypeError('fetch failed'); }
    return cloud.draft;
  },
  postStatementLine: async (_id: string, lineId: string, body: unknown, key: unknown) => {
    cloud.posts.push({ lineId, body, key });
    if (cloud.postFails > 0) { cloud.postFails -= 1; throw new ApiError(503, 'busy'); }
    return {};
  },
}));
vi.mock('../../cloud/endpoints/contacts', async (orig) => ({
  ...(await orig<object>()),
  listContacts: async () => ({ items: [
    { id: 'ct_1', displayName: 'Mehta Caterers', type: 'CUSTOMER' },
    { id: 'ct_2', displayName: 'Shah Both', type: 'BOTH' },
    { id: 'ct_3', displayName: 'Old Supplier', type: 'VENDOR' },
  ] }),
}));
const { LineEntryForm } = await import('./LineEntryForm');

const LINE: StatementLine = { id: 'l1', txnDate: '2026-05-04', narration: 'NEFT MEHTA INV-12', debitPaise: 0, creditPaise: 70000, status: 'UNMATCHED' };
const RECEIPT: LineEntryDraft = { kind: 'receipt', amountPaise: 70000, date: '2026-05-04', narration: 'NEFT MEHTA INV-12',
  contactId: 'ct_9', contactName: 'Mehta Sons', invoiceId: 'in_12', invoiceNumber: 'INV-12', invoiceBalanceDuePaise: 90000 };
const EXPENSE: LineEntryDraft = { kind: 'expense', amountPaise: 5900, date: '2026-05-05', narration: 'SMS CHARGES', category: 'Bank charges' };

beforeEach(() => { cloud.draft = RECEIPT; cloud.draftFails = 0; cloud.posts = []; cloud.postFails = 0; });
afterEach(() => cleanup());

describe('what an entry from a line posts', () => {
  const blank: EntryFields = { contactId: '', payerName: '', category: '', note: '', againstInvoice: true };
  it.each<[string, LineEntryDraft, Partial<EntryFields>, object]>([
    ['a receipt with all it can carry', RECEIPT, { contactId: 'ct_1', payerName: ' Ramesh ', note: ' May dues ' },
      { kind: 'receipt', contactId: 'ct_1', payerName: 'Ramesh', notes: 'May dues', invoiceId: 'in_12' }],
    ['a receipt with the invoice switched off and blanks', RECEIPT, { payerName: '  ', againstInvoice: false }, { kind: 'receipt' }],
    ['an expense: no party, no payer, no invoice', { ...EXPENSE, invoiceId: 'in_1' }, { contactId: 'ct_1', payerName: 'x', category: ' Bank charges ' },
      { kind: 'expense', category: 'Bank charges' }],
    ['an expense with an empty category', EXPENSE, { category: ' ', note: 'fee' }, { kind: 'expense', notes: 'fee' }],
  ])('%s', (_, draft, fields, body) => {
    expect(entryBody(draft, { ...blank, ...fields })).toEqual(body);
  });
});

describe('the entry form', () => {
  it('starts from the draft: the draft\'s party first, then the customers, and the invoice switch on', async () => {
    const onDone = vi.fn();
    render(<LineEntryForm accountId="ba1" line={LINE} onDone={onDone} />);
    expect(await screen.findByText('New receipt from this bank line')).toBeTruthy();
    expect((screen.getByLabelText('Amount') as HTMLInputElement).value).toBe('₹700.00');
    expect((screen.getByLabelText('Amount') as HTMLInputElement).readOnly).toBe(true);
    expect((screen.getByLabelText('Date') as HTMLInputElement).value).toBe('04 May 2026');
    await screen.findByRole('option', { name: 'Mehta Caterers' });
    const party = screen.getByLabelText('Received from') as HTMLSelectElement;
    expect([...party.options].map((o) => o.textContent)).toEqual(['No party', 'Mehta Sons', 'Mehta Caterers', 'Shah Both']);
    expect(party.value).toBe('ct_9');
    expect((screen.getByLabelText('Payer name') as HTMLInputElement).value).toBe('Mehta Sons');
    expect((screen.getByLabelText('Note') as HTMLInputElement).placeholder).toBe('NEFT MEHTA INV-12');
    expect(screen.getByText('Put it against INV-12 (owes ₹900.00)')).toBeTruthy();
    expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByRole('switch'));
    fireEvent.change(party, { target: { value: 'ct_2' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(cloud.posts.map((p) => p.body)).toEqual([{ kind: 'receipt', contactId: 'ct_2', payerName: 'Mehta Sons' }]);
  });

  it('keeps one key for every try, and a refusal leaves what was typed', async () => {
    cloud.draft = EXPENSE;
    cloud.postFails = 1;
    const onDone = vi.fn();
    render(<LineEntryForm accountId="ba1" line={{ ...LINE, narration: 'SMS CHARGES' }} onDone={onDone} />);
    expect(await screen.findByText('New expense from this bank line')).toBeTruthy();
    expect(screen.queryByLabelText('Received from')).toBeNull();
    const category = screen.getByLabelText('Category') as HTMLInputElement;
    expect([category.value, category.placeholder]).toEqual(['Bank charges', 'Bank charges']);
    fireEvent.change(screen.getByLabelText('Note'), { target: { value: 'May SMS' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect((await screen.findByRole('alert')).textContent).toContain('Something went wrong at our end');
    expect((screen.getByLabelText('Note') as HTMLInputElement).value).toBe('May SMS');
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(cloud.posts).toHaveLength(2);
    expect(cloud.posts[0].key).toBeTruthy();
    expect(cloud.posts[1].key).toBe(cloud.posts[0].key);
  });

  it('shows two placeholder rows while the draft loads, and the error card with retry when it fails', async () => {
    cloud.draftFails = 1;
    render(<LineEntryForm accountId="ba1" line={LINE} onDone={vi.fn()} />);
    expect(screen.getByRole('status', { name: 'Loading' }).children).toHaveLength(2);
    fireEvent.click(await screen.findByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('New receipt from this bank line')).toBeTruthy();
  });
});
