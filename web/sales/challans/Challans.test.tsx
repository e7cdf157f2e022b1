import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { envelope, failure, fakeFetch, tokenWith, type SeenRequest } from '../../cloud/fakeCloud.testkit';
import { resetSessionForTests, setSession } from '../../cloud/session';
import { createScheduler } from '../../cloud/scheduler';
import { resetTransportForTests, useScheduler } from '../../cloud/transport';
import type { Route } from '../../shell/frame/route';
import type { Challan } from './challanRules';

const net = vi.hoisted(() => ({ online: true }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => net.online }));
// The print and share card reads the cloud on its own; its behaviour is tested with it.
vi.mock('../../print/share/PrintShareCard', () => ({ PrintShareCard: (p: { documentType: string; totalPaise: number }) =>
  <div data-testid="share-card">{`${p.documentType} ${p.totalPaise}`}</div> }));

const { Challans } = await import('./Challans');

let seen: SeenRequest[];
let challan: Challan;
let invoice: Record<string, unknown>;
// Answers given once to a method and path before the usual ones.
let once: Record<string, () => Response>;
let go: ReturnType<typeof vi.fn<(r: Route) => void>>;

const sent = (over: Partial<Challan> = {}): Challan => ({
  id: 'dc1', status: 'DISPATCHED', challanNumber: 'DC/2026-27/0007', challanDate: '2026-09-01', contactId: 'ct1',
  buyerSnapshot: { displayName: 'Mehta Caterers', gstin: '24ABCDE1234F1Z5' }, reason: 'SUPPLY_ON_APPROVAL',
  dispatchedAt: '2026-09-01T05:00:00.000Z', receivedBackAt: null, invoice: null, declaration: 'Not a sale.', notes: 'Fragile',
  lines: [
    { id: 'l1', productId: 'p1', sourceName: 'Silk saree', hsnCode: '5007', quantity: '10', unit: 'pcs', returnedQuantity: '0' },
    { id: 'l2', productId: 'p2', sourceName: 'Dupatta', quantity: '3', batchNo: 'B7', returnedQuantity: '1' },
  ],
  ...over,
});

beforeEach(() => {
  localStorage.clear();
  resetTransportForTests();
  resetSessionForTests();
  net.online = true;
  let t = 0;
  useScheduler(createScheduler({ now: () => t, sleep: async (ms) => { t += ms; }, setTimer: (fn, ms) => { t += ms; queueMicrotask(fn); return 0; }, clearTimer: () => undefined }));
  setSession({ accessToken: tokenWith({ businessId: 'b1', sub: 'u1', role: 'owner', ctry: 'IN' }), refreshToken: 'r', expiresAt: Date.now() + 3_600_000, businessId: 'b1', vaulted: false });
  challan = sent();
  invoice = { id: 'inv9', status: 'DRAFT', lines: [] };
  go = vi.fn<(r: Route) => void>();
  once = {};
  ({ seen } = fakeFetch((req) => {
    const path = req.path.split('?')[0];
    const special = once[`${req.method} ${path}`];
    if (special) { delete once[`${req.method} ${path}`]; return special(); }
    if (path === '/businesses/me') return envelope([{ id: 'b1', tradeName: 'Asha Sarees', gstin: '24AAAAA0000A1Z5' }]);
    if (path === '/delivery-challans') return envelope({ items: [challan, sent({ id: 'dc2', status: 'DRAFT', challanNumber: null, dispatchedAt: null })] });
    if (path === '/delivery-challans/dc1' && req.method === 'GET') return envelope(challan);
    if (path === '/delivery-challans/dc1/convert-to-invoice') return envelope({ invoiceId: 'inv9' }, 201);
    if (path.startsWith('/delivery-challans/dc1/')) return envelope(challan);
    if (path === '/invoices/inv9') return envelope(invoice);
    if (path === '/godowns') return envelope({ items: [] });
    return failure(404, 'no route');
  }));
});
afterEach(() => { cleanup(); vi.restoreAllMocks(); });

const flush = async () => { for (let i = 0; i < 8; i++) await act(async () => { await new Promise((r) => setTimeout(r, 0)); }); };
const open = async (route: Partial<Route> = {}) => {
  render(<Challans route={{ name: 'challans', ...route }} go={go} />);
  await flush();
};
const writes = () => seen.filter((r) => r.method !== 'GET').map((r) => [r.method, r.path, r.body]);
const button = (name: string) => screen.getByRole('button', { name });

