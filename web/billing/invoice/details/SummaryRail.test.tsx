import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { PreviewReply } from '../../invoiceDraft';
import { blankForm, blankRow, type InvoiceForm, type InvoiceFormRow } from '../form';
import { estimateBill } from './estimate';
import { SummaryRail } from './SummaryRail';

afterEach(cleanup);

const ROOM = { timeout: 20_000 };
const CTX = { taxInvoice: true, billDay: '2026-12-01', inclusiveDefault: false, roundOn: false };
const phone = (fields: Record<string, unknown>): InvoiceFormRow => ({ ...blankRow(), quantity: '1', tradeFields: fields,
  product: { id: 'p1', name: 'Used phone', unit: 'PCS', sellingPricePaise: 1200000, defaultGstRateBps: 1800, hsnCode: '8517', isActive: true } });
const flat = { ...blankRow(), quantity: '1',
  service: { id: 's1', name: 'Flat 4B', sacCode: '995411', gstVariant: 'promoter_other', defaultGstRateBps: 500, sellingPricePaise: 300000 } };
const rum = { ...blankRow(), quantity: '2',
  product: { id: 'p2', name: 'Rum 750 ml', unit: 'BTL', sellingPricePaise: 50000, defaultGstRateBps: 0, hsnCode: '2208', isLiquor: true, isActive: true } };
const form = (rows: InvoiceFormRow[]): InvoiceForm => ({ ...blankForm('2026-12-01'), customer: { id: 'ct_1', displayName: 'Mehta' }, rows });

/** The value on the summary row with this label, or undefined when the row is not there. */
const rowValue = (label: string): string | undefined =>
  [...document.querySelectorAll('.sum-row')].find((r) => r.firstElementChild?.textContent === label)?.lastElementChild?.textContent ?? undefined;

const USED_ITEM_RULE = 'the rule that a used item (such as a phone) is sold on the margin (GST only on selling price less purchase price) only when no input tax credit was taken on it';
const USED_VEHICLE_RULE = 'the rule that a used vehicle is sold on the margin (GST only on selling price less purchase price) only when no input tax credit was taken on it';

describe('the untaxed part of a bill on the summary, worked here offline', () => {
  it.each<[string, InvoiceFormRow, string, string, string | null]>([
    ['a used item whose credit was not claimed', phone({ uMarginCostRs: '10000', uMarginItc: true }), 'used item', '₹10,000.00', null],
    ['a used item with nothing said of its credit', phone({ uMarginCostRs: '10000' }), 'used item', '₹10,000.00', USED_ITEM_RULE],
    ['a used vehicle bought from a private owner', phone({ vMarginCostRs: '9000', vMarginSource: 'PRIVATE' }), 'used vehicle', '₹9,000.00', USED_VEHICLE_RULE],
    ["a promoter's flat, one-third land", flat, 'land', '₹1,000.00', null],
  ])('%s', ROOM, (_what, row, kind, amount, rule) => {
    const f = form([row]);
    render(<SummaryRail form={f} online={false} taxInvoice preview={null} pricing={false} previewError={null} estimate={estimateBill(f, CTX)}
      role="owner" onSlabAck={() => undefined} />);
    const less = kind === 'land' ? 'Less: land value (one-third, not taxed)' : `Less: purchase price of ${kind} (not taxed)`;
    expect(rowValue(less)).toBe(`− ${amount}`);
    expect(rowValue(less.replace('Less:', 'Add:'))).toBe(amount);
    expect(screen.queryByText(/^the rule that/)?.textContent ?? null).toBe(rule);
  });

  it('a used item is taxed on its margin only: ₹2,000 at 18 %, and the subtotal carries the purchase price', ROOM, () => {
    const f = form([phone({ uMarginCostRs: '10000', uMarginItc: true })]);
    render(<SummaryRail form={f} online={false} taxInvoice preview={null} pricing={false} previewError={null} estimate={estimateBill(f, CTX)}
      role="owner" onSlabAck={() => undefined} />);
    expect(rowValue('GST (estimated)')).toBe('₹360.00');
    expect(rowValue('Subtotal')).toBe('₹12,000.00');
  });

  it('an export under LUT is estimated without GST on its goods or charges', ROOM, () => {
    const f: InvoiceForm = { ...form([phone({})]), charges: [{ key: 1, name: 'Packing', amount: '200', rateBps: 1800, sacCode: '998540' }],
      exportInfo: { exportType: 'WITHOUT_IGST_LUT', destinationCountryCode: 'AE', shippingBillNumber: '', shippingBillDate: '', portCode: '' } };
    render(<SummaryRail form={f} online={false} taxInvoice preview={null} pricing={false} previewError={null} estimate={estimateBill(f, CTX)}
      role="owner" onSlabAck={() => undefined} />);
    expect([rowValue('GST (estimated)'), screen.getByTestId('doc-total').lastElementChild?.textContent]).toEqual(['₹0.00', '₹12,200.00']);
  });

  it('a plain bill has no untaxed rows', ROOM, () => {
    const f = form([phone({})]);
    render(<SummaryRail form={f} online={false} taxInvoice preview={null} pricing={false} previewError={null} estimate={estimateBill(f, CTX)}
      role="owner" onSlabAck={() => undefined} />);
    expect(document.body.textContent).not.toMatch(/not taxed/);
  });
});

