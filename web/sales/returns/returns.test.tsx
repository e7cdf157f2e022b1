import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../../cloud/errors';
import { documentCalls } from '../../cloud/endpoints/catalogue';
import { getInvoice, listInvoices } from '../../cloud/endpoints/invoices';
import { keepCreditNoteAsStoreCredit } from '../../cloud/endpoints/receipts';
import { ReturnForm } from './ReturnForm';
import { CreditNoteView, PayBackCard } from './CreditNoteView';
import { invoicePicks } from './invoicePicker';
import { returnBody, submissionFor, type ReturnEntry } from './returnForm';
import type { CreditNoteDoc } from './types';
import { getContact } from '../../cloud/endpoints/contacts';
import { writeParked } from '../../billing/invoice/keep';

vi.mock('../../cloud/endpoints/catalogue', () => ({
  documentCalls: {
    createCreditNote: vi.fn(), updateCreditNote: vi.fn(), getCreditNotePayBack: vi.fn(), payCreditNoteBack: vi.fn(),
    getCreditNote: vi.fn(), issueCreditNote: vi.fn(), cancelCreditNote: vi.fn(), listBankAccounts: vi.fn(),
  },
}));
vi.mock('../kit', async (real) => ({
  ...(await real<object>()),
  DocPaper: ({ title, totals }: { title: string; totals: [string, string][] }) => <div data-testid="paper">{title} {totals.map((t) => t.join(' ')).join(' | ')}</div>,
}));
vi.mock('../../cloud/endpoints/invoices', () => ({ getInvoice: vi.fn(), listInvoices: vi.fn() }));
vi.mock('../../cloud/endpoints/receipts', () => ({ keepCreditNoteAsStoreCredit: vi.fn() }));
vi.mock('../../cloud/endpoints/contacts', () => ({ getContact: vi.fn() }));
vi.mock('../../billing/invoice/keep', () => ({ writeParked: vi.fn() }));
const calls = vi.mocked(documentCalls);

const BILL = {
  id: 'inv_1', invoiceNumber: 'INV/2026-27/0007', invoiceDate: '2026-12-01', status: 'ISSUED',
  lines: [
    { id: 'ln_1', productId: 'pr_soap', name: 'Bathing soap', hsnCode: '3401', quantity: '10', freeQuantity: '2', unitPricePaise: 4500, gstRateBps: 500, lineTotalPaise: 45000 },
    { id: 'ln_2', productId: 'pr_phone', name: 'Phone', hsnCode: '8517', quantity: '2', unitPricePaise: 900000, gstRateBps: 1800, lineTotalPaise: 1800000, serialNumbers: ['IMEI-A', 'IMEI-B'] },
    { id: 'ln_3', serviceItemId: 'sv_fit', name: 'Fitting', sacCode: '998729', quantity: '3', unitPricePaise: 33333, gstRateBps: 1800, lineTotalPaise: 100000 },
    { id: 'ln_4', isCharge: true, name: 'Service charge', sacCode: '996331', quantity: '1', unitPricePaise: 2000, gstRateBps: 500, lineTotalPaise: 2100 },
  ],
};

const go = vi.fn();
beforeEach(() => {
  vi.resetAllMocks();
  vi.mocked(getInvoice).mockResolvedValue(BILL);
  vi.mocked(listInvoices).mockResolvedValue({ items: [] } as never);
});
afterEach(cleanup);

const qty = (name: string) => screen.getByLabelText(`Quantity coming back: ${name}`) as HTMLInputElement;
const saveButton = () => screen.getByRole('button', { name: 'Save draft note' }) as HTMLButtonElement;
async function openForm(business: { industryType?: string } = { industryType: 'retail' }) {
  render(<ReturnForm invoiceId="inv_1" business={business} go={go} onSignedOut={() => undefined} online />);
  await screen.findByText('Bathing soap');
  fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Wrong item' } });
}

