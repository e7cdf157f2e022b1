import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { tradeProfile } from '../../trades/tradeProfile';
import { kindList, tabsForDocs } from './tabs';

const replies = vi.hoisted(() => ({ byPath: {} as Record<string, unknown>, asked: [] as string[] }));
vi.mock('../../cloud/api', async (orig) => ({
  ...(await orig<object>()),
  apiRequest: async (path: string) => { replies.asked.push(path); return replies.byPath[path.split('?')[0]] ?? { items: [] }; },
}));
vi.mock('../../print/share/PrintShareCard', () => ({ PrintShareCard: (p: { documentType: string; documentNumber: string }) => <div>print card {p.documentType} {p.documentNumber}</div> }));
vi.mock('../../print/share/ReceiptCard', () => ({ ReceiptCard: (p: { paymentId: string }) => <div>receipt card {p.paymentId}</div> }));
const { Vouchers } = await import('./Vouchers');

afterEach(() => { cleanup(); replies.byPath = {}; replies.asked = []; });

describe('the tabs and the intro follow the trade', () => {
  it.each([
    ['invoices and receipts only', ['invoice', 'receipt'], ['payment'], 'Payments'],
    ['quotations, challans and credit notes', ['invoice', 'quotation', 'challan', 'creditNote', 'receipt'],
      ['quotation', 'challan', 'creditNote', 'payment'], 'Quotations, challans, notes and payments'],
    ['every kind', ['quotation', 'proforma', 'salesOrder', 'challan', 'creditNote', 'salesDebitNote', 'supplierDebitNote', 'purchaseOrder'],
      ['quotation', 'salesOrder', 'challan', 'creditNote', 'salesDebitNote', 'supplierDebitNote', 'payment', 'purchaseOrder', 'proforma'],
      'Quotations, orders, challans, purchase orders, notes and payments'],
  ])('%s', (_what, docs, tabs, intro) => {
    expect(tabsForDocs(docs).map((t) => t.key)).toEqual(tabs);
    expect(kindList(docs)).toBe(intro);
  });
});

const business = { id: 'b', industryType: 'manufacturing' };

describe('the all-documents list', () => {
  it('lists a reply that names its rows debitNotes, and its printable rows open the print card', async () => {
    expect(tradeProfile('manufacturing').docs).toContain('salesDebitNote');
    replies.byPath['/sales-debit-notes'] = {
      debitNotes: [
        { id: 'sd_1', debitNoteNumber: 'SDN-1', debitNoteDate: '2026-03-02', customerName: 'Mehta Caterers', totalPaise: 11800, status: 'ISSUED' },
        { id: 'sd_2', debitNoteNumber: null, createdAt: '2026-03-03', status: 'DRAFT' },
      ],
      meta: { total: 7 },
    };
    render(<Vouchers go={vi.fn()} business={business} />);
    fireEvent.click(await screen.findByRole('tab', { name: 'Debit Note (customer)' }));
    const number = await screen.findByRole('button', { name: 'SDN-1' });
    expect(number.getAttribute('title')).toBe('Preview, print, email or share');
    screen.getByText('— unnumbered —');
    screen.getByText('Showing 2 of 7');
    fireEvent.click(number);
    screen.getByText('print card SALES_DEBIT_NOTE SDN-1');
    fireEvent.click(number);
    expect(screen.queryByText(/print card/)).toBeNull();
  }, 20_000);

  it('opens a row on its own desk, and a tab that navigates leaves the selection as it was', async () => {
    replies.byPath['/estimates'] = { items: [{ id: 'es_1', kind: 'ESTIMATE', estimateNumber: 'EST-1', estimateDate: '2026-03-01', status: 'SENT', totalPaise: 5000 }], pagination: { total: 1 } };
    const go = vi.fn();
    render(<Vouchers go={go} business={business} />);
    fireEvent.click(await screen.findByText('EST-1'));
    expect(go).toHaveBeenLastCalledWith({ name: 'estimates', tab: 'estimate', id: 'es_1' });
    fireEvent.click(screen.getByRole('tab', { name: 'Purchase Order ↗' }));
    expect(go).toHaveBeenLastCalledWith({ name: 'purchaseOrders' });
    expect(screen.getByRole('tab', { name: 'Quotation' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: '+ New Voucher' }));
    expect(go).toHaveBeenLastCalledWith({ name: 'newTransaction' });
  }, 20_000);

  it('shows the empty card with the trade\'s words, and a payment\'s receipt button', async () => {
    render(<Vouchers go={vi.fn()} business={{ id: 'b', industryType: 'restaurant' }} />);
    await screen.findByText('No vouchers raised');
    screen.getByText(/^Notes and payments all live together here\.$/);  // no quotations: no line about them
    replies.byPath['/payments'] = { items: [{ id: 'pm_1', amountPaise: 4000, receivedAt: '2026-03-01', payerName: 'Asha', status: 'MATCHED' }], pagination: { total: 1 } };
    cleanup();
    render(<Vouchers go={vi.fn()} business={{ id: 'b', industryType: 'restaurant' }} />);
    fireEvent.click(await screen.findByRole('tab', { name: 'Payment' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Receipt' }));
    screen.getByText('receipt card pm_1');
  }, 20_000);
});
