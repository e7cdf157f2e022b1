import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ doc: null as Record<string, unknown> | null, calls: [] as Array<[string, unknown[]]> }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true }));
vi.mock('../../cloud/endpoints/businesses', async (orig) => ({ ...(await orig<object>()), listMyBusinesses: async () => [] }));
// The cloud's preview is not asked here: the editor's own rules are under test.
vi.mock('../../billing/editor/usePricePreview', () => ({
  usePricePreview: () => ({ preview: null, pricing: false, failed: null, refused: false }),
}));
const call = vi.hoisted(() => (name: string, reply: () => unknown) => async (...args: unknown[]) => { cloud.calls.push([name, args]); return reply(); });
vi.mock('../../cloud/endpoints/catalogueDocuments', async (orig) => ({ ...(await orig<object>()), documentCalls: {
  listActivePriceLists: call('listActivePriceLists', () => ({ items: [] })),
  getEstimate: call('getEstimate', () => cloud.doc),
  createEstimate: call('createEstimate', () => ({ id: 'es_new' })),
  updateEstimate: call('updateEstimate', () => cloud.doc),
} }));
const { Estimates } = await import('./Estimates');
const { setTrade, setTradeSections } = await import('../../trades/tradeStore');
const { TRADE_FIELDS_VERSION_KEY } = await import('../../cloud/cache/shopLookups');

const saved = (over: Record<string, unknown>) => ({
  id: 'es_1', kind: 'QUOTATION', status: 'DRAFT', estimateNumber: null, estimateDate: '2026-03-10', validUntil: null,
  contactId: 'ct_1', buyerSnapshot: { displayName: 'Mehta Opticals', gstin: null }, convertedInvoiceId: null, notes: null, terms: null,
  lines: [{ productId: 'pr_frame', name: 'Round frame', quantity: '1', unitPricePaise: 150000, priceIncludesTax: true }],
  tradeFields: null, totalPaise: 150000, ...over,
});

beforeEach(() => { cloud.calls = []; setTrade(null); setTradeSections(null); localStorage.clear(); });
afterEach(() => cleanup());

const open = (route: Record<string, unknown>, doc: Record<string, unknown> | null = null) => {
  cloud.doc = doc;
  const go = vi.fn();
  render(<Estimates route={{ name: 'estimates', ...route }} go={go} />);
  return go;
};
const termsBox = () => screen.getByLabelText('Terms & conditions') as HTMLTextAreaElement;
const validUntil = () => document.getElementById('est-valid') as HTMLInputElement;
const sent = (name: string) => cloud.calls.filter((c) => c[0] === name).map((c) => c[1]);

describe('the terms of the editor', () => {
  it('start as the trade\'s terms for the kind and follow the valid-until date until the clerk types in them', async () => {
    setTrade('garments');
    open({ mode: 'new' });
    await screen.findByRole('heading', { name: 'New Quotation' }, { timeout: 10_000 });
    // The shop's prices leave GST out by default, so the trade's words say so.
    await vi.waitFor(() => expect(termsBox().value).toBe('Valid for 15 days. Prices are exclusive of GST. GST is added as shown.'), { timeout: 10_000 });
    fireEvent.change(validUntil(), { target: { value: '2099-03-25' } });
    expect(termsBox().value).toBe('Valid till 25/03/2099. Prices are exclusive of GST. GST is added as shown.');
    fireEvent.change(termsBox(), { target: { value: 'Cash before delivery.' } });
    fireEvent.change(validUntil(), { target: { value: '2099-04-30' } });
    expect(termsBox().value).toBe('Cash before delivery.');
  }, 20_000);

  it('of a saved document stay its own, also when it had none', async () => {
    setTrade('garments');
    open({ id: 'es_1', mode: 'edit' }, saved({}));
    await screen.findByRole('heading', { name: 'Edit draft quotation' }, { timeout: 10_000 });
    fireEvent.change(validUntil(), { target: { value: '2099-03-25' } });
    expect(termsBox().value).toBe('');
  }, 20_000);
});