describe('the return form', () => {
  it('takes back up to what a line billed with its free pieces, naming the lines over it', async () => {
    await openForm();
    fireEvent.change(qty('Bathing soap'), { target: { value: '13' } });
    expect(screen.getByRole('alert').textContent).toBe('You cannot return more than was billed on Bathing soap.');
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(qty('Bathing soap'), { target: { value: '12' } });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(saveButton().disabled).toBe(false);
  }, 20_000);

  it('asks which serial pieces come back on a part return, and none on a whole one', async () => {
    await openForm();
    fireEvent.change(qty('Phone'), { target: { value: '1' } });
    expect(screen.getByText('Which pieces are coming back? 0 of 1')).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'IMEI-B' }));
    expect(saveButton().disabled).toBe(false);
    fireEvent.change(qty('Phone'), { target: { value: '2' } });
    expect(screen.queryByText(/Which pieces/)).toBeNull();
    expect(saveButton().disabled).toBe(false);
  }, 20_000);

  it('credits a service by an amount as its quantity, and refuses an amount above the line', async () => {
    await openForm();
    const amount = screen.getByPlaceholderText('1000.00');
    fireEvent.change(amount, { target: { value: '500' } });
    expect(qty('Fitting').value).toBe('1.5');
    fireEvent.change(amount, { target: { value: '1000.01' } });
    expect(screen.getByText('You cannot credit more than the line holds')).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
    fireEvent.change(qty('Fitting'), { target: { value: '1' } });
    expect((screen.getByPlaceholderText('1000.00') as HTMLInputElement).value).toBe('');
  }, 20_000);

  it('sends one key per body: a lost reply is retried with it, a refusal starts a new one', async () => {
    await openForm();
    fireEvent.change(qty('Bathing soap'), { target: { value: '1' } });
    calls.createCreditNote.mockRejectedValueOnce(new ApiError(0, 'Can\'t reach the cloud'))
      .mockRejectedValueOnce(new ApiError(422, 'More than was sold less what came back already'))
      .mockResolvedValueOnce({ id: 'cn_1' });
    const press = async (n: number) => { fireEvent.click(saveButton()); await waitFor(() => expect(calls.createCreditNote).toHaveBeenCalledTimes(n)); };
    await press(1);
    await press(2);
    await screen.findByText('More than was sold less what came back already');
    await press(3);
    const keys = calls.createCreditNote.mock.calls.map((c) => (c[1] as { key: string }).key);
    expect(keys[1]).toBe(keys[0]);
    expect(keys[2]).not.toBe(keys[1]);
    expect(calls.createCreditNote.mock.calls[0][0]).toEqual({
      reason: 'Wrong item', creditNoteDate: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/), originalInvoiceId: 'inv_1',
      lines: [{ originalInvoiceLineId: 'ln_1', quantity: '1' }],
    });
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'creditNote', id: 'cn_1' }));
  }, 20_000);

  it('leaves the service charge out in a restaurant and heads the column Refunding', async () => {
    await openForm({ industryType: 'restaurant' });
    expect(screen.queryByText('Service charge')).toBeNull();
    expect(screen.getByRole('columnheader', { name: 'Refunding' })).toBeTruthy();
  }, 20_000);
});

describe('the body of a saved note', () => {
  const entry = (typed: Record<string, string>, more: Partial<ReturnEntry> = {}): ReturnEntry =>
    ({ reason: '  Late  ', date: '', remark: ' ', typed, amounts: {}, descs: {}, serials: {}, ...more });
  it('keeps a service line credited by amount at its saved amount while its quantity stands', () => {
    const saved = [{ originalInvoiceLineId: 'ln_3', quantity: '1.5', lineTotalPaise: 50000 }];
    expect(returnBody(BILL.lines, entry({ ln_3: '1.5' }), saved)).toEqual({ reason: 'Late', lines: [{ originalInvoiceLineId: 'ln_3', amountPaise: 50000 }] });
    expect(returnBody(BILL.lines, entry({ ln_3: '1' }), saved).lines).toEqual([{ originalInvoiceLineId: 'ln_3', quantity: '1' }]);
    expect(returnBody(BILL.lines, entry({ ln_3: '1.5' }, { amounts: { ln_3: '600' } }), saved).lines).toEqual([{ originalInvoiceLineId: 'ln_3', amountPaise: 60000 }]);
  });

  it('reuses the key for the same body only', () => {
    let n = 0;
    const make = () => `k${++n}`;
    const a = submissionFor(null, { a: 1 }, make);
    expect(submissionFor(a, { a: 1 }, make)).toBe(a);
    expect(submissionFor(a, { a: 2 }, make).key).toBe('k2');
  });
});

