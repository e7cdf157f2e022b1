// The purchase bill editor as a clerk uses it: a typed bill saved once, a retry after a lost reply,
// the holds on a bill that cannot be right, scrap by weight, a bill from an order, the keyboard,
// codes scanned onto lines, the buying unit, and taking the goods into stock.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { envelope, failure, fakeFetch, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { putRows } from '../../cloud/localdb';
import { setReachable } from '../../cloud/transport';
import { freshShop } from '../../cloud/sync/sync.testkit';
import { forgetLookupSnapshots } from '../../items/lookup';
import { setTrade } from '../../trades/tradeStore';
import { NewPurchaseBill, type NewPurchaseBillProps } from './NewPurchaseBill';

const ROOM = { timeout: 20_000 };
const WAIT = { timeout: 8_000 };
const business = { id: 'b1', stateCode: '24', role: 'owner' };

const SAVED = {
  id: 'pb_1', billNumber: 'ST/9', billDate: '2026-12-10', vendorName: 'Shree Traders', lines: [
    { id: 'l1', lineNumber: 1, productId: 'p_soap', description: 'Soap', quantity: '2', unit: 'BOX', unitFactor: '12', unitCostPaise: 30000, gstRateBps: 1800,
      subtotalPaise: 60000, totalPaise: 70800, batchNo: null },
  ],
  subtotalPaise: 60000, inputGstPaise: 10800, totalPaise: 70800, payablePaise: 70800, paidPaise: 0, vendorGstin: '24AAACS1234F1ZY', stage: 'READY_TO_RECEIVE',
};

type Answer = (req: SeenRequest) => Response | Promise<Response> | undefined;
let answer: Answer = () => undefined;
let seen: SeenRequest[] = [];
const posts = () => seen.filter((r) => r.method === 'POST' && r.path === '/purchases/bills');

beforeEach(async () => {
  await freshShop('b1');
  forgetLookupSnapshots();
  setTrade('kirana');
  localStorage.setItem('morvanta.tradeFieldsVersion', '1');
  answer = () => undefined;
  seen = fakeFetch((req) => answer(req) ?? (req.path.startsWith('/purchases/bills') && req.method === 'POST' ? envelope(SAVED)
    : req.path === '/bank-accounts' ? envelope({ accounts: [{ id: 'ba_1', name: 'HDFC Current', type: 'BANK', isActive: true }] })
      : failure(404, 'Not here'))).seen;
}, 20_000);
afterEach(() => { cleanup(); vi.restoreAllMocks(); vi.unstubAllGlobals(); localStorage.clear(); });

function open(props: Partial<NewPurchaseBillProps> = {}) {
  const go = vi.fn();
  render(<NewPurchaseBill go={go} business={business} {...props} />);
  return go;
}
const type = (label: string | RegExp, value: string, at = 0) => fireEvent.change(screen.getAllByLabelText(label)[at], { target: { value } });
const saveButton = () => screen.getByRole('button', { name: 'Save bill' }) as HTMLButtonElement;

async function typeBill(gst = '5') {
  fireEvent.change(await screen.findByRole('combobox', { name: 'Search suppliers' }, WAIT), { target: { value: 'Shree Traders' } });
  type('Description', 'Sugar 50 kg');
  type('Qty', '2');
  type('Unit cost (₹) *', '1500');
  type('GST rate (%)', gst);
}