describe('the challan list', () => {
  it('shows the number or the draft mark, the reason and the line count, and opens a row', async () => {
    await open();
    const rows = screen.getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell').slice(0, 4).map((c) => c.textContent)))
      .toEqual([
        [expect.stringContaining('DC/2026-27/0007'), 'Mehta Caterers', 'Supply on approval', '2'],
        [expect.stringContaining('— draft —'), 'Mehta Caterers', 'Supply on approval', '2'],
      ]);
    fireEvent.click(rows[1]);
    expect(go).toHaveBeenCalledWith({ name: 'challans', id: 'dc2' });
  }, 20_000);

  it('a status tab asks the cloud for that status', async () => {
    await open();
    fireEvent.click(screen.getByRole('tab', { name: 'Dispatched' }));
    await flush();
    expect(seen.filter((r) => r.path.startsWith('/delivery-challans?')).map((r) => new URL(r.url, 'http://127.0.0.1').searchParams.get('status')))
      .toEqual([null, 'DISPATCHED']);
  }, 20_000);
});

describe('a challan\'s view', () => {
  it('draws the paper without prices: details, batch and what came back, notes with the declaration, and the share card', async () => {
    await open({ id: 'dc1' });
    const paper = document.querySelector('.doc-paper') as HTMLElement;
    expect(within(paper).getAllByRole('columnheader').map((h) => h.textContent)).toEqual(['#', 'Item & Description', 'HSN/SAC', 'Qty']);
    expect(paper.textContent).toContain('DELIVERY CHALLAN');
    expect(paper.textContent).toContain('Bill it by');
    expect(paper.textContent).toContain('10 pcs');
    expect(paper.textContent).toContain('Batch B7 · Came back: 1');
    expect(paper.querySelector('.doc-paper-totals')).toBeNull();
    expect(paper.textContent).toContain('Fragile\n\nNot a sale.');
    expect(screen.getByTestId('share-card').textContent).toBe('DELIVERY_CHALLAN 0');
  }, 20_000);

  it('receives back what was typed for each line still out', async () => {
    await open({ id: 'dc1' });
    fireEvent.click(button('Goods received back'));
    const saree = screen.getByLabelText('Silk saree: came back') as HTMLInputElement;
    expect([saree.value, (screen.getByLabelText('Dupatta: came back') as HTMLInputElement).value]).toEqual(['10', '2']);
    fireEvent.change(saree, { target: { value: '4' } });
    fireEvent.change(screen.getByLabelText('Dupatta: came back'), { target: { value: '' } });
    fireEvent.change(screen.getByLabelText('Note (optional)'), { target: { value: ' Four came back ' } });
    fireEvent.click(button('Yes, the goods are back'));
    await flush();
    expect(writes()).toEqual([['POST', '/delivery-challans/dc1/receive-back', { note: 'Four came back', lines: [{ id: 'l1', quantity: '4' }] }]]);
  }, 20_000);

  it('a word typed as a quantity keeps the confirmation closed to Yes', async () => {
    await open({ id: 'dc1' });
    fireEvent.click(button('Goods received back'));
    fireEvent.change(screen.getByLabelText('Silk saree: came back'), { target: { value: 'four' } });
    expect((button('Yes, the goods are back') as HTMLButtonElement).disabled).toBe(true);
  }, 20_000);

  it('converts, puts the lines on a draft the cloud left empty, and opens the invoice', async () => {
    await open({ id: 'dc1' });
    fireEvent.click(button('Convert to invoice'));
    fireEvent.click(button('Yes, make the draft invoice'));
    await flush();
    expect(writes()).toEqual([
      ['POST', '/delivery-challans/dc1/convert-to-invoice', null],
      ['PATCH', '/invoices/inv9', { lines: [{ productId: 'p1', quantity: '10' }, { productId: 'p2', quantity: '3' }] }],
    ]);
    expect(go).toHaveBeenLastCalledWith({ name: 'invoice', id: 'inv9' });
  }, 20_000);

  it('a billed challan only opens its invoice, leaving a draft with lines as it is', async () => {
    challan = sent({ invoice: { id: 'inv9' } });
    invoice = { id: 'inv9', status: 'DRAFT', lines: [{ productId: 'p1', quantity: '6' }] };
    await open({ id: 'dc1' });
    expect(screen.queryByRole('button', { name: 'Convert to invoice' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Cancel challan' })).toBeNull();
    fireEvent.click(button('Open the invoice'));
    await flush();
    expect(writes()).toEqual([]);
    expect(go).toHaveBeenLastCalledWith({ name: 'invoice', id: 'inv9' });
  }, 20_000);

  it('cancels only with a reason of three letters, sent in the body; a refusal shows its message and closes the question', async () => {
    await open({ id: 'dc1' });
    fireEvent.click(button('Cancel challan'));
    expect(screen.getByRole('alert').textContent).toContain('Cancelling a dispatched challan puts these goods back into stock.');
    const reason = screen.getByLabelText('Reason *');
    for (const short of ['ab', '   ab   ']) {
      fireEvent.change(reason, { target: { value: short } });
      expect((button('Yes, cancel it') as HTMLButtonElement).disabled).toBe(true);
    }
    fireEvent.change(reason, { target: { value: '  Customer refused  ' } });
    once['POST /delivery-challans/dc1/cancel'] = () => failure(409, 'This challan is already billed.', { code: 'CHALLAN_CONVERTED' });
    fireEvent.click(button('Yes, cancel it'));
    await flush();
    expect(writes()).toEqual([['POST', '/delivery-challans/dc1/cancel', { reason: 'Customer refused' }]]);
    expect(screen.getByText('This challan is already billed.')).toBeTruthy();
    expect(screen.queryByLabelText('Reason *')).toBeNull();
  }, 20_000);

  it('a draft offers Edit and Dispatch, and dispatch sends no body without a godown choice', async () => {
    challan = sent({ status: 'DRAFT', challanNumber: null, dispatchedAt: null });
    await open({ id: 'dc1' });
    expect(screen.getByRole('heading').textContent).toBe('Challan (draft)');
    expect(screen.queryByTestId('share-card')).toBeNull();
    fireEvent.click(button('Dispatch'));
    fireEvent.click(button('Yes, dispatch'));
    await flush();
    expect(writes()).toEqual([['POST', '/delivery-challans/dc1/dispatch', null]]);
  }, 20_000);
});

describe('the editor', () => {
  const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });

  it('refuses to open on a dispatched challan and says why', async () => {
    await open({ id: 'dc1', mode: 'edit' });
    expect(screen.getByRole('alert').textContent).toBe('This challan is dispatched — the goods left under its number. Cancel it (the stock comes back) and make a new one.');
  }, 20_000);

  it('starts from an invoice\'s customer and goods, blocks an 11-digit e-way bill number, and saves a draft', async () => {
    const from = { customer: { id: 'ct1', name: 'Mehta Caterers' }, lines: [{ productId: 'p1', sourceName: 'Silk saree', quantity: '2' }] };
    await open({ mode: 'new', from });
    const save = button('Save draft') as HTMLButtonElement;
    expect(save.disabled).toBe(false);
    type('E-way bill no.', '12345678901');
    expect(save.disabled).toBe(true);
    expect(screen.getByText('An e-way bill number has 12 digits.')).toBeTruthy();
    type('E-way bill no.', '');
    type('Vehicle number', 'gj01ab1234');
    fireEvent.click(button('Ship to a different address'));
    type('Address line 1', '12 Ring Road');
    expect(screen.getByRole('button', { name: 'Ship to — not filled yet' })).toBeTruthy();
    once['POST /delivery-challans'] = () => envelope(sent({ id: 'dc5', status: 'DRAFT' }), 201);
    fireEvent.click(save);
    await flush();
    const [method, path, body] = writes()[0] as [string, string, Record<string, unknown>];
    expect([method, path]).toEqual(['POST', '/delivery-challans']);
    expect(body).toMatchObject({ contactId: 'ct1', reason: 'SUPPLY_ON_APPROVAL', vehicleNumber: 'GJ01AB1234',
      lines: [{ productId: 'p1', quantity: '2', description: 'Silk saree' }] });
    expect(body).not.toHaveProperty('shipTo');
    expect(body).not.toHaveProperty('ewayBillNumber');
    expect(go).toHaveBeenLastCalledWith({ name: 'challans', id: 'dc5' });
  }, 20_000);
});