describe('the bills offered to return against', () => {
  const local = [
    { id: 'loc1', serverId: 'inv_a', _sync: 'synced', status: 'ISSUED', invoiceNumber: 'INV/1', invoiceDate: '2026-11-01', totalPaise: 123450, buyerSnapshot: { displayName: 'Asha' } },
    { id: 'loc2', _sync: 'pending', status: 'ISSUED', invoiceNumber: null, invoiceDate: '2026-12-10', totalPaise: 500 },
    { id: 'loc3', serverId: 'inv_c', _sync: 'synced', status: 'DRAFT', invoiceDate: '2026-12-10', totalPaise: 500 },
  ];
  const server = [
    { id: 'inv_a', status: 'ISSUED', invoiceNumber: 'INV/1', invoiceDate: '2026-11-01', totalPaise: 123450, buyerSnapshot: { displayName: 'Asha Traders' } },
    { id: 'inv_b', status: 'ISSUED', invoiceNumber: 'INV/2', invoiceDate: '2026-12-02', totalPaise: 99900, buyerSnapshot: { displayName: 'Bhavin' } },
  ];
  it.each([
    ['', ['inv_b', 'inv_a']],
    ['asha', ['inv_a']],
    ['inv/2', ['inv_b']],
    ['₹1,234', ['inv_a']],
    ['999.0', ['inv_b']],
    ['5', []],
  ])('"%s" offers %o', (text, ids) => {
    expect(invoicePicks(local, server, text)!.map((r) => r.id)).toEqual(ids);
  });
  it('shows at most 50', () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ id: `i${i}`, status: 'ISSUED', invoiceNumber: `N${i}`, invoiceDate: '2026-12-01', totalPaise: 100 }));
    expect(invoicePicks([], many, '')).toHaveLength(50);
  });
});

