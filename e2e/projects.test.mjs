// The contractor desk in Chromium against the stand-in cloud, as a shop owner: a project made from
// an accepted estimate shows the estimate's line in its bill of quantities; a brickwork line is
// added in the BOQ editor, retention set to 5 % on the form and a mobilisation advance taken; two
// measurement sheets are typed, worked out live and signed by the engineer on the pad, and are then
// locked; RA bill 1 takes the signed quantities, recovers part of the advance, is billed once into
// a draft bill and locked, its amounts equal to this test's own hand calculation; a second RA bill
// finds nothing more signed and the cloud refuses to bill the same quantity again; a variation order
// approved by the client joins the BOQ and moves the contract value.
// Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { LOOK_SIZES, ROOT, freePort, launchBrowser, screenshot, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;

// By hand: 2 x 10 x 0.23 x 3 = 13.8 cu m, then 5 x 0.23 x 3 = 3.45 less a door 1 x 0.23 x 2.1 = 0.483:
// 16.767 cu m at Rs 5,400 is Rs 90,541.80; GST 18 % Rs 16,297.52 (16,297.524); bill Rs 1,06,839.32;
// retention 5 % Rs 5,341.97 (5,341.966); advance recovered Rs 50,000; net Rs 51,497.35.
const WORK = 9_054_180;
const GST = 1_629_752;
const GROSS = WORK + GST;
const RETENTION = 534_197;
const ADVANCE = 5_000_000;
const NET = GROSS - RETENTION - ADVANCE;
// The bill rounds its total to the rupee (Rs 1,06,839, 32 paise off); the billed RA bill follows it.
const BILLED_GROSS = 10_683_900;
const BILLED_NET = NET - (GROSS - BILLED_GROSS);

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/projectsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'projects' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

