import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ doc: null as Record<string, unknown> | null, calls: [] as Array<[string, unknown[]]> }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true }));
vi.mock('../../cloud/endpoints/businesses', async (orig) => ({ ...(await orig<object>()), listMyBusinesses: async () => [] }));
const call = vi.hoisted(() => (name: string, reply: () => unknown) => async (...args: unknown[]) => { cloud.calls.push([name, args]); return reply(); });
vi.mock('../../cloud/endpoints/catalogueTrades', async (orig) => ({ ...(await orig<object>()),
  tradeCalls: { createContractProjectsFromQuotation: call('projectFromQuotation', () => ({ projectId: 'cp_4' })) } }));
vi.mock('../../cloud/endpoints/catalogueDocuments', async (orig) => {
  return { ...(await orig<object>()), documentCalls: {
    listEstimates: call('listEstimates', () => ({ items: [cloud.doc] })),
    repeatEstimate: call('repeatEstimate', () => ({ ...cloud.doc, id: 'es_2', status: 'DRAFT', estimateNumber: null })),
    listActivePriceLists: call('listActivePriceLists', () => ({ items: [] })),
    getEstimate: call('getEstimate', () => cloud.doc),
    sendEstimate: call('sendEstimate', () => cloud.doc),
    acceptEstimate: call('acceptEstimate', () => cloud.doc),
    declineEstimate: call('declineEstimate', () => cloud.doc),
    cancelEstimate: call('cancelEstimate', () => cloud.doc),
    convertEstimateToInvoice: call('convertEstimateToInvoice', () => ({ invoiceId: 'in_9' })),
  } };
});
const { Estimates, offeredTab } = await import('./Estimates');
const { setTrade, setTradeSections } = await import('../../trades/tradeStore');

const estimate = (over: Record<string, unknown>) => ({
  id: 'es_1', kind: 'ESTIMATE', status: 'DRAFT', estimateNumber: null, estimateDate: '2026-03-10', validUntil: '2026-03-25',
  contactId: 'ct_1', buyerSnapshot: { displayName: 'Mehta Caterers', gstin: null }, convertedInvoiceId: null, notes: 'Two trips', terms: null,
  lines: [{ name: 'Assam tea', quantity: '3', unitPricePaise: 14000, gstRateBps: 500, taxableAmountPaise: 40000, lineTotalPaise: 42000 }],
  taxableAmountPaise: 40000, cgstPaise: 1000, sgstPaise: 1000, igstPaise: 0, utgstPaise: 0, totalTaxPaise: 2000, cessPaise: 0, roundOffPaise: 0,
  totalPaise: 42000, ...over,
});

beforeEach(() => { cloud.calls = []; setTrade(null); setTradeSections(null); });
afterEach(() => cleanup());

const view = (doc: Record<string, unknown>, go = vi.fn()) => {
  cloud.doc = doc;
  render(<Estimates route={{ name: 'estimates', tab: 'estimate', id: 'es_1' }} go={go} />);
  return go;
};