describe('paying a note back', () => {
  const note = { id: 'cn_1', status: 'ISSUED', buyerSnapshot: { displayName: 'Asha' } } as CreditNoteDoc;
  it('keeps the whole owed amount as store credit once confirmed', async () => {
    calls.getCreditNotePayBack.mockResolvedValueOnce({ status: 'ISSUED', owedPaise: 14000, paidBackPaise: 0 })
      .mockResolvedValue({ status: 'ISSUED', owedPaise: 0, paidBackPaise: 14000, way: 'NEXT' });
    vi.mocked(keepCreditNoteAsStoreCredit).mockResolvedValue({});
    render(<PayBackCard note={note} onSignedOut={() => undefined} />);
    expect((await screen.findByText(/had paid this bill/)).textContent).toBe('Asha had paid this bill, so ₹140.00 is owed back.');
    fireEvent.click(screen.getByRole('radio', { name: 'Adjust on next bill' }));
    fireEvent.click(screen.getByRole('button', { name: 'Keep ₹140.00 as store credit…' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, keep it' }));
    expect((await screen.findByTestId('paid-back')).textContent).toBe('₹140.00 paid back to Asha.');
    expect(vi.mocked(keepCreditNoteAsStoreCredit).mock.calls[0][0]).toBe('cn_1');
    expect(calls.payCreditNoteBack).not.toHaveBeenCalled();
  }, 20_000);

  it('pays from the chosen bank account, and warns when the cash in hand is short', async () => {
    calls.getCreditNotePayBack.mockResolvedValue({ status: 'ISSUED', owedPaise: 14000, paidBackPaise: 0 });
    calls.listBankAccounts.mockResolvedValue({ items: [
      { id: 'cash', name: 'Cash box', type: 'CASH', isActive: true, balancePaise: 9000 },
      { id: 'hdfc', name: 'Current account', type: 'BANK', isActive: true, createdAt: '2025-01-01' },
      { id: 'sbi', name: 'Savings', type: 'BANK', isActive: true, createdAt: '2026-01-01' },
      { id: 'old', name: 'Closed', type: 'BANK', isActive: false, createdAt: '2020-01-01' },
    ] });
    calls.payCreditNoteBack.mockResolvedValue({});
    render(<PayBackCard note={note} onSignedOut={() => undefined} />);
    await screen.findByText('There is less cash in hand than this. You can still record it — check the cash box first.');
    expect(screen.queryByLabelText('Pay from')).toBeNull();
    fireEvent.click(screen.getByRole('radio', { name: 'UPI' }));
    const from = screen.getByLabelText('Pay from') as HTMLSelectElement;
    expect([...from.options].map((o) => o.value)).toEqual(['hdfc', 'sbi']);
    expect(from.value).toBe('hdfc');
    expect(screen.queryByText(/less cash in hand/)).toBeNull();
    fireEvent.change(from, { target: { value: 'sbi' } });
    fireEvent.click(screen.getByRole('button', { name: 'Pay ₹140.00 back…' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, record it' }));
    await waitFor(() => expect(calls.payCreditNoteBack).toHaveBeenCalled());
    expect(calls.payCreditNoteBack.mock.calls[0][1]).toEqual({ source: 'UPI', bankAccountId: 'sbi' });
  }, 20_000);

  it('shows nothing when nothing was owed', async () => {
    calls.getCreditNotePayBack.mockResolvedValue({ status: 'ISSUED', owedPaise: 0, paidBackPaise: 0 });
    const { container } = render(<PayBackCard note={note} onSignedOut={() => undefined} />);
    await waitFor(() => expect(calls.getCreditNotePayBack).toHaveBeenCalled());
    await waitFor(() => expect(container.textContent).toBe(''));
  }, 20_000);
});

describe('a draft note', () => {
  const draft = {
    id: 'cn_9', status: 'DRAFT', creditNoteNumber: null, creditNoteDate: '2026-12-16', originalInvoiceId: 'inv_1', originalInvoiceNumber: 'INV/7',
    buyerSnapshot: { displayName: 'Asha' }, taxableAmountPaise: 13333, totalTaxPaise: 667, cessPaise: 0, roundOffPaise: -1, totalPaise: 13999, lines: [],
  };
  it('issues with one key however often the press is retried, and shows the paper\'s credit', async () => {
    calls.getCreditNote.mockResolvedValue(draft);
    calls.issueCreditNote.mockRejectedValueOnce(new ApiError(0, 'Can\'t reach the cloud')).mockResolvedValue({});
    render(<CreditNoteView id="cn_9" go={go} onSignedOut={() => undefined} />);
    expect((await screen.findByTestId('paper')).textContent).toBe('CREDIT NOTE Taxable value ₹133.33 | Total GST ₹6.67 | Round off − ₹0.01 | Credit ₹139.99');
    for (let n = 1; n <= 2; n += 1) {
      fireEvent.click(screen.getByRole('button', { name: 'Issue credit note' }));
      expect(screen.getByText(/puts the returned goods back on the shelf and credits ₹139.99 to Asha/)).toBeTruthy();
      fireEvent.click(screen.getByRole('button', { name: 'Yes, issue it' }));
      await waitFor(() => expect(calls.issueCreditNote).toHaveBeenCalledTimes(n));
      // The press is over only once the action has settled and the note's buttons are free again.
      await waitFor(() => expect(screen.queryByText('Working…')).toBeNull());
    }
    const [a, b] = calls.issueCreditNote.mock.calls.map((c) => (c[2] as { key: string }).key);
    expect(b).toBe(a);
  }, 20_000);

  it('cancels a draft without a reason', async () => {
    calls.getCreditNote.mockResolvedValue(draft);
    calls.cancelCreditNote.mockResolvedValue({});
    render(<CreditNoteView id="cn_9" go={go} onSignedOut={() => undefined} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Cancel draft' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, cancel the draft' }));
    await waitFor(() => expect(calls.cancelCreditNote).toHaveBeenCalledWith('cn_9', {}));
  }, 20_000);
});

describe('a jeweller\'s return taken back as old gold', () => {
  const GOLD_BILL = {
    id: 'inv_g', invoiceNumber: 'JW/0042', invoiceDate: '2026-12-10', status: 'ISSUED', contactId: 'ct_meera', lines: [
      { id: 'g1', productId: 'pr_ring', name: 'Ring 22K', quantity: '2', unit: 'PCS', lineTotalPaise: 1400000, tradeFields: { metal: 'GOLD', purity: '22K', netWt: '10.000' } },
      { id: 'g2', productId: 'pr_stud', name: 'Studs 916', quantity: '1', unit: 'PCS', lineTotalPaise: 380000, tradeFields: { metal: 'GOLD', purity: '916', netWt: '5.5' } },
      { id: 'g3', productId: 'pr_anklet', name: 'Anklet', quantity: '1', unit: 'PCS', lineTotalPaise: 90000, tradeFields: { metal: 'SILVER', purity: '925', netWt: '40' } },
    ],
  };
  // The jeweller's return form on the bill, the new bill kept or not by this computer.
  async function openGoldReturn(parks: boolean) {
    vi.mocked(getInvoice).mockResolvedValue(GOLD_BILL);
    vi.mocked(getContact).mockResolvedValue({ id: 'ct_meera', displayName: 'Meera' } as never);
    vi.mocked(writeParked).mockResolvedValue(parks);
    render(<ReturnForm invoiceId="inv_g" business={{ industryType: 'jewellery' }} go={go} onSignedOut={() => undefined} online />);
    await screen.findByText('Ring 22K');
  }
  it('weighs the lines, refuses mixed metals, and parks a new bill with the old gold instead of a note', async () => {
    await openGoldReturn(true);
    fireEvent.change(screen.getByLabelText(/Reason/), { target: { value: 'Exchange' } });
    expect(screen.getByRole('button', { name: 'Save draft note' })).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: /Take it back as old gold/ }));
    expect(screen.queryByRole('button', { name: 'Save draft note' })).toBeNull();
    const make = () => screen.getByRole('button', { name: 'Make the new bill' }) as HTMLButtonElement;
    expect(screen.getByTestId('old-gold-weighing').textContent).toBe('Type how many of each ornament are coming back.');
    fireEvent.change(qty('Ring 22K'), { target: { value: '2' } });
    fireEvent.change(qty('Studs 916'), { target: { value: '1' } });
    fireEvent.change(qty('Anklet'), { target: { value: '1' } });
    expect(screen.getByTestId('old-gold-weighing').textContent).toMatch(/^Gold of different purities/);
    expect(make().disabled).toBe(true);
    fireEvent.change(qty('Anklet'), { target: { value: '' } });
    expect(screen.getByTestId('old-gold-weighing').textContent)
      .toBe('Taken back as old gold: Gold 22K, 25.500 g. Its value is the rate board\'s, less the melting deduction you type on the new bill.');
    fireEvent.click(make());
    await waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'newInvoice' }));
    const form = vi.mocked(writeParked).mock.calls[0][1];
    expect(form.customer).toMatchObject({ id: 'ct_meera', displayName: 'Meera' });
    expect(form.tradeHdr).toEqual({ oldMetal: 'GOLD', oldPurity: '22K', oldWt: '25.500' });
    expect(form.notes).toBe('Exchange: Gold 22K 25.500 g taken back from bill JW/0042 as old gold.');
    expect(calls.createCreditNote).not.toHaveBeenCalled();
  }, 20_000);

  it('keeps the form and says so when the new bill cannot be kept', async () => {
    await openGoldReturn(false);
    fireEvent.click(screen.getByRole('radio', { name: /Take it back as old gold/ }));
    fireEvent.change(qty('Ring 22K'), { target: { value: '1' } });
    fireEvent.click(screen.getByRole('button', { name: 'Make the new bill' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Could not start the new bill');
    expect(go).not.toHaveBeenCalled();
  }, 20_000);
});
