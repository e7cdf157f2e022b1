// A purchase line's trade extras as each trade sees them: the pharmacy's scheme and landed cost,
// the free box following its preference, the automobile's margin, brand discount and tyre code,
// and the jeweller's weight pricing the unit.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch } from '../../cloud/fakeCloud.testkit';
import { putRows } from '../../cloud/localdb';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { forgetLookupSnapshots } from '../../items/lookup';
import { setTrade, setTradeSections } from '../../trades/tradeStore';
import { writeTradePrefs } from '../../trades/tradePrefs';
import { tyreAgeText } from './LineExtras';
import { NewPurchaseBill } from './NewPurchaseBill';

const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };

beforeEach(async () => {
  await freshShop('b1');
  forgetLookupSnapshots();
  localStorage.setItem('morvanta.tradeFieldsVersion', '1');
  fakeFetch((req) => (req.path === '/brand-schemes/discounts' ? envelope({ items: [{ brandKey: 'mrf', discountBps: 750 }] })
    : req.path.startsWith('/pharmacy/distributor-terms') ? envelope({ terms: { fromDate: '2026-10-02', schemeText: '12+2', discountBps: 500, ptrPaise: 7200, ptsPaise: 6500, mrpPaise: 9900 } })
      : failure(404, 'Not here')));
}, 20_000);
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

const box = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.change(box(label), { target: { value } });

async function withItem(trade: string, item: Record<string, unknown>, sections: string[] | null = null) {
  setTrade(trade);
  setTradeSections(sections);
  await putRows('products', [{ id: 'p_1', serverId: 'p_1', _sync: 'synced', barcode: '8901030000028', isActive: true, unit: 'PCS', defaultGstRateBps: 1200, ...item }] as never);
  render(<NewPurchaseBill go={vi.fn()} business={{ id: 'b1', stateCode: '24' }} />);
  const code = await screen.findByLabelText('Scan barcode', {}, WAIT);
  fireEvent.change(code, { target: { value: '8901030000028' } });
  fireEvent.keyDown(code, { key: 'Enter' });
  await screen.findByTestId('line-info', {}, WAIT);
}

describe('the pharmacy', () => {
  it('opens the row by itself; a scheme fills the free goods, and the landed cost counts them', ROOM, async () => {
    await withItem('pharmacy', { name: 'Syrup 100 ml' });
    expect(await screen.findByTestId('line-extras', {}, WAIT)).toBeTruthy();
    type('Qty', '25');
    type('Unit cost (₹) *', '10');
    type('Scheme', '10+1');
    expect(box('Free qty').value).toBe('2');
    expect(screen.getByTestId('free-intake').textContent).toBe('Stock takes in 27 PCS with the free goods — no value on them.');
    expect(screen.getByTestId('landed-cost').textContent).toBe('Landed cost ₹9.26 a unit');
    type('Cash discount for paying in time (%)', '2');
    expect(screen.getByTestId('landed-cost').textContent).toBe('Landed cost ₹9.26 a unit · ₹9.07 after the cash discount');
    type('Qty', '9');
    type('Free qty', '');
    type('Scheme', '10+1 ');
    expect(box('Free qty').value).toBe('');
  });

  it("offers the distributor's last terms once a supplier is picked, and copies them", ROOM, async () => {
    await putRows('contacts', [{ id: 'ct_1', serverId: 'ct_1', _sync: 'synced', displayName: 'Medi Distributors', type: 'VENDOR', isActive: true }] as never);
    await withItem('pharmacy', { name: 'Syrup 100 ml' });
    fireEvent.change(screen.getByRole('combobox', { name: 'Search suppliers' }), { target: { value: 'Medi' } });
    fireEvent.click(await screen.findByRole('option', { name: /Medi Distributors/ }, WAIT));
    type('Qty', '24');
    fireEvent.click(await screen.findByRole('button', { name: 'Last terms from this distributor' }, WAIT));
    expect((await screen.findByTestId('distributor-terms', {}, WAIT)).textContent)
      .toContain('Last time (2026-10-02): Scheme 12+2 · Discount 5% · PTR ₹72.00 · PTS ₹65.00');
    fireEvent.click(screen.getByRole('button', { name: 'Use these' }));
    expect([box('Scheme').value, box('Disc %').value, box('PTR ₹').value, box('PTS ₹').value, box('MRP ₹').value, box('Free qty').value])
      .toEqual(['12+2', '5', '72.00', '65.00', '99.00', '4']);
  });

  it('hides the free box when the preference is off', ROOM, async () => {
    writeTradePrefs({ 'bill.freeQty': false }, 'b1');
    await withItem('pharmacy', { name: 'Syrup 100 ml' });
    await screen.findByTestId('line-extras', {}, WAIT);
    expect(screen.queryByLabelText('Free qty')).toBeNull();
  });
});

describe('the automobile trade', () => {
  it("fills the brand's discount on pick and shows the margin between MRP and PTR", ROOM, async () => {
    await withItem('automobile', { name: 'Tyre 145/80 R12', brand: ' MRF ' });
    await waitFor(() => expect(box('Disc %').value).toBe('7.5'), WAIT);
    type('MRP ₹', '100.00');
    type('PTR ₹', '80.00');
    expect(screen.getByTestId('ptr-margin').textContent).toBe('Margin ₹20.00 (20.00% of MRP)');
    type('PTR ₹', '120.00');
    expect(screen.getByText('PTR is more than the MRP. Check both.')).toBeTruthy();
  });

  it('reads a tyre DOT code into the batch and the day it was made, marking an old tyre; week 54 changes nothing', ROOM, async () => {
    await withItem('automobile', { name: 'Tyre 145/80 R12', tracksBatches: true });
    type('DOT code of the tyre, week and year', '5424');
    expect(box('Batch no. *').value).toBe('');
    type('DOT code of the tyre, week and year', 'DOT 01/20');
    expect(box('Batch no. *').value).toBe('DOT0120');
    expect(box('Made on').value).toBe('2020-01-01');
    expect(screen.getByTestId('tyre-age').className).toBe('g-danger');
    // A code typed over a batch already given leaves the batch alone.
    type('DOT code of the tyre, week and year', '2824');
    expect([box('Batch no. *').value, box('Made on').value]).toEqual(['DOT0120', '2024-07-08']);
  });
});

describe('the jeweller', () => {
  it('prices the unit from the net weight, the rate a gram and the making', ROOM, async () => {
    await withItem('jewellery', { name: 'Gold chain 22K', defaultGstRateBps: 300 });
    fireEvent.click(await screen.findByRole('button', { name: 'More' }, WAIT));
    fireEvent.change(await screen.findByLabelText(/^Net weight of one piece/, {}, WAIT), { target: { value: '10.250' } });
    fireEvent.change(screen.getByLabelText(/^Supplier rate a gram/), { target: { value: '6123.45' } });
    fireEvent.change(screen.getByLabelText(/^Making for one piece/), { target: { value: '500' } });
    await waitFor(() => expect(box('Unit cost (₹) *').value).toBe('63265.36'), WAIT);
  });
});

describe('a tyre’s age', () => {
  it.each([[8, '8 months old', false], [14, '1 years 2 months old', false], [36, '3 years 0 months old', false], [37, '3 years 1 months old - an old tyre', true]])(
    '%s months', (months, text, old) => {
      expect(tyreAgeText(months)).toEqual({ text, old });
    });
});
