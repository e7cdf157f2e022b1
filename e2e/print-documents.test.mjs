// Document delivery against the stand-in cloud over loopback HTTP: rendered pages at the print
// widths, the PDF and the picture, share links and their withdrawal, e-mail records, one PDF of
// many bills and its limit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startDevcloud } from './devcloud.mjs';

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
    assert.match(a4.body.data.pages[0].image, /^data:image\/svg\+xml;base64,/);
    const roll = await cloud.request('GET', `${base}/pages?printFormat=THERMAL_58&width=768`, undefined, t);
    assert.equal(roll.body.data.pages[0].width, 768);
    assert.equal((await cloud.request('GET', `${base}/pages?printFormat=A3`, undefined, t)).status, 400);
    assert.equal((await cloud.request('GET', `/billing-deliveries/documents/ESTIMATE/${bill.id}/pages?printFormat=A4`, undefined, t)).status, 404);

    const pdf = await raw(cloud, `${base}/pdf?printFormat=A4`, t);
    assert.equal(pdf.status, 200);
    assert.equal(pdf.type, 'application/pdf');
    assert.equal(pdf.bytes.subarray(0, 5).toString(), '%PDF-');
    assert.match(pdf.bytes.toString('latin1'), /%%EOF\n$/);
    assert.ok(pdf.bytes.toString('latin1').includes(bill.invoiceNumber));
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
    assert.match(file.bytes.toString('latin1'), /\/Count 2 /);

    const templates = await cloud.request('GET', '/billing-deliveries/templates', undefined, t);
    assert.ok(templates.body.data.templates.some((x) => (x.defaultFor || []).includes('invoice')));
  } finally {
    await cloud.stop();
  }
});