describe('the view of an estimate', () => {
  it('asks before a move, sends it for this document only, and reloads', async () => {
    view(estimate({}));
    fireEvent.click(await screen.findByRole('button', { name: 'Send' }));
    expect(cloud.calls.map((c) => c[0])).toEqual(['getEstimate']);
    screen.getByText(/^Sending gives the estimate its number/);
    fireEvent.click(screen.getByRole('button', { name: 'Yes, send it' }));
    await vi.waitFor(() => expect(cloud.calls.map((c) => c[0])).toEqual(['getEstimate', 'sendEstimate', 'getEstimate']));
    expect(cloud.calls[1][1][0]).toBe('es_1');
  }, 20_000);

  it('converts an accepted one and opens the draft invoice', async () => {
    const go = view(estimate({ status: 'ACCEPTED', estimateNumber: 'EST/2025-26/0001' }));
    expect(screen.queryByRole('button', { name: 'Cancel estimate' })).toBeNull();
    fireEvent.click(await screen.findByRole('button', { name: 'Convert to invoice' }));
    fireEvent.click(screen.getByRole('button', { name: 'Yes, make the draft invoice' }));
    await vi.waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' }));
  }, 20_000);

  it('a converted one opens its invoice and cannot be edited; its paper says it is no tax invoice', async () => {
    const go = view(estimate({ status: 'CONVERTED', estimateNumber: 'EST/2025-26/0001', convertedInvoiceId: 'in_9' }));
    const edit = await screen.findByRole('button', { name: 'Edit' });
    expect(edit).toHaveProperty('disabled', true);
    expect(edit.getAttribute('title')).toBe('This quotation became a bill — change the bill instead.');
    expect(screen.queryByRole('button', { name: 'Convert to invoice' })).toBeNull();
    screen.getByText(/Two trips\s*This is not a tax invoice\./);
    fireEvent.click(screen.getByRole('button', { name: 'More actions' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Open the invoice' }));
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' });
  }, 20_000);

  it('a proforma\'s paper adds no tax-invoice line to its notes', async () => {
    view(estimate({ kind: 'PROFORMA' }));
    await screen.findByText('PROFORMA INVOICE');
    expect(screen.queryByText(/This is not a tax invoice\.$/)).toBeNull();
    screen.getByText('Two trips');
  }, 20_000);
});

describe('what the shop\'s trade adds to the view', () => {
  it.each([
    ['contractor', null, 'ACCEPTED', 'QUOTATION', ['Make a project']],
    ['contractor', null, 'ACCEPTED', 'PROFORMA', []],
    ['kirana', null, 'ACCEPTED', 'QUOTATION', []],
    ['retail', ['building'], 'SENT', 'QUOTATION', ['Repeat for the next order']],
    ['retail', ['building'], 'DRAFT', 'QUOTATION', []],
  ] as const)('%s %j, %s %s offers %j', async (trade, sections, status, kind, want) => {
    setTrade(trade); setTradeSections(sections ? [...sections] : null);
    view(estimate({ status, kind, estimateNumber: status === 'DRAFT' ? null : 'QT/1' }));
    await screen.findByRole('heading', { level: 1 });
    const offered = ['Make a project', 'Repeat for the next order'].filter((n) => screen.queryByRole('button', { name: n }));
    expect(offered).toEqual(want);
  }, 20_000);

  it('makes a project of an accepted quotation only after asking, and opens it', async () => {
    setTrade('contractor');
    const go = view(estimate({ status: 'ACCEPTED', kind: 'QUOTATION', estimateNumber: 'QT/1' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Make a project' }));
    screen.getByText(/^This makes a project for this client/);
    expect(cloud.calls.map((c) => c[0])).not.toContain('projectFromQuotation');
    fireEvent.click(screen.getByRole('button', { name: 'Yes, make the project' }));
    await vi.waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'projects', id: 'cp_4' }));
    expect(cloud.calls.find((c) => c[0] === 'projectFromQuotation')![1]).toEqual(['es_1', {}]);
  }, 20_000);

  it('repeats a sent one as a new draft and opens that draft, leaving the old one alone', async () => {
    setTrade('retail'); setTradeSections(['building']);
    const go = view(estimate({ status: 'SENT', kind: 'QUOTATION', estimateNumber: 'QT/1', tradeFields: { projectName: 'Shah villa' } }));
    fireEvent.click(await screen.findByRole('button', { name: 'Repeat for the next order' }));
    screen.getByText('Shah villa');  // a printed trade field of the kind is on the paper
    fireEvent.click(screen.getByRole('button', { name: 'Yes, repeat it' }));
    await vi.waitFor(() => expect(go).toHaveBeenCalledWith({ name: 'estimates', id: 'es_2' }));
    expect(cloud.calls.filter((c) => c[0] !== 'getEstimate').map((c) => c[0])).toEqual(['repeatEstimate']);
  }, 20_000);

  it('links an estimate made for a job to its job order', async () => {
    const go = view(estimate({ jobOrderId: 'jo_3', jobOrderNumber: null }));
    await screen.findByText('For job');
    fireEvent.click(screen.getByRole('button', { name: 'this job' }));
    expect(go).toHaveBeenCalledWith({ name: 'jobOrders', id: 'jo_3' });
  }, 20_000);
});

describe('the print-and-share card and the row bar', () => {
  it.each([
    ['DRAFT', null, false], ['SENT', 'EST/1', true], ['ACCEPTED', 'EST/1', true], ['CANCELLED', 'EST/1', false],
  ] as const)('a %s estimate numbered %s shows the card: %s', async (status, number, shown) => {
    view(estimate({ status, estimateNumber: number }));
    await screen.findByText('ESTIMATE');
    expect(screen.queryAllByRole('button', { name: 'Print' }).length > 0).toBe(shown);
  }, 20_000);

  it('cancels a sent one from the list row after the browser asks, then reads the list again', async () => {
    cloud.doc = estimate({ status: 'SENT', estimateNumber: 'EST/1' });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    const go = vi.fn();
    render(<Estimates route={{ name: 'estimates', tab: 'estimate' }} go={go} />);
    await screen.findByText('EST/1');
    for (let i = 0; i < 2; i++) {
      const more = screen.getByRole('button', { name: 'More actions' }) as HTMLButtonElement;
      await vi.waitFor(() => expect(more.disabled).toBe(false));
      fireEvent.click(more);
      fireEvent.click(await screen.findByRole('menuitem', { name: 'Cancel quotation' }));
    }
    await vi.waitFor(() => expect(cloud.calls.map((c) => c[0])).toEqual(['listEstimates', 'cancelEstimate', 'listEstimates']));
    expect(confirm).toHaveBeenCalledWith('Cancel this quotation? It stays on record as cancelled and cannot be reopened.');
    expect(go).not.toHaveBeenCalled();
    confirm.mockRestore();
  }, 20_000);
});

describe('the kind a route opens', () => {
  it.each([
    ['proforma', [''], 'quotation'],
    ['proforma', [], 'proforma'],
    [undefined, ['estimate', 'proforma'], 'estimate'],
    ['estimate', ['', 'estimate'], 'estimate'],
    [undefined, ['', 'proforma'], 'quotation'],
  ] as const)('tab %s with menu tabs %j opens %s', (asked, offered, want) => {
    expect(offeredTab(asked, offered)).toBe(want);
  });
});
