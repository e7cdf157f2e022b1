import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { envelope, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { SaleSaved } from './SaleSaved';
import type { SaleResult } from './sale';

afterEach(() => { cleanup(); vi.unstubAllGlobals(); });

const shop = { tradeName: 'Anand Kirana', gstin: '24AAAAA0000A1Z5', stateCode: '24', registrationType: 'regular', gstRegisteredOn: '2020-07-01' };
const localBill = {
  id: 'loc1', invoiceDate: '2026-12-15', createdAt: '2026-12-15T04:05:00Z', placeOfSupplyStateCode: '24', offline: { number: 'POS/26-27/0007' },
  lines: [{ name: 'Rice', quantity: '2', unitPricePaise: 5000, hsnCode: '1006', productId: 'p1', gstRateBps: 500, taxPaise: 500 }],
  subtotalPaise: 10000, taxPaise: 500, roundOffPaise: 0, totalPaise: 10500, _sync: 'pending', invoiceNumber: 'POS/26-27/0007',
};
const result = (over: Partial<SaleResult>): SaleResult => ({ bill: null, server: { id: 'i1', number: 'INV-1' }, changePaise: 0, mode: 'CASH', totalPaise: 10500, ...over } as SaleResult);

describe('"Sale saved"', () => {
  it.each([
    ['cash with change', result({ changePaise: 380 }), 'Change to give: ₹3.80'],
    ['cash given exactly', result({ changePaise: 0 }), null],
    ['a split (its first mode is cash)', result({ changePaise: 0, mode: 'CASH' }), null],
    ['UPI', result({ mode: 'UPI' }), null],
  ])('%s: change shown only when there is change', (_, r, text) => {
    render(<SaleSaved result={r} rule="ask" business={shop} onNewSale={() => {}} />);
    const dialog = screen.getByRole('dialog', { name: 'Sale saved' });
    if (text) expect(within(dialog).getByText(text)).toBeTruthy();
    else expect(within(dialog).queryByText(/Change to give/)).toBeNull();
  });

  it('a local bill\'s receipt opens as a dialog of its own and closes back to "Sale saved"', async () => {
    render(<div className="pos"><SaleSaved result={result({ bill: localBill as never, server: null })} rule="ask" business={shop} onNewSale={() => {}} /></div>);
    fireEvent.click(screen.getByRole('button', { name: 'Print / share' }));
    const receipt = await screen.findByRole('dialog', { name: 'Receipt' });
    expect(receipt.querySelector('.offline-receipt')).toBeTruthy();
    // Drawn over the page, not inside the counter.
    expect(document.querySelector('.pos')!.querySelector('.offline-receipt')).toBeNull();
    expect(screen.queryByRole('dialog', { name: 'Sale saved' })).toBeNull();
    fireEvent.click(within(receipt).getAllByRole('button', { name: 'Close' }).at(-1)!);
    expect(await screen.findByRole('dialog', { name: 'Sale saved' })).toBeTruthy();
  });

  it('an issued bill offers its print and share card with the customer\'s phone; a bill without a cloud number does not', async () => {
    fakeFetch(() => envelope([]));
    render(<SaleSaved result={result({})} rule="ask" business={shop} customer={{ displayName: 'Ram', phone: '9876543210' }} onNewSale={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Share' }));
    const card = await screen.findByTestId('print-share-card');
    expect(within(card).getByRole('button', { name: 'WhatsApp' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Share' })).toBeNull();
    cleanup();
    render(<SaleSaved result={result({ bill: localBill as never, server: null })} rule="ask" business={shop} onNewSale={() => {}} />);
    expect(screen.queryByRole('button', { name: 'Share' })).toBeNull();
  }, 20_000);
});