describe('a typed bill', () => {
  it('shows the estimate and saves once with the body and one key', ROOM, async () => {
    open();
    await typeBill();
    expect(screen.getByTestId('line-amount').textContent).toBe('₹3,150.00');
    expect(screen.getByTestId('pb-estimate').textContent).toContain('₹3,150.00');
    fireEvent.click(saveButton());
    expect(await screen.findByText('Bill saved', {}, WAIT)).toBeTruthy();
    expect(posts()).toHaveLength(1);
    expect(posts()[0].body).toEqual({ billDate: expect.stringMatching(/^\d{4}-\d\d-\d\d$/), vendorName: 'Shree Traders',
      lines: [{ description: 'Sugar 50 kg', quantity: '2', unitCostPaise: 150000, gstRateBps: 500 }] });
    expect(posts()[0].headers['idempotency-key']).toBeTruthy();
    expect(screen.getByText('₹708.00 to Shree Traders on bill ST/9 · ₹708.00 still to pay')).toBeTruthy();
    expect(screen.getByTestId('itc-note').textContent).toBe('Input credit ₹108.00: eligible, subject to your CA');
  });

  it('a lost reply keeps the key for the retry; a refusal and a changed bill start a new one', ROOM, async () => {
    let phase: 'lost' | 'refused' | 'ok' = 'lost';
    answer = (req) => {
      if (req.path !== '/purchases/bills') return undefined;
      if (phase === 'lost') throw new TypeError('Failed to fetch');
      if (phase === 'refused') return failure(422, 'This bill number is already entered for this supplier');
      return undefined;
    };
    open();
    await typeBill();
    fireEvent.click(saveButton());
    expect(await screen.findByRole('alert', {}, WAIT)).toHaveProperty('textContent', 'Saving needs the internet: a purchase bill is recorded in the cloud, and nothing is kept on this computer.');
    const lostKey = posts()[0].headers['idempotency-key'];
    phase = 'refused';
    // The connection comes back.
    act(() => setReachable(true));
    await waitFor(() => expect(saveButton().disabled).toBe(false), WAIT);
    fireEvent.click(saveButton());
    expect(await screen.findByText('This bill number is already entered for this supplier', {}, WAIT)).toBeTruthy();
    expect(posts().at(-1)!.headers['idempotency-key']).toBe(lostKey);
    phase = 'ok';
    fireEvent.click(saveButton());
    await waitFor(() => expect(posts().at(-1)!.headers['idempotency-key']).not.toBe(lostKey), WAIT);
    const refusedAgainKey = posts().at(-1)!.headers['idempotency-key'];
    expect(await screen.findByText('Bill saved', {}, WAIT)).toBeTruthy();
    expect(new Set(posts().map((r) => r.headers['idempotency-key']))).toEqual(new Set([lostKey, refusedAgainKey]));
  });
});

describe('what holds a bill back', () => {
  it.each([
    ['letters in the GST box', () => type('GST rate (%)', 'five'), 'A GST rate is a number, like 5 or 18. Letters are not a rate: fix the box marked in red.'],
    ['paid above the estimate', () => type('Paid now (₹)', '3150.01'), 'Paid ₹3,150.01 is more than the bill total ₹3,150.00. Lower it to save.'],
    ['an amount that does not read', () => type('TCS on supplier bill (₹)', '12.345'), 'That is not an amount.'],
  ])('%s', ROOM, async (_w, act2, text) => {
    open();
    await typeBill();
    await waitFor(() => expect(saveButton().disabled).toBe(false), WAIT);
    act2();
    expect(await screen.findByText(text, {}, WAIT)).toBeTruthy();
    expect(saveButton().disabled).toBe(true);
  });

  it('a paid amount equal to the estimate saves, with its mode and account', ROOM, async () => {
    open();
    await typeBill();
    type('Paid now (₹)', '3150');
    fireEvent.change(await screen.findByLabelText('Paid by'), { target: { value: 'UPI' } });
    await screen.findByRole('option', { name: 'HDFC Current' }, WAIT);
    fireEvent.change(screen.getByLabelText('From account'), { target: { value: 'ba_1' } });
    fireEvent.click(saveButton());
    await screen.findByText('Bill saved', {}, WAIT);
    expect(posts()[0].body).toMatchObject({ paidPaise: 315000, paymentMode: 'UPI', paymentBankAccountId: 'ba_1' });
  });

  it('offline: the notice, and nothing is sent', ROOM, async () => {
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    open();
    expect(await screen.findByText('Scanning needs the internet.', {}, WAIT)).toBeTruthy();
    await typeBill();
    expect(saveButton().disabled).toBe(true);
    expect(screen.getAllByText('Saving needs the internet: a purchase bill is recorded in the cloud, and nothing is kept on this computer.').length).toBeGreaterThan(0);
    expect(screen.queryByRole('button', { name: 'Scan bill' })).toBeNull();
    expect(posts()).toHaveLength(0);
  });
});