describe('with the cloud\'s preview', () => {
  const preview = (patch: Partial<PreviewReply>): PreviewReply => ({
    totals: { subtotalPaise: 100000, discountPaise: 0, roundOffPaise: 0, tcsPaise: 0, totalPaise: 100000, cgstPaise: 0, sgstPaise: 0, utgstPaise: 0,
      igstPaise: 0, cessPaise: 0, interState: false, placeOfSupplyStateCode: '24' },
    rowLines: [], chargeLines: [], stock: [], credit: null, belowMin: false, engineRateCount: 0, pureAgentPaise: 0, landDeductionPaise: 0, ...patch,
  });

  it('the land row reads the preview\'s amount, and liquor shows its value without GST', ROOM, () => {
    const f = form([flat, rum]);
    render(<SummaryRail form={f} online taxInvoice pricing={false} previewError={null} estimate={estimateBill(f, CTX)} role="owner" onSlabAck={() => undefined}
      preview={preview({ landDeductionPaise: 123400, rowLines: [
        { isCharge: false, lineTotalPaise: 0, gstRateBps: 500, unitPricePaise: 0, taxableAmountPaise: 200000 },
        { isCharge: false, lineTotalPaise: 0, gstRateBps: 0, unitPricePaise: 0, taxableAmountPaise: 99900 }] })} />);
    expect(rowValue('Less: land value (one-third, not taxed)')).toBe('− ₹1,234.00');
    expect(rowValue('Add: land value (one-third, not taxed)')).toBe('₹1,234.00');
    expect(rowValue('Liquor (no GST)')).toBe('₹999.00');
  });
});

describe('the summary rows add up to the total', () => {
  const paiseOf = (text: string): number => {
    const n = Math.round(Number(text.replace(/[^\d.]/g, '')) * 100);
    return /^[−-]/.test(text.trim()) ? -n : n;
  };
  /** Every money row above the total, signed as it shows, added up; liquor is a part of the subtotal, not a row of its own. */
  const rowsSum = (): number => [...document.querySelectorAll('.sum-row')]
    .filter((r) => r.firstElementChild?.textContent !== 'Liquor (no GST)')
    .reduce((s, r) => s + paiseOf(r.lastElementChild?.textContent ?? '0'), 0);
  const shownTotal = (): number => paiseOf(screen.getByTestId('doc-total').lastElementChild?.textContent ?? '');
  const item = (name: string, price: number, rate: number, inclusive: boolean, more: Partial<InvoiceFormRow>): InvoiceFormRow => ({
    ...blankRow(), quantity: '3', inclusive, ...more,
    product: { id: name, name, unit: 'PCS', sellingPricePaise: price, defaultGstRateBps: rate, hsnCode: '3401', isActive: true },
  });
  const freight = { key: 1, name: 'Freight', amount: '120', rateBps: 1800, sacCode: '996791' };

  it.each<[string, Partial<InvoiceForm>, string | null]>([
    ['a line discount, a bill discount in rupees and freight, within the state', { billDisc: '75' }, '24'],
    ['the same bill to another state', { billDisc: '75' }, '27'],
    ['a bill discount in percent', { billDisc: '7.5', billDiscMode: '%' }, '24'],
    ['with a used item sold on its margin', { billDisc: '40', rows: [phone({ uMarginCostRs: '10000', uMarginItc: true })] }, '24'],
  ])('%s', ROOM, (_what, more, state) => {
    const rows = [item('Soap', 4500, 500, true, { discountPct: '10' }), item('Shampoo', 18_999, 1800, false, { discount: '50' })];
    const f: InvoiceForm = { ...form(rows), charges: [freight], ...more,
      customer: { id: 'ct_1', displayName: 'Mehta', stateCode: state } };
    if (more.rows) f.rows = [...rows, ...more.rows];
    const estimate = estimateBill(f, { ...CTX, roundOn: true, shopState: '24' });
    render(<SummaryRail form={f} online={false} taxInvoice preview={null} pricing={false} previewError={null} estimate={estimate}
      role="owner" onSlabAck={() => undefined} />);
    expect(paiseOf(rowValue('Discount') ?? '0')).toBeLessThan(0);
    expect(rowsSum()).toBe(shownTotal());
    expect(shownTotal()).toBe(estimate!.bill.totalPaise);
  });

  it('a ₹180 bill at 5 % within the state keeps CGST and SGST equal, as the saved bill does', ROOM, () => {
    const f = { ...form([{ ...item('Soap', 4500, 500, true, {}), quantity: '4' }]), customer: { id: 'ct_1', displayName: 'Mehta', stateCode: '24' } };
    const within = estimateBill(f, { ...CTX, shopState: '24' })!;
    expect([within.bill.taxPaise, within.bill.subtotalPaise, within.bill.totalPaise]).toEqual([856, 17144, 18000]);
    const across = estimateBill({ ...f, customer: { id: 'ct_1', displayName: 'Mehta', stateCode: '27' } }, { ...CTX, shopState: '24' })!;
    expect([across.bill.taxPaise, across.bill.subtotalPaise]).toEqual([857, 17143]);
  });
});
