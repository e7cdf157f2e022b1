import { describe, expect, it } from 'vitest';
import type { PaymentVoucher, SelfInvoice, SelfInvoiceLine } from '../../cloud/endpoints/gstPortal';
import { ddmmyyyy, documentHtml, paymentVoucherText, selfInvoiceText } from './documents';

const line = (over: Partial<SelfInvoiceLine> = {}): SelfInvoiceLine => ({
  lineNumber: 1, description: 'Freight Surat to Anand', hsnCode: '9965', quantity: '1', taxablePaise: 500_000, gstRateBps: 500,
  cgstPaise: 12_500, sgstPaise: 12_500, utgstPaise: 0, igstPaise: 0, ...over,
});

const invoice = (over: Partial<SelfInvoice> = {}): SelfInvoice => ({
  documentTitle: 'Self-invoice (reverse charge)', selfInvoiceNumber: 'SI/2026-27/0001', selfInvoiceDate: '2026-08-05T10:00:00.000Z',
  recipient: { tradeName: 'Ganesh Kirana', legalName: 'Ganesh Kirana LLP', gstin: '24AAKFG5310M1ZE' },
  supplier: { name: 'Ramesh Roadways', billNumber: 'RR-7', billDate: '2026-08-01' },
  lines: [line()], totals: { taxablePaise: 500_000, taxPaise: 25_000, totalPaise: 525_000 },
  declaration: 'Tax on this supply is payable by the recipient under reverse charge.', ...over,
});

const voucher = (over: Partial<PaymentVoucher> = {}): PaymentVoucher => ({
  documentTitle: 'Payment voucher (reverse charge)', paymentVoucherNumber: 'PV/2026-27/0003', paymentVoucherDate: '2026-08-06',
  recipient: { tradeName: 'Ganesh Kirana', gstin: '24AAKFG5310M1ZE' },
  supplier: { name: 'Shah Transport', gstin: '24AACFS7712J1Z6', billNumber: 'ST-9', billDate: '2026-08-02' },
  totals: { paidPaise: 500_000, taxableValuePaise: 500_000, taxPayablePaise: 25_000 },
  declaration: 'Paid to the supplier.', ...over,
});

describe('the self-invoice text', () => {
  it('reads the whole document line by line', () => {
    expect(selfInvoiceText(invoice()).split('\n')).toEqual([
      'Self-invoice (reverse charge)',
      'Self-invoice: SI/2026-27/0001 · 05-08-2026',
      'Your shop: Ganesh Kirana · GSTIN 24AAKFG5310M1ZE',
      'Supplier: Ramesh Roadways',
      'Supplier bill: RR-7 · 01-08-2026',
      '',
      '1. Freight Surat to Anand · HSN 9965   Qty 1 · Taxable value ₹5,000.00 · GST 5% · CGST ₹125.00 · SGST ₹125.00',
      '',
      'Taxable value: ₹5,000.00',
      'GST payable on reverse charge: ₹250.00',
      'Total: ₹5,250.00',
      '',
      'Tax on this supply is payable by the recipient under reverse charge.',
    ]);
  });

  it.each([
    ['UTGST and IGST of 0 leave only CGST and SGST', line(), 'CGST ₹125.00 · SGST ₹125.00'],
    ['UTGST in a union territory', line({ sgstPaise: 0, utgstPaise: 12_500 }), 'CGST ₹125.00 · SGST ₹0.00 · UTGST ₹125.00'],
    ['IGST from another state', line({ cgstPaise: 0, sgstPaise: 0, igstPaise: 25_000 }), 'CGST ₹0.00 · SGST ₹0.00 · IGST ₹250.00'],
  ])('%s', (_name, l, parts) => {
    const row = selfInvoiceText(invoice({ lines: [l] })).split('\n').find((t) => t.startsWith('1. '));
    expect(row?.endsWith(` · GST 5% · ${parts}`)).toBe(true);
  });

  it('leaves out what it does not have: the shop line, the HSN, the date; a rate of 12.5 % stays 12.5', () => {
    const text = selfInvoiceText(invoice({
      selfInvoiceDate: null, recipient: { tradeName: null, legalName: '', gstin: '24AAKFG5310M1ZE' }, supplier: { name: null, billNumber: null, billDate: '2026-08-01' },
      lines: [line({ hsnCode: null, gstRateBps: 1250 })],
    }));
    const rows = text.split('\n');
    expect(rows[1]).toBe('Self-invoice: SI/2026-27/0001');
    expect(text).not.toContain('Your shop');
    expect(rows[2]).toBe('Supplier: —');
    expect(rows[3]).toBe('Supplier bill: — · 01-08-2026');
    expect(rows[5]).toContain('1. Freight Surat to Anand   Qty 1');
    expect(rows[5]).toContain('GST 12.5%');
  });
});

describe('the payment voucher text', () => {
  it('reads the whole voucher, with both GSTINs', () => {
    expect(paymentVoucherText(voucher()).split('\n')).toEqual([
      'Payment voucher (reverse charge)',
      'Payment voucher: PV/2026-27/0003 · 06-08-2026',
      'Your shop: Ganesh Kirana · GSTIN 24AAKFG5310M1ZE',
      'Supplier: Shah Transport · GSTIN 24AACFS7712J1Z6',
      'Supplier bill: ST-9 · 02-08-2026',
      '',
      'Paid to the supplier: ₹5,000.00',
      'Taxable value: ₹5,000.00',
      'GST payable on reverse charge: ₹250.00',
      '',
      'Paid to the supplier.',
    ]);
  });

  it('of a shop without a name starts with the title and the voucher line, and never has two empty lines in a row', () => {
    const rows = paymentVoucherText(voucher({ recipient: { tradeName: null, legalName: null, gstin: null }, supplier: { name: null } })).split('\n');
    expect(rows.slice(0, 2)).toEqual(['Payment voucher (reverse charge)', 'Payment voucher: PV/2026-27/0003 · 06-08-2026']);
    expect(rows[3]).toBe('Supplier: —');
    rows.forEach((r, i) => { if (r === '') expect(rows[i - 1]).not.toBe(''); });
  });

  it('of a voucher without a title drops the empty line at the start', () => {
    expect(paymentVoucherText(voucher({ documentTitle: '' })).startsWith('Payment voucher: PV/')).toBe(true);
  });
});

describe('the printed page and dates', () => {
  it('escapes & and < so a supplier name cannot become markup, and keeps line breaks', () => {
    const html = documentHtml('A & B <script>x</script>\nnext');
    expect(html).toContain('A &amp; B &lt;script>x&lt;/script>\nnext');
    expect(html).not.toContain('<script>');
    expect(html).toContain('font: 14px/1.6 Arial');
    expect(html).toContain('padding: 40px; max-width: 680px; white-space: pre-wrap');
  });

  it.each([['2026-08-05', '05-08-2026'], ['2026-08-05T23:59:00+05:30', '05-08-2026'], ['', ''], [null, ''], ['05-08-2026', '']])('%s → %s', (iso, out) => {
    expect(ddmmyyyy(iso)).toBe(out);
  });
});