// Each size scrolled to the part looked at, which sits lower on the page at the small size.
async function lookAt(page, name, part) {
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await part.evaluate((e) => e.scrollIntoView());
    await screenshot(page, `${name}-${size.width}x${size.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
}

async function sign(page, name, post) {
  await page.getByRole('button', { name: 'Client engineer signs' }).click();
  const box = page.getByRole('dialog', { name: 'Signature of the client engineer' });
  await box.locator('[name="engineer-name"]').fill(name);
  await box.locator('[name="engineer-post"]').fill(post);
  const pad = box.getByRole('img', { name: /Signature pad/ });
  const b = await pad.boundingBox();
  await page.mouse.move(b.x + 30, b.y + 100);
  await page.mouse.down();
  for (let i = 1; i <= 12; i++) await page.mouse.move(b.x + 30 + i * 25, b.y + 100 + (i % 2 ? -40 : 30), { steps: 3 });
  await page.mouse.up();
  await box.getByRole('button', { name: 'Use this signature' }).click();
  await page.getByText(`Measured and accepted by ${name}, ${post}`).waitFor();
}

async function typeRow(page, n, work, particulars, factors) {
  const row = page.locator(`[data-row="${n}"]`);
  await row.getByLabel('Work').selectOption({ label: work });
  await row.getByLabel('Particulars').fill(particulars);
  for (const [k, v] of Object.entries(factors)) await row.getByLabel(k).fill(v);
  return row;
}

test('a project from an estimate, two signed sheets and RA bill 1 billed once to the paisa', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const est = await call('POST', '/estimates', { kind: 'ESTIMATE', contactId: 'ct_mehta', estimateDate: '2026-03-10', lines: [{ productId: 'pr_tea', quantity: '3' }] });
  await call('POST', `/estimates/${est.id}/send`, {});
  await call('POST', `/estimates/${est.id}/accept`, {});
  const { projectId } = await call('POST', `/contract-projects/from-quotation/${est.id}`, {});
  const made = await call('GET', `/contract-projects/${projectId}`);
  assert.equal(made.boq.length, 1);

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.dismiss(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="projects"]').click();
  await page.getByRole('heading', { name: 'Projects', level: 1 }).waitFor();
  await page.locator(`[data-project="${made.code}"]`).waitFor();
  await screenshotsAtSizes(page, 'projects-list');
  await page.locator(`[data-project="${made.code}"]`).click();
  await page.getByRole('heading', { name: made.name, level: 1 }).waitFor();
  const teaLine = page.locator('[data-abstract="1"]');
  await teaLine.getByText(`1. ${made.boq[0].description}`).waitFor();
  assert.equal(await teaLine.locator('td').nth(1).innerText(), '3');

  // Retention 5 % on the form.
  await page.getByRole('button', { name: 'Edit', exact: true }).click();
  await page.getByRole('heading', { name: `Edit project ${made.code}` }).waitFor();
  await page.locator('[name="project-retention"]').fill('5');
  await page.locator('[name="project-retention"]').fill('25');
  await page.getByText('A percentage up to 20').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Save project' }).isDisabled(), true);
  await page.locator('[name="project-retention"]').fill('5');
  await screenshotsAtSizes(page, 'projects-form');
  await page.getByRole('button', { name: 'Save project' }).click();
  await page.getByRole('heading', { name: made.name, level: 1 }).waitFor();

  // A brickwork line in the BOQ editor.
  await page.getByRole('button', { name: 'Bill of quantities', exact: true }).first().click();
  await page.getByRole('heading', { name: `Bill of quantities — ${made.name}` }).waitFor();
  await page.getByRole('button', { name: '+ Add a line' }).click();
  const brick = page.locator('[data-boq-row="2"]');
  await brick.getByLabel('Work').fill('Brick masonry 230 mm');
  await brick.getByLabel('Unit').selectOption('CUM');
  await brick.getByLabel('Contract quantity').fill('100');
  await brick.getByLabel('Rate (₹)').fill('5400');
  await screenshotsAtSizes(page, 'projects-boq');
  await page.getByRole('button', { name: 'Save bill of quantities' }).click();
  await page.locator('[data-abstract="2"]').getByText('2. Brick masonry 230 mm').waitFor();

  // A mobilisation advance of Rs 2,00,000.
  await page.locator('[name="advance-amount"]').fill('200000');
  await page.getByRole('button', { name: 'Take advance' }).click();
  await until('the advance shows', async () => (await page.locator('[data-figure="advance-left"]').innerText()) === money(20_000_000) || null);

  // Sheet 1, worked out live as it is typed.
  await page.getByRole('button', { name: '+ New sheet' }).click();
  const r1 = await typeRow(page, 1, '2. Brick masonry 230 mm', 'Ground floor walls', { Nos: '2', Length: '10', Breadth: '0.23', Height: '3' });
  await r1.locator('[data-qty]').getByText('13.8 cu m').waitFor();
  await page.getByRole('button', { name: 'Save sheet' }).click();
  await page.locator('[data-sheet="1"]').click();
  await sign(page, 'R. Shah', 'Executive Engineer');
  assert.equal(await page.getByRole('button', { name: 'Save sheet' }).count(), 0);
  await page.getByRole('button', { name: '← Back' }).click();

  // Sheet 2 with a deduction row.
  await page.getByRole('button', { name: '+ New sheet' }).click();
  await typeRow(page, 1, '2. Brick masonry 230 mm', 'Parapet', { Length: '5', Breadth: '0.23', Height: '3' });
  await page.getByRole('button', { name: '+ Add row' }).click();
  const door = await typeRow(page, 2, '2. Brick masonry 230 mm', 'Door opening', { Nos: '-1', Length: '1', Breadth: '0.23', Height: '2.1' });
  await door.locator('[data-qty]').getByText('-0.483 cu m').waitFor();
  await lookAt(page, 'projects-sheet', page.locator('.sheet-editor'));
  await page.getByRole('button', { name: 'Save sheet' }).click();
  await page.locator('[data-sheet="2"]').click();
  await sign(page, 'R. Shah', 'Executive Engineer');
  await page.locator('[data-sheet-abstract="2"]').getByText('2. Brick masonry 230 mm: 2.967 cu m').waitFor();
  await page.getByRole('button', { name: '← Back' }).click();
  await page.locator('[data-signed="2"]').getByText('16.767 cu m').first().waitFor();
  const sheets = await call('GET', `/contract-projects/${projectId}/measurements`);
  assert.deepEqual(sheets.items.map((s) => s.status), ['SIGNED', 'SIGNED']);
  const locked = await cloud.request('PUT', `/contract-projects/measurements/${sheets.items[0].id}`,
    { measuredOn: sheets.items[0].measuredOn, rows: [{ boqLineId: made.boq[0].id, particulars: 'More', nos: '9' }] }, (await cloud.login(cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP).email)).accessToken);
  assert.equal(locked.status, 409);
  await lookAt(page, 'projects-book', page.locator('.measurement-book'));
  await lookAt(page, 'projects-page', page.getByRole('heading', { name: made.name, level: 1 }));

  // RA bill 1 from the signed quantities, recovering Rs 50,000 of the advance.
  await page.getByRole('button', { name: '+ New RA bill' }).click();
  await page.getByRole('heading', { name: `New RA bill — ${made.name}` }).waitFor();
  await page.getByRole('button', { name: 'Use signed quantities' }).click();
  await page.getByText('1 line filled from the signed sheets.').waitFor();
  assert.equal(await page.getByLabel('Quantity to date, line 2').inputValue(), '16.767');
  await page.locator('[name="ra-advance"]').fill('50000');
  await until('the preview', async () => (await page.locator('[data-figure="net"]').count()) && (await page.locator('[data-figure="net"]').innerText()) === money(NET) || null);
  assert.equal(await page.locator('[data-figure="work-done"]').innerText(), money(WORK));
  assert.equal(await page.locator('[data-figure="gst"]').innerText(), money(GST));
  assert.equal(await page.locator('[data-figure="bill-total"]').innerText(), money(GROSS));
  assert.equal(await page.locator('[data-figure="retention"]').innerText(), `− ${money(RETENTION)}`);
  await page.locator('[data-ra-line="2"] [data-this]').getByText('16.767').waitFor();
  await screenshotsAtSizes(page, 'projects-ra-editor');
  await page.getByRole('button', { name: 'Save RA bill' }).click();
  await page.getByRole('button', { name: 'Make the bill' }).waitFor();
  await page.locator('[data-draft-figures] [data-figure="net"]').getByText(money(NET)).waitFor();
  await page.getByRole('button', { name: 'Make the bill' }).click();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();

  const bills = await until('RA bill 1 is billed', async () => {
    const list = await call('GET', `/contract-ra-bills?projectId=${projectId}&page=1&limit=50`);
    return list.items.length === 1 && list.items[0].invoice ? list.items : null;
  });
  const ra = await call('GET', `/contract-ra-bills/${bills[0].id}`);
  assert.deepEqual(
    [ra.figures.workDonePaise, ra.figures.grossPaise, ra.figures.retentionPaise, ra.figures.advanceRecoveredPaise, ra.figures.netPayablePaise],
    [WORK, BILLED_GROSS, RETENTION, ADVANCE, BILLED_NET]);
  assert.equal(ra.retentionBps, 500);
  assert.equal(ra.editable, false);
  assert.equal(ra.lockedBecause, 'HAS_BILL');
  const invoice = await call('GET', `/invoices/${ra.invoice.id}`);
  assert.equal(invoice.status, 'DRAFT');
  const token = (await cloud.login(cloud.users.find((u) => u.role === 'owner' && u.shop === SHOP).email)).accessToken;
  assert.equal((await cloud.request('POST', `/contract-ra-bills/${ra.id}/invoice`, {}, token)).status, 409);

  // Back on the RA bill page it is locked; a second bill finds nothing more signed.
  await page.locator('[data-desk="raBills"]').click();
  await page.getByRole('heading', { name: 'RA bills', level: 1 }).waitFor();
  await page.getByText(ra.ra, { exact: true }).click();
  await page.locator('[data-billed-figures] [data-figure="net"]').getByText(money(BILLED_NET)).waitFor();
  assert.equal(await page.getByRole('button', { name: 'Change measurement' }).isDisabled(), true);
  assert.equal(await page.getByRole('button', { name: 'Cancel RA bill' }).isDisabled(), true);
  await screenshotsAtSizes(page, 'projects-ra-page');
  await page.getByRole('button', { name: '← The project' }).click();
  await page.locator('[data-abstract="2"] [data-billed]').getByText('16.767').waitFor();
  assert.equal(await page.locator('[data-figure="retention-still-held"]').innerText(), money(RETENTION));
  await page.getByRole('button', { name: '+ New RA bill' }).click();
  await page.getByRole('button', { name: 'Use signed quantities' }).click();
  await page.getByText('Nothing more is signed than what is billed already.').waitFor();
  await page.getByLabel('Quantity to date, line 2').fill('16.767');
  await page.getByText('Nothing new is measured: every quantity to date is what was billed already.').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Save RA bill' }).isDisabled(), true);
  const again = await cloud.request('POST', `/contract-projects/${projectId}/ra-bills`,
    { measuredOn: ra.measuredOn, lines: [{ boqLineId: ra.lines.find((l) => l.lineNo === 2).boqLineId, cumulativeQty: '16.767' }] }, token);
  assert.equal(again.status, 422);
  assert.equal((await call('GET', `/contract-ra-bills?projectId=${projectId}&page=1&limit=50`)).items.length, 1);

  // A variation order for an extra railing, approved by the client, joins the BOQ and moves the contract value.
  await page.getByRole('button', { name: 'Not now' }).click();
  await page.getByRole('tab', { name: 'Variation orders' }).click();
  await page.getByRole('button', { name: '+ New variation order' }).click();
  await page.getByLabel('What is it for').fill('Terrace railing');
  const form = page.locator('.order-form');
  await form.getByLabel('Work').fill('MS railing');
  await form.getByLabel('Unit').selectOption('RMT');
  await form.getByLabel('Quantity', { exact: true }).fill('12.5');
  await form.getByLabel('Rate (₹)').fill('1250.4');
  await lookAt(page, 'projects-variation', page.locator('.order-form'));
  await page.getByRole('button', { name: 'Save order' }).click();
  await page.locator('[data-order="1"]').getByText(money(1_563_000)).first().waitFor();
  await page.getByRole('button', { name: 'Client decision' }).click();
  await page.getByLabel('Who at the client decided').fill('R. Shah');
  await page.getByRole('button', { name: 'Approved by the client' }).click();
  await page.locator('[data-abstract="3"]').getByText('3. MS railing').waitFor();
  const after = await call('GET', `/contract-projects/${projectId}`);
  assert.equal(after.contractValuePaise, made.contractValuePaise + 1_563_000);
  assert.equal(after.figures.variationPaise, 1_563_000);

  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
