import { describe, expect, it } from 'vitest';
import { docFeatureOn } from './docFeature';
import { challanFrom } from '../../billing/list/InvoiceMenu';

const FEATURES = ['challan', 'eInvoice', 'eway', 'debitNote', 'purchaseOrders', 'scanBarcode', 'contractProject', 'recipes'];
const on = (trade: string) => FEATURES.filter((f) => docFeatureOn(trade, null, f));

describe('document features of a trade', () => {
  it.each([
    // A kirana keeps neither challans nor the e-invoice desk; a transporter scans no barcodes.
    ['kirana', ['scanBarcode']],
    ['restaurant', []],
    ['pharmacy', ['eInvoice', 'eway', 'debitNote', 'purchaseOrders', 'scanBarcode']],
    ['transport', ['eInvoice', 'eway', 'debitNote']],
    ['contractor', ['challan', 'eInvoice', 'eway', 'debitNote', 'purchaseOrders', 'contractProject']],
    ['retail', ['challan', 'eInvoice', 'eway', 'debitNote', 'purchaseOrders', 'scanBarcode']],
  ])('%s', (trade, features) => {
    expect(on(trade)).toEqual(features);
  });

  it('a challan from a bill carries its customer and item lines, not its charges', () => {
    const bill = { lines: [{ productId: 'p1', sourceName: 'Cement bag', quantity: 10 }, { productId: null, description: 'Freight', isCharge: true },
      { productId: 'p2', description: 'Sand', quantity: '2.5' }] };
    expect(challanFrom(bill, { id: 'c1', name: 'Patel Builders' })).toEqual({
      customer: { id: 'c1', name: 'Patel Builders' },
      lines: [{ productId: 'p1', sourceName: 'Cement bag', quantity: '10' }, { productId: 'p2', sourceName: 'Sand', quantity: '2.5' }],
    });
  });
});
