import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';

const cloud = vi.hoisted(() => ({ doc: null as Record<string, unknown> | null, calls: [] as Array<[string, unknown[]]> }));
vi.mock('../../shell/state/hooks', async (orig) => ({ ...(await orig<object>()), useOnline: () => true }));
vi.mock('../../cloud/endpoints/businesses', async (orig) => ({ ...(await orig<object>()), listMyBusinesses: async () => [] }));
vi.mock('../../cloud/endpoints/catalogueDocuments', () => {
  const call = (name: string, reply: () => unknown) => async (...args: unknown[]) => { cloud.calls.push([name, args]); return reply(); };
  return { documentCalls: {
    getEstimate: call('getEstimate', () => cloud.doc),
    sendEstimate: call('sendEstimate', () => cloud.doc),
    acceptEstimate: call('acceptEstimate', () => cloud.doc),
    declineEstimate: call('declineEstimate', () => cloud.doc),
    cancelEstimate: call('cancelEstimate', () => cloud.doc),
    convertEstimateToInvoice: call('convertEstimateToInvoice', () => ({ invoiceId: 'in_9' })),
  } };
});
const { Estimates } = await import('./Estimates');

const estimate = (over: Record<string, unknown>) => ({
  id: 'es_1', kind: 'ESTIMATE', status: 'DRAFT', estimateNumber: null, estimateDate: '2026-03-10', validUntil: '2026-03-25',
  contactId: 'ct_1', buyerSnapshot: { displayName: 'Mehta Caterers', gstin: null }, convertedInvoiceId: null, notes: 'Two trips', terms: null,
  lines: [{ name: 'Assam tea', quantity: '3', unitPricePaise: 14000, gstRateBps: 500, taxableAmountPaise: 40000, lineTotalPaise: 42000 }],
  taxableAmountPaise: 40000, cgstPaise: 1000, sgstPaise: 1000, igstPaise: 0, utgstPaise: 0, totalTaxPaise: 2000, cessPaise: 0, roundOffPaise: 0,
  totalPaise: 42000, ...over,
});

beforeEach(() => { cloud.calls = []; });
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
    fireEvent.click(screen.getByRole('button', { name: 'Open the invoice' }));
    expect(go).toHaveBeenCalledWith({ name: 'invoice', id: 'in_9' });
  }, 20_000);

  it('a proforma\'s paper adds no tax-invoice line to its notes', async () => {
    view(estimate({ kind: 'PROFORMA' }));
    await screen.findByText('PROFORMA INVOICE');
    expect(screen.queryByText(/This is not a tax invoice\.$/)).toBeNull();
    screen.getByText('Two trips');
  }, 20_000);
});