describe('scrap by weight', () => {
  it('a seller without a GSTIN starts on reverse charge for metal scrap; a GSTIN ends it; the chip ends the suggestion', ROOM, async () => {
    open({ scrap: true });
    expect(await screen.findByRole('heading', { name: 'Buy scrap by weight' }, WAIT)).toBeTruthy();
    fireEvent.change(screen.getByLabelText(/^Bill date/), { target: { value: '2024-10-10' } });
    type('Description', 'Copper scrap');
    type('HSN/SAC', '7404');
    const chip = () => screen.getByRole('button', { name: 'Reverse charge (I pay the GST)' });
    await waitFor(() => expect(chip().getAttribute('aria-pressed')).toBe('true'), WAIT);
    expect((screen.getByLabelText('What did you buy under reverse charge?') as HTMLSelectElement).value).toBe('METAL_SCRAP');
    fireEvent.change(screen.getByLabelText('Supplier GSTIN'), { target: { value: '24aaacs1234f1zy' } });
    await waitFor(() => expect(chip().getAttribute('aria-pressed')).toBe('false'), WAIT);
    fireEvent.change(screen.getByLabelText('Supplier GSTIN'), { target: { value: '' } });
    await waitFor(() => expect(chip().getAttribute('aria-pressed')).toBe('true'), WAIT);
    fireEvent.click(chip());
    fireEvent.change(screen.getByLabelText('Supplier GSTIN'), { target: { value: '24AAACS1234F1ZY' } });
    fireEvent.change(screen.getByLabelText('Supplier GSTIN'), { target: { value: '' } });
    await act(async () => { await new Promise((r) => setTimeout(r, 0)); });
    expect(chip().getAttribute('aria-pressed')).toBe('false');
  });

  it('a day before metal scrap came in offers no category for it', ROOM, async () => {
    open();
    fireEvent.change(await screen.findByLabelText(/^Bill date/, {}, WAIT), { target: { value: '2024-10-09' } });
    fireEvent.click(screen.getByRole('button', { name: 'Reverse charge (I pay the GST)' }));
    const options = within(screen.getByLabelText('What did you buy under reverse charge?')).getAllByRole('option').map((o) => (o as HTMLOptionElement).value);
    expect(options).not.toContain('METAL_SCRAP');
    expect(options).toContain('GTA');
    expect(saveButton().disabled).toBe(true);
  });
});

describe('from a purchase order', () => {
  it('is titled by the order, filled from it, and clears the project when none is chosen', ROOM, async () => {
    open({ fromOrder: { purchaseOrderId: 'po_7', orderNumber: 'PO-7', vendorName: 'Gupta Agencies', contactId: 'ct_4',
      lines: [{ description: 'Tea 1 kg', quantity: '5', unitCostPaise: 42050, hsnCode: '0902' }] } });
    expect(await screen.findByRole('heading', { name: 'Bill for PO-7' }, WAIT)).toBeTruthy();
    expect((screen.getByLabelText('Unit cost (₹) *') as HTMLInputElement).value).toBe('420.50');
    expect(screen.getByTestId('pb-supplier-name').textContent).toBe('Gupta Agencies');
    type('GST rate (%)', '5');
    fireEvent.click(saveButton());
    await screen.findByText('Bill saved', {}, WAIT);
    expect(posts()[0].body).toMatchObject({ purchaseOrderId: 'po_7', contactId: 'ct_4', contractProjectId: null,
      lines: [{ description: 'Tea 1 kg', hsnCode: '0902', quantity: '5', unitCostPaise: 42050, gstRateBps: 500 }] });
  });
});

