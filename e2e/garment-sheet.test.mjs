// A cloth shop's bill in Chromium against the stand-in cloud on a free port: picking the T-shirt
// article opens its size and colour sheet, a size run of M 1 and L 2 in 2 sets fills both colours,
// and the four lines it hands back are billed and saved as the four variants with their
// quantities. Screenshots of the sheet at 1440 x 900 and 1024 x 600.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshot } from './lib.mjs';
import { openCounter, startBuiltStand } from './counterFlow.mjs';

const PIN = '4826';
const ARTICLE = 'Cotton T-shirt, round neck';
let stand;
before(async () => { stand = await startBuiltStand(PIN); });
after(async () => { await stand?.stop(); });

test('an article picked on the bill opens its size and colour sheet, and the filled boxes become one line per variant', { timeout: 180000 }, async () => {
  const email = 'farhan@libas-fashion.example';
  // The article is put on sale itself, so the item search offers it beside its variants.
  const t = (await stand.cloud.login(email)).accessToken;
  const onSale = await stand.cloud.request('PATCH', '/products/pr_lb_tee', { notForSale: false }, t);
  assert.equal(onSale.status, 200, JSON.stringify(onSale.body));
  const page = await stand.browser.context.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const owner = await openCounter(page, { cloud: stand.cloud, url: stand.web.url, email, pin: PIN, staff: 'Farhan', ready: /^Create Invoice$/ });
  await page.getByRole('navigation', { name: 'Counter' }).getByRole('button', { name: 'Create Invoice' }).click();
  await page.getByRole('heading', { name: 'Create Invoice' }).waitFor({ timeout: 15000 });
  const party = page.getByRole('combobox', { name: 'Search customers' });
  await party.fill('Noor Boutique');
  await page.getByRole('option', { name: /Noor Boutique/ }).waitFor();
  await party.press('Enter');
  await page.getByTestId('inv-customer').filter({ hasText: 'Noor Boutique' }).waitFor();

  const items = page.getByRole('combobox', { name: 'Search items' }).last();
  await items.fill('round neck');
  await page.getByRole('option', { name: new RegExp(`^${ARTICLE}`) }).first().waitFor();
  await page.getByRole('option').filter({ hasNotText: ' / ' }).filter({ hasText: ARTICLE }).first().click();
  const sheet = page.getByRole('dialog', { name: `${ARTICLE} — sizes and colours` });
  await sheet.waitFor({ timeout: 15000 });
  await sheet.getByLabel('Pieces of size M in a set').fill('1');
  await sheet.getByLabel('Pieces of size L in a set').fill('2');
  await sheet.getByLabel('Number of sets').fill('2');
  await sheet.getByText('3 pieces in a set.').waitFor();
  await sheet.getByRole('button', { name: 'Fill every colour' }).click();
  for (const colour of ['White', 'Navy']) {
    assert.equal(await sheet.getByLabel(`Quantity of M ${colour}`).inputValue(), '2');
    assert.equal(await sheet.getByLabel(`Quantity of L ${colour}`).inputValue(), '4');
    assert.equal(await sheet.getByLabel(`Quantity of XL ${colour}`).inputValue(), '', 'a size not in the run is left');
  }
  await screenshot(page, 'garment-sheet-1440');
  await page.setViewportSize({ width: 1024, height: 600 });
  const add = await sheet.getByRole('button', { name: 'Add 4 lines' }).boundingBox();
  assert.ok(add && add.y + add.height <= 600 && add.x + add.width <= 1024, `"Add 4 lines" in view at 1024 x 600 (${JSON.stringify(add)})`);
  await screenshot(page, 'garment-sheet-1024');
  await page.setViewportSize({ width: 1440, height: 900 });
  await sheet.getByRole('button', { name: 'Add 4 lines' }).click();
  await sheet.waitFor({ state: 'detached' });

  // 12 pieces at ₹499.00, GST included.
  for (const v of ['M / White', 'L / White', 'M / Navy', 'L / Navy']) await page.getByLabel(`Quantity of ${ARTICLE} - ${v}`).waitFor();
  await page.waitForFunction(() => document.querySelector('[data-testid="doc-total"]')?.textContent === 'Total Payable₹5,988.00', null, { timeout: 20000 });

  const ready = await page.waitForFunction(() => {
    const b = [...document.querySelectorAll('button')].find((x) => x.textContent === 'Save as Draft');
    return b && !b.disabled;
  }, null, { timeout: 20000 }).then(() => true, () => false);
  assert.ok(ready, `Save as Draft is ready (${await page.locator('.inv-actions-note').textContent().catch(() => '')})`);
  // Ctrl+S from inside the editor saves the draft and reopens it in place.
  await page.getByLabel(`Quantity of ${ARTICLE} - M / White`).focus();
  await page.keyboard.press('Control+s');
  await page.getByRole('heading', { name: 'Edit Draft Invoice' }).waitFor({ timeout: 20000 });
  const drafts = await stand.cloud.request('GET', '/invoices?page=1&limit=5', undefined, owner.accessToken);
  const saved = (drafts.body.data.items ?? drafts.body.data)[0];
  const got = saved.lines.map((l) => [l.productId, l.quantity]).sort();
  assert.deepEqual(got, [['pr_lb_tee_l_nav', '4'], ['pr_lb_tee_l_whi', '4'], ['pr_lb_tee_m_nav', '2'], ['pr_lb_tee_m_whi', '2']].sort(),
    `the draft holds the four variants: ${JSON.stringify(saved.lines)}`);
  assert.equal(saved.totalPaise, 598800);
  await page.close();
});
