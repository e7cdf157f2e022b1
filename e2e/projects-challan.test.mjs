// A contractor's challan charged to a project, in Chromium against the stand-in cloud: an accepted
// estimate is made into a project, the challan editor offers it under "Material goes to project /
// site", and the saved challan keeps its contractProjectId. Screenshots of the editor with the
// select at 1440 x 900 and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshot, LOOK_SIZES, until } from './lib.mjs';
import { DEVCLOUD_SEED, startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';

let work; let cloud; let web; let browser;
before(async () => {
  work = mkdtempSync(join(tmpdir(), 'palvento-e2e-projects-'));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  seed.businesses.find((b) => b.id === 'biz_ganesh').industryType = 'contractor';
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  cloud = await startDevcloud({ port: await freePort(), seed: seedFile });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/challansFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'projects' });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close(); web?.stop(); await cloud?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

test('a challan picks the project made from an estimate, and the cloud keeps it', { timeout: 180000 }, async () => {
  const owner = cloud.users.find((u) => u.role === 'owner' && u.shop === 'biz_ganesh');
  const { accessToken } = await cloud.login(owner.email);
  const call = (method, path, body) => cloud.request(method, path, body, accessToken);
  const est = await call('POST', '/estimates', { kind: 'ESTIMATE', contactId: 'ct_mehta', lines: [{ productId: 'pr_atta', quantity: '40' }] });
  assert.equal(est.status, 201, JSON.stringify(est.body));
  for (const move of ['send', 'accept']) assert.equal((await call('POST', `/estimates/${est.body.data.id}/${move}`, {})).status, 200);
  const made = await call('POST', `/contract-projects/from-quotation/${est.body.data.id}`, {});
  assert.equal(made.status, 201, JSON.stringify(made.body));
  const projectId = made.body.data.projectId;
  const project = (await call('GET', `/contract-projects/${projectId}`)).body.data;

  const page = await browser.context.newPage();
  await page.setViewportSize(LOOK_SIZES[0]);
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(owner.email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Challans', exact: true }).click();
  await page.getByRole('button', { name: '+ New Challan' }).first().click();
  await page.getByLabel('Search customers').fill('Mehta');
  await page.getByRole('option', { name: /Mehta Caterers/ }).first().click();
  await page.getByLabel('Search items').fill('atta');
  await page.getByRole('option', { name: /Whole wheat atta 5 kg/ }).first().click();
  await page.getByLabel('Quantity of Whole wheat atta 5 kg').fill('12');

  const select = page.getByLabel('Material goes to project / site');
  const label = `${project.code} · ${project.name}`;
  await until('the open projects are listed', async () => (await select.locator('option').allTextContents()).includes(label), 60000);
  await select.selectOption({ label });
  // Each size scrolled to the select, which sits below the goods on a small screen.
  for (const size of LOOK_SIZES) {
    await page.setViewportSize(size);
    await select.scrollIntoViewIfNeeded();
    await screenshot(page, `challan-editor-project-${size.width}x${size.height}`);
  }
  await page.setViewportSize(LOOK_SIZES[0]);
  await page.getByRole('button', { name: 'Save draft' }).click();
  await page.getByRole('heading', { name: 'Challan (draft)' }).waitFor({ timeout: 30000 });

  const list = (await call('GET', '/delivery-challans?page=1&limit=20')).body.data.items;
  assert.equal(list.length, 1);
  assert.equal((await call('GET', `/delivery-challans/${list[0].id}`)).body.data.contractProjectId, projectId);
  await page.close();
});
