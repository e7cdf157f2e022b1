import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ScanDraftCard, scanCheckText } from './ScanDraftCard';
import type { ScanDraft } from '../scan/draft';

const scan = { id: 'scan_1', sourceName: 'bill.jpg', provider: 'Reader' };
const draft: ScanDraft = {
  version: 2, documentKind: 'PURCHASE_BILL', relevance: 'UNCLEAR', supplier: { name: 'Om Stores', gstin: '24AACFS7712J1Z6' },
  lines: [{ description: 'Soap', unit: 'Box', quantity: 2, unitCostPaise: 50000, gstRateBps: 1800, hsnCode: '3401' }],
  questions: [{ code: 'PACK_SIZE', lineIndex: 0 }], totals: { taxablePaise: 100000, totalPaise: 118000 },
};
afterEach(cleanup);

describe('the draft card', () => {
  it('a company expense skips the pack question and opens the expense form', () => {
    const go = vi.fn();
    render(<ScanDraftCard scan={scan} draft={draft} go={go} onClose={() => {}} onErase={() => {}} />);
    expect(screen.getByText('Question 1 of 2')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Company expense' }));
    expect(screen.queryByText('Pieces in one pack')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open the expense form' }));
    expect(go).toHaveBeenCalledWith({ name: 'expenses', scan: { party: 'Om Stores', date: '', amountPaise: 100000, gstRateBps: 1800, amountIsPrintedTotal: false } });
  });

  it('goods ask the pack size, refuse a wrong number, and hand the answered draft to the purchase form', () => {
    const go = vi.fn();
    render(<ScanDraftCard scan={scan} draft={draft} go={go} onClose={() => {}} onErase={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Goods for the shop' }));
    expect(screen.getByText('How many pieces are in one box of Soap?')).toBeTruthy();
    const field = screen.getByLabelText(/Pieces in one pack/);
    fireEvent.change(field, { target: { value: '0' } });
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(screen.getByRole('alert').textContent).toBe('Type a number like 12 or 24.');
    fireEvent.change(field, { target: { value: '24' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(screen.getByText(/1 BOX = 24 PCS/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Check it and save' }));
    const route = go.mock.calls[0][0];
    expect(route).toMatchObject({ name: 'newPurchaseBill', scanV2: true, draft: { relevance: 'BUSINESS', lines: [{ packQty: '24', packUnit: 'PCS' }] } });
  });

  it('answering something else closes with nothing added', () => {
    render(<ScanDraftCard scan={scan} draft={draft} go={() => {}} onClose={() => {}} onErase={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Something else — don’t add it' }));
    expect(screen.getByText('Okay — nothing was added.')).toBeTruthy();
  });

  it.each([
    [{ code: 'HSN_MISSING', message: 'Rows 2, 3: x', rows: [2, 3] }, 'Row 2, 3: no HSN code could be read. A GST bill needs one — add it before saving.'],
    [{ code: 'GST_RATE_CHANGED', message: 'x', rows: [] }, 'On some rows the GST rate printed on the bill is not the rate the law gives, so the law’s rate is shown. Please check them.'],
    [{ code: 'NEW_CODE', message: 'The cloud says so.', rows: [] }, 'The cloud says so.'],
  ])('check %j reads %j', (c, text) => expect(scanCheckText(c)).toBe(text));
});