describe('saving an optical shop\'s quotation', () => {
  beforeEach(() => { setTrade('retail'); setTradeSections(['optical']); localStorage.setItem(TRADE_FIELDS_VERSION_KEY, '1'); });
  const save = () => fireEvent.click(screen.getByRole('button', { name: 'Save changes' }));
  // The editor is ready once the shop's trade is read and its prescription chip shows.
  const ready = () => screen.findByRole('button', { name: /^Prescription/ }, { timeout: 10_000 });

  it('checks the header fields, then the line fields, and sends nothing until both are right', async () => {
    open({ id: 'es_1', mode: 'edit' }, saved({
      tradeFields: { rxRightAxis: 200 },
      lines: [{ productId: 'pr_frame', name: 'Round frame', quantity: '1', unitPricePaise: 150000, tradeFields: { frameSize: 'x'.repeat(25) } }],
    }));
    fireEvent.click(await ready());
    save();
    expect((await screen.findByRole('alert')).textContent).toMatch(/^Right eye AXIS: must be at most 180/);
    fireEvent.change(screen.getByLabelText(/^Right eye AXIS/), { target: { value: '90' } });
    save();
    await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toMatch(/^Frame size/));
    expect(sent('updateEstimate')).toEqual([]);
    fireEvent.change(screen.getByLabelText(/^Frame size/), { target: { value: '52-18-140' } });
    // A line takes a discount in rupees only.
    expect(screen.queryByLabelText('Discount % of Round frame')).toBeNull();
    fireEvent.change(screen.getByLabelText('Discount ₹ of Round frame'), { target: { value: '100' } });
    save();
    await vi.waitFor(() => expect(sent('updateEstimate')).toHaveLength(1));
    const [id, body] = sent('updateEstimate')[0] as [string, Record<string, unknown>];
    expect(id).toBe('es_1');
    expect(body.tradeFields).toEqual({ rxRightAxis: 90 });
    expect(body.lines).toEqual([{ productId: 'pr_frame', quantity: '1', unitPricePaise: 150000, priceIncludesTax: false, discountPaise: 10000,
      tradeFields: { frameSize: '52-18-140' } }]);
  }, 20_000);

  it('sends null for header fields it emptied, and no line fields when the cloud takes none', async () => {
    localStorage.removeItem(TRADE_FIELDS_VERSION_KEY);
    open({ id: 'es_1', mode: 'edit' }, saved({
      tradeFields: { rxPd: '62' },
      lines: [{ productId: 'pr_frame', name: 'Round frame', quantity: '2', unitPricePaise: 150000, tradeFields: { frameSize: '52-18-140' } }],
    }));
    await ready();
    expect(screen.queryByLabelText(/^Frame size/)).toBeNull();
    save();
    await vi.waitFor(() => expect(sent('updateEstimate')).toHaveLength(1));
    const body = sent('updateEstimate')[0][1] as Record<string, unknown>;
    expect(body).not.toHaveProperty('tradeFields');
    expect(body.lines).toEqual([{ productId: 'pr_frame', quantity: '2', unitPricePaise: 150000, priceIncludesTax: false }]);
  }, 20_000);

  it('clears the header fields of a saved one with null once every value is emptied', async () => {
    open({ id: 'es_1', mode: 'edit' }, saved({ tradeFields: { rxPd: '62' } }));
    fireEvent.click(await ready());
    fireEvent.change(screen.getByLabelText(/^PD \(mm\)/), { target: { value: '' } });
    save();
    await vi.waitFor(() => expect(sent('updateEstimate')).toHaveLength(1));
    expect((sent('updateEstimate')[0][1] as Record<string, unknown>).tradeFields).toBeNull();
  }, 20_000);
});

describe('the lines card of the editor', () => {
  it('counts the items with the kit\'s caption, and offers "Edit item" only to users who may change items', async () => {
    open({ id: 'es_1', mode: 'edit' }, saved({}));
    await screen.findByRole('heading', { name: 'Edit draft quotation' }, { timeout: 10_000 });
    expect(screen.getByText('1 item · GST auto-calculated')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Edit item' })).toBeTruthy();
    cleanup();
    cloud.doc = saved({});
    render(<Estimates route={{ name: 'estimates', id: 'es_1', mode: 'edit' }} go={vi.fn()} business={{ id: 'b1', myBoxes: ['catalog.read'] } as never} />);
    await screen.findByRole('heading', { name: 'Edit draft quotation' }, { timeout: 10_000 });
    expect(screen.queryByRole('button', { name: 'Edit item' })).toBeNull();
  }, 20_000);
});
