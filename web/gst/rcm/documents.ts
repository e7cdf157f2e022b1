// The self-invoice and the payment voucher of a reverse-charge purchase as plain text, and the
// small page that prints that text.
import type { PaymentVoucher, SelfInvoice } from '../../cloud/endpoints/gstPortal';
import { translate } from '../../i18n/translate';
import { formatMoney } from '../../shell/format';

/** "2026-08-05T…" → "05-08-2026"; "" when the value holds no date. */
export function ddmmyyyy(iso: string | null | undefined): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec((iso ?? '').slice(0, 10));
  return m ? `${m[3]}-${m[2]}-${m[1]}` : '';
}

const numberAndDate = (label: string, number: string, date: string | null | undefined) => {
  const d = ddmmyyyy(date);
  return `${translate(label)}: ${number}${d ? ` · ${d}` : ''}`;
};

const shopName = (r: { tradeName?: string | null; legalName?: string | null }) => (r.tradeName || r.legalName || '').trim();

/** Rate in basis points as a percent: 500 → "5", 1250 → "12.5". */
const ratePercent = (bps: number) => String(bps / 100);

export function selfInvoiceText(doc: SelfInvoice): string {
  const lines: string[] = [translate(doc.documentTitle), numberAndDate('Self-invoice', doc.selfInvoiceNumber, doc.selfInvoiceDate)];
  const shop = shopName(doc.recipient ?? {});
  if (shop) lines.push(`${translate('Your shop')}: ${shop}${doc.recipient.gstin ? ` · ${translate('GSTIN')} ${doc.recipient.gstin}` : ''}`);
  lines.push(`${translate('Supplier')}: ${doc.supplier?.name || '—'}`);
  lines.push(`${translate('Supplier bill')}: ${doc.supplier?.billNumber || '—'} · ${ddmmyyyy(doc.supplier?.billDate)}`);
  lines.push('');
  for (const l of doc.lines ?? []) {
    const parts = [`CGST ${formatMoney(l.cgstPaise)}`, `SGST ${formatMoney(l.sgstPaise)}`];
    if (l.utgstPaise) parts.push(`UTGST ${formatMoney(l.utgstPaise)}`);
    if (l.igstPaise) parts.push(`IGST ${formatMoney(l.igstPaise)}`);
    lines.push(`${l.lineNumber}. ${l.description}${l.hsnCode ? ` · HSN ${l.hsnCode}` : ''}   ${translate('Qty')} ${l.quantity} · `
      + `${translate('Taxable value')} ${formatMoney(l.taxablePaise)} · ${translate('GST')} ${ratePercent(l.gstRateBps)}% · ${parts.join(' · ')}`);
  }
  lines.push('',
    `${translate('Taxable value')}: ${formatMoney(doc.totals.taxablePaise)}`,
    `${translate('GST payable on reverse charge')}: ${formatMoney(doc.totals.taxPaise)}`,
    `${translate('Total')}: ${formatMoney(doc.totals.totalPaise)}`,
    '',
    doc.declaration);
  return lines.join('\n');
}

export function paymentVoucherText(doc: PaymentVoucher): string {
  const shop = shopName(doc.recipient ?? {});
  const raw: string[] = [
    translate(doc.documentTitle),
    numberAndDate('Payment voucher', doc.paymentVoucherNumber, doc.paymentVoucherDate),
    shop ? `${translate('Your shop')}: ${shop}${doc.recipient.gstin ? ` · GSTIN ${doc.recipient.gstin}` : ''}` : '',
    `${translate('Supplier')}: ${doc.supplier?.name || '—'}${doc.supplier?.gstin ? ` · GSTIN ${doc.supplier.gstin}` : ''}`,
    `${translate('Supplier bill')}: ${doc.supplier?.billNumber || '—'} · ${ddmmyyyy(doc.supplier?.billDate)}`,
    '',
    `${translate('Paid to the supplier')}: ${formatMoney(doc.totals.paidPaise)}`,
    `${translate('Taxable value')}: ${formatMoney(doc.totals.taxableValuePaise)}`,
    `${translate('GST payable on reverse charge')}: ${formatMoney(doc.totals.taxPayablePaise)}`,
    '',
    translate(doc.declaration),
  ];
  // No empty line at the start, and never two in a row.
  const out: string[] = [];
  for (const line of raw) {
    if (line === '' && (out.length === 0 || out[out.length - 1] === '')) continue;
    out.push(line);
  }
  return out.join('\n');
}

/** The printed page of a document's text: the text kept as it is, only "&" and "<" escaped. */
export function documentHtml(text: string): string {
  const body = text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  return '<!doctype html><html><head><meta charset="utf-8"><title></title></head>'
    + '<body style="font: 14px/1.6 Arial, sans-serif; margin: 0; padding: 40px; max-width: 680px; white-space: pre-wrap">'
    + `${body}</body></html>`;
}