describe('at the counter', () => {
  it('Enter in the last line adds a line and opens its item search', ROOM, async () => {
    open();
    await typeBill();
    fireEvent.keyDown(screen.getByLabelText('GST rate (%)'), { key: 'Enter' });
    await waitFor(() => expect(screen.getAllByTestId('purchase-line')).toHaveLength(2), WAIT);
    await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe('Search items'), WAIT);
    // The empty line is no part of the bill.
    expect(saveButton().disabled).toBe(false);
  });

  it('the same code twice raises one line to 2; a box of 12 goes in as 24 pieces and sends the box', ROOM, async () => {
    await putRows('products', [{ id: 'p_soap', serverId: 'p_soap', _sync: 'synced', name: 'Soap', barcode: '8901234567890', hsnCode: '3401', unit: 'PCS',
      purchasePricePaise: 2500, defaultGstRateBps: 1800, isActive: true, unitRates: [{ unit: 'BOX', factor: '12', ratePaise: 30000 }] }] as never);
    open();
    const box = await screen.findByLabelText('Scan barcode', {}, WAIT);
    for (let i = 0; i < 2; i++) {
      fireEvent.change(box, { target: { value: '8901234567890' } });
      fireEvent.keyDown(box, { key: 'Enter' });
      await waitFor(() => expect((screen.getByLabelText('Qty') as HTMLInputElement).value).toBe(String(i + 1)), WAIT);
    }
    expect(screen.getAllByTestId('purchase-line')).toHaveLength(1);
    expect((screen.getByLabelText('Unit cost (₹) *') as HTMLInputElement).value).toBe('25.00');
    expect(screen.getByTestId('line-info').textContent).toContain('HSN 3401 · 18% · stock will increase when you receive it');
    fireEvent.change(screen.getByLabelText('Bought in'), { target: { value: 'BOX' } });
    expect(screen.getByTestId('into-stock').textContent).toBe('= 24 PCS into stock');
    fireEvent.change(await screen.findByRole('combobox', { name: 'Search suppliers' }), { target: { value: 'Shree Traders' } });
    type('Unit cost (₹) *', '300');
    fireEvent.click(saveButton());
    await screen.findByText('Bill saved', {}, WAIT);
    expect(posts()[0].body).toMatchObject({ lines: [{ productId: 'p_soap', description: 'Soap', hsnCode: '3401', quantity: '2', unit: 'BOX', unitFactor: '12',
      unitCostPaise: 30000, gstRateBps: 1800 }] });
    // Taking the goods in.
    expect(screen.getByText('Soap · 2 BOX = 24 PCS into stock')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Yes, add to stock' }));
    expect(await screen.findByText('Booked into stock.', {}, WAIT)).toBeTruthy();
    expect(seen.find((r) => r.path === '/purchases/bills/pb_1/receive')?.body).toEqual({});
  });

  it('an item without a rate asks for one and holds the save until any rate is typed', ROOM, async () => {
    await putRows('products', [{ id: 'p_new', serverId: 'p_new', _sync: 'synced', name: 'Biscuits', barcode: '8901030000011', isActive: true }] as never);
    open();
    const box = await screen.findByLabelText('Scan barcode', {}, WAIT);
    fireEvent.change(box, { target: { value: '8901030000011' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    await waitFor(() => expect((screen.getByLabelText('GST rate (%)') as HTMLInputElement).placeholder).toBe('Rate?'), WAIT);
    fireEvent.change(screen.getByRole('combobox', { name: 'Search suppliers' }), { target: { value: 'Shree Traders' } });
    type('Unit cost (₹) *', '10');
    expect(saveButton().disabled).toBe(true);
    expect(screen.getByTestId('line-amount').textContent).toBe('—');
    type('GST rate (%)', '0');
    expect(saveButton().disabled).toBe(false);
  });
});

describe('taking serial-tracked goods in', () => {
  const phone = { id: 'p_ph', serverId: 'p_ph', _sync: 'synced', name: 'Phone X1', barcode: '8901030000035', hsnCode: '8517', unit: 'PCS',
    defaultGstRateBps: 1800, tracksSerials: true, isActive: true };
  const reply = { ...SAVED, lines: [{ id: 'l1', lineNumber: 1, productId: 'p_ph', description: 'Phone X1', quantity: '2', unitCostPaise: 1000000,
    gstRateBps: 1800, subtotalPaise: 2000000, totalPaise: 2360000 }] };

  async function savePhones(serials: string) {
    await putRows('products', [phone] as never);
    answer = (req) => (req.method === 'POST' && req.path === '/purchases/bills' ? envelope(reply) : undefined);
    open();
    const code = await screen.findByLabelText('Scan barcode', {}, WAIT);
    fireEvent.change(code, { target: { value: '8901030000035' } });
    fireEvent.keyDown(code, { key: 'Enter' });
    await screen.findByTestId('line-info', {}, WAIT);
    type('Qty', '2');
    type('Unit cost (₹) *', '10000');
    fireEvent.change(screen.getByRole('combobox', { name: 'Search suppliers' }), { target: { value: 'Mobile World' } });
    if (serials) {
      const entry = await screen.findByLabelText('Serial / IMEI: 0 of 2', {}, WAIT);
      fireEvent.change(entry, { target: { value: serials } });
      fireEvent.keyDown(entry, { key: 'Enter' });
      await screen.findByText('Serial / IMEI: 2 of 2', {}, WAIT);
    }
    fireEvent.click(saveButton());
    await screen.findByText('Take these goods into stock?', {}, WAIT);
  }
  const receives = () => seen.filter((r) => r.path === '/purchases/bills/pb_1/receive');

  it('sends the serials typed on the form with their line', ROOM, async () => {
    await savePhones('IMEI001\nIMEI002');
    fireEvent.click(screen.getByRole('button', { name: 'Yes, add to stock' }));
    await screen.findByText('Booked into stock.', {}, WAIT);
    expect(receives()[0].body).toEqual({ serials: [{ lineNumber: 1, serials: ['IMEI001', 'IMEI002'], details: [] }] });
  });

  it('holds the receipt until each piece has its serial', ROOM, async () => {
    await savePhones('');
    fireEvent.click(screen.getByRole('button', { name: 'Yes, add to stock' }));
    expect(await screen.findByText('Add the serial numbers for Phone X1 — one for each piece — before taking it in.', {}, WAIT)).toBeTruthy();
    expect(receives()).toHaveLength(0);
  });
});
