// Document delivery against the stand-in cloud over loopback HTTP: rendered pages at the print
// widths, the PDF (read back with pdftotext) and the picture, share links and their withdrawal,
// e-mail records, one PDF of many bills and its limit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDevcloud } from './devcloud.mjs';
import { pdfText } from './lib.mjs';

async function issuedBill(cloud, token) {
  const created = await cloud.request('POST', '/invoices', { contactId: 'ct_walkin', lines: [{ productId: 'pr_tea', quantity: '1' }] }, token);
  assert.equal(created.status, 201);
  const issued = await cloud.request('POST', `/invoices/${created.body.data.id}/issue`, {}, token);
  assert.equal(issued.status, 200);
  return issued.body.data;
}

async function raw(cloud, path, token) {
  const res = await fetch(`${cloud.apiBase}${path}`, { headers: { Authorization: `Bearer ${token}` } });
  return { status: res.status, type: res.headers.get('content-type'), bytes: Buffer.from(await res.arrayBuffer()) };
}

test('pages, PDF, picture, links, e-mail and a PDF of many bills', async () => {
  const cloud = await startDevcloud();
  try {
    const owner = cloud.users.find((u) => u.role === 'owner');
    const { accessToken: t } = await cloud.login(owner.email);
    const bill = await issuedBill(cloud, t);
    const base = `/billing-deliveries/documents/INVOICE/${bill.id}`;

    const a4 = await cloud.request('GET', `${base}/pages?printFormat=A4&copies=ORIGINAL,DUPLICATE&width=2480`, undefined, t);
    assert.equal(a4.status, 200);
    assert.equal(a4.body.data.pageCount, 2);
    assert.equal(a4.body.data.pages[0].width, 2480);
    assert.equal(a4.body.data.pages[0].height, 3507);
    assert.match(a4.body.data.pages[0].image, /^data:image\/png;base64,iVBORw0KGgo/);
    const roll = await cloud.request('GET', `${base}/pages?printFormat=THERMAL_58&width=768`, undefined, t);
    assert.equal(roll.body.data.pages[0].width, 768);
    assert.equal((await cloud.request('GET', `${base}/pages?printFormat=A3`, undefined, t)).status, 400);
    assert.equal((await cloud.request('GET', `/billing-deliveries/documents/ESTIMATE/${bill.id}/pages?printFormat=A4`, undefined, t)).status, 404);

    const pdf = await raw(cloud, `${base}/pdf?printFormat=A4`, t);
    assert.equal(pdf.status, 200);
    assert.equal(pdf.type, 'application/pdf');
    assert.equal(pdf.bytes.subarray(0, 5).toString(), '%PDF-');
    assert.match(pdf.bytes.toString('latin1'), /%%EOF\n$/);
    assert.ok(pdfText(pdf.bytes).includes(bill.invoiceNumber));
    const png = await raw(cloud, `${base}/pdf?printFormat=A5&as=png`, t);
    assert.equal(png.type, 'image/png');
    assert.deepEqual([...png.bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    const missing = await raw(cloud, '/billing-deliveries/documents/INVOICE/in_nothing/pdf?printFormat=A4', t);
    assert.equal(missing.status, 404);
    assert.equal(JSON.parse(missing.bytes.toString()).error, 'Invoice not found');

    const link = await cloud.request('POST', `${base}/share-link`, { printFormat: 'A4' }, t);
    assert.equal(link.status, 200);
    assert.match(link.body.data.shareUrl, /^\/share\/[A-Za-z0-9_-]+$/);
    const mail = await cloud.request('POST', `${base}/send`, { channel: 'EMAIL', recipientEmail: 'buyer@shop.example', printFormat: 'A4' }, t);
    assert.equal(mail.status, 200);
    assert.equal((await cloud.request('POST', `${base}/send`, { channel: 'EMAIL', recipientEmail: 'not an address', printFormat: 'A4' }, t)).status, 400);
    assert.equal((await cloud.request('POST', `${base}/send`, { channel: 'WHATSAPP', printFormat: 'A4' }, t)).status, 409);
    const list = await cloud.request('GET', `/billing-deliveries?documentType=INVOICE&documentId=${bill.id}`, undefined, t);
    assert.deepEqual(list.body.data.map((d) => d.channel).sort(), ['EMAIL', 'LINK']);
    const shared = list.body.data.find((d) => d.channel === 'LINK');
    assert.equal((await cloud.request('POST', `/billing-deliveries/${shared.id}/revoke`, {}, t)).body.data.status, 'REVOKED');

    const other = await issuedBill(cloud, t);
    const tooMany = Array.from({ length: 201 }, () => bill.id);
    assert.equal((await cloud.request('POST', '/billing-deliveries/documents/INVOICE/bulk-pdf', { ids: tooMany, printFormat: 'A4' }, t)).status, 400);
    const job = await cloud.request('POST', '/billing-deliveries/documents/INVOICE/bulk-pdf', { ids: [bill.id, other.id], printFormat: 'A4' }, t);
    assert.equal(job.status, 200);
    const status = await cloud.request('GET', `/billing-deliveries/bulk-pdf/${job.body.data.jobId}`, undefined, t);
    assert.equal(status.body.data.status, 'READY');
    assert.equal(status.body.data.total, 2);
    const file = await raw(cloud, `/billing-deliveries/bulk-pdf/${job.body.data.jobId}/file`, t);
    const both = pdfText(file.bytes);
    assert.ok(both.includes(bill.invoiceNumber) && both.includes(other.invoiceNumber), 'each bill of the job is in the file');

    const templates = await cloud.request('GET', '/billing-deliveries/templates', undefined, t);
    assert.ok(templates.body.data.templates.some((x) => (x.defaultFor || []).includes('invoice')));
  } finally {
    await cloud.stop();
  }
});

test('a bill with a line discount, a bill discount and freight: the preview adds up, and its PDF holds every line, the GSTIN and the total', async () => {
  const cloud = await startDevcloud();
  try {
    const owner = cloud.users.find((u) => u.role === 'owner');
    const { accessToken: t } = await cloud.login(owner.email);
    const draft = {
      contactId: 'ct_mehta', billDiscountPaise: 3000,
      lines: [{ productId: 'pr_sugar', quantity: '2.5', discountBps: 1000 }, { productId: 'pr_tea', quantity: '3', discountPaise: 1500 }, { productId: 'pr_soap', quantity: '4' }],
      additionalCharges: [{ name: 'Freight', sacCode: '996791', amountPaise: 15000, gstRateBps: 1800 }],
    };
    const preview = (await cloud.request('POST', '/invoices/preview', draft, t)).body.data.totals;
    const rows = preview.subtotalPaise - preview.discountPaise + preview.cgstPaise + preview.sgstPaise + preview.utgstPaise + preview.igstPaise
      + preview.cessPaise + preview.roundOffPaise + preview.tcsPaise;
    assert.equal(rows, preview.totalPaise, `the summary rows add up: ${JSON.stringify(preview)}`);
    assert.equal(preview.cgstPaise + preview.sgstPaise, preview.taxPaise, 'the heads add up to the tax');

    const created = await cloud.request('POST', '/invoices', draft, t);
    assert.equal(created.status, 201, JSON.stringify(created.body));
    const bill = (await cloud.request('POST', `/invoices/${created.body.data.id}/issue`, {}, t)).body.data;
    assert.equal(bill.totalPaise, preview.totalPaise);
    const text = pdfText((await raw(cloud, `/billing-deliveries/documents/INVOICE/${bill.id}/pdf?printFormat=A4`, t)).bytes);
    for (const want of ['Sugar (loose)', 'Assam tea 250 g', 'Bathing soap 100 g', 'Freight', '24ABCPM4821E1Z4', bill.invoiceNumber]) {
      assert.ok(text.includes(want), `${want} on the page:\n${text}`);
    }
    const total = `₹${(bill.totalPaise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2 })}`;
    assert.ok(text.includes(total), `${total} on the page:\n${text}`);
  } finally {
    await cloud.stop();
  }
});
