// The dairy desk in Chromium against the stand-in cloud, as a shop owner: the milk prices are set on
// the desk, ten farmers pour morning and evening milk for the ten days of the last finished cycle
// (some of it typed on the desk with its quote, one buffalo pouring at a typed rate, one entry
// voided), cattle feed goes on credit; the cycles made on the desk pay each farmer by the rate chart
// to the paisa, worked out here on its own, and a second run makes none. Screenshots at 1440 x 900
// and 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const FARMERS = 10;
const PRICES = { cowFatPaise: 65_000, cowSnfPaise: 43_000, buffaloFatPaise: 0, buffaloSnfPaise: 0 };
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
const pad = (n) => String(n).padStart(2, '0');
// The last finished ten-day cycle of a day, as the centre counts them: 1-10, 11-20, 21 to the end.
function lastCycle(day) {
  const [y, m, d] = day.split('-').map(Number);
  if (d > 20) return { from: `${y}-${pad(m)}-11`, to: `${y}-${pad(m)}-20` };
  if (d > 10) return { from: `${y}-${pad(m)}-01`, to: `${y}-${pad(m)}-10` };
  const py = m === 1 ? y - 1 : y; const pm = m === 1 ? 12 : m - 1;
  return { from: `${py}-${pad(pm)}-21`, to: `${py}-${pad(pm)}-${pad(new Date(Date.UTC(py, pm, 0)).getUTCDate())}` };
}
const daysOf = ({ from, to }) => {
  const out = [];
  for (let t = Date.parse(`${from}T00:00:00Z`); t <= Date.parse(`${to}T00:00:00Z`); t += 86_400_000) out.push(new Date(t).toISOString().slice(0, 10));
  return out;
};
// A litre is 1.03 kg: the rate is 1.03 x (fat% x fat price + SNF% x SNF price), to the paisa, and
// the amount the litres at that rate, to the paisa; halves up, in whole numbers.
const halfUp = (top, by) => (top + by / 2n) / by;
const rateOf = (fat, snf) => Number(halfUp(103n * (BigInt(fat) * BigInt(PRICES.cowFatPaise) + BigInt(snf) * BigInt(PRICES.cowSnfPaise)), 100_000n));
const amountOf = (ml, rate) => Number(halfUp(BigInt(ml) * BigInt(rate), 1000n));

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/dairyFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'dairy' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('ten farmers over a ten-day cycle are paid by the rate chart to the paisa, once', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  const period = lastCycle(istToday());
  const days = daysOf(period);
  const farmers = [];
  for (let i = 1; i <= FARMERS; i++) farmers.push(await call('POST', '/contacts', { displayName: `Farmer ${pad(i)} Bharwad`, type: 'VENDOR' }));
  const want = new Map(farmers.map((f) => [f.id, { milk: 0, feed: 0, ml: 0 }]));
  const note = (id, ml, amount) => { const w = want.get(id); w.ml += ml; w.milk += amount; };

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  const answers = [];
  page.on('dialog', (d) => { void (d.type() === 'prompt' ? d.accept(answers.shift() ?? '') : d.accept()); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="dairy"]').click();
  await page.getByRole('heading', { name: 'Milk collection', level: 1 }).waitFor();
  await page.getByText('No milk recorded on this day').waitFor();
  await screenshotsAtSizes(page, 'dairy-collect-empty');

  // The rate chart, typed on the desk.
  await page.getByRole('tab', { name: 'Milk prices' }).click();
  await page.getByRole('heading', { name: 'Milk prices', level: 1 }).waitFor();
  await page.locator('[name="cowFatPaise"]').fill('650');
  await page.locator('[name="cowSnfPaise"]').fill('430');
  await page.locator('[name="buffaloFatPaise"]').fill('');
  await page.locator('[name="buffaloSnfPaise"]').fill('0');
  await page.getByRole('button', { name: 'Keep the prices' }).click();
  await page.getByText('Prices kept. They apply to milk recorded from now on.').waitFor();
  await screenshotsAtSizes(page, 'dairy-prices');
  assert.deepEqual(await call('GET', '/dairy/settings'), PRICES);

  // On the desk: farmer 1's first morning, quoted as it is typed, and a buffalo pouring at a typed rate.
  await page.getByRole('tab', { name: 'Milk collection' }).click();
  await page.locator('[name="day"]').fill(days[0]);
  await page.locator('[name="shift"]').selectOption('AM');
  const pick = async (name) => {
    await page.getByPlaceholder('Search supplier by name, phone or GSTIN…').fill(name);
    await page.getByRole('option', { name: new RegExp(name) }).click();
  };
  const pour = async (litres, fat, snf) => {
    await page.locator('[name="litres"]').fill(litres);
    await page.locator('[name="fat"]').fill(fat);
    await page.locator('[name="snf"]').fill(snf);
  };
  await pick('Farmer 01 Bharwad');
  await pour('12.5', '4.5', '8.5');
  const r1 = rateOf(45, 85);
  await page.getByTestId('milk-quote').getByText(`${money(r1)} a litre · ${money(amountOf(12_500, r1))}`).waitFor();
  await screenshotsAtSizes(page, 'dairy-collect-quote');
  await page.getByRole('button', { name: 'Keep this milk' }).click();
  await page.locator('tr[data-entry]').first().waitFor();
  note(farmers[0].id, 12_500, amountOf(12_500, r1));

  await pick('Farmer 02 Bharwad');
  await page.locator('[name="milkType"]').selectOption('BUFFALO');
  await pour('8', '6.5', '9.0');
  await page.getByText('No price list is set for this milk. Set it in Milk prices, or type the rate per litre.').waitFor();
  const keep = page.getByRole('button', { name: 'Keep this milk' });
  assert.equal(await keep.isDisabled(), true);
  await page.locator('[name="rate"]').fill('72.50');
  await keep.click();
  await until('two entries', async () => (await page.locator('tr[data-entry]').count()) === 2, 20000);
  note(farmers[1].id, 8000, 58_000);

  // A pouring typed twice, voided with its reason.
  await page.locator('[name="milkType"]').selectOption('COW');
  await pick('Farmer 03 Bharwad');
  await pour('5', '4.0', '8.0');
  await keep.click();
  await until('three entries', async () => (await page.locator('tr[data-entry]').count()) === 3, 20000);
  answers.push('typed twice');
  await page.locator('tr[data-entry]').last().getByRole('button', { name: 'Void' }).click();
  await until('the void', async () => (await page.locator('tr[data-entry]').count()) === 2, 20000);

  // The rest of the ten days through the cloud: every farmer, morning and evening, fat and SNF varying.
  for (const [d, day] of days.entries()) {
    for (const [i, f] of farmers.entries()) {
      for (const shift of ['AM', 'PM']) {
        if (d === 0 && shift === 'AM' && i < 2) continue;
        const ml = 4000 + 250 * i + 125 * d + (shift === 'PM' ? 1500 : 0) + ((i * 7 + d * 3) % 5);
        const fat = 35 + ((i + d) % 12); const snf = 80 + ((i * 3 + d) % 9);
        const e = await call('POST', '/dairy/collections', { farmerContactId: f.id, collectedOn: day, shift, milkType: 'COW', litresMl: ml, fatTenths: fat, snfTenths: snf });
        assert.equal(e.amountPaise, amountOf(ml, rateOf(fat, snf)));
        note(f.id, ml, e.amountPaise);
      }
    }
  }
  await page.locator('[name="day"]').fill(days[1]);
  await until('the second day', async () => (await page.locator('tr[data-entry]').count()) === 2 * FARMERS, 20000);
  await page.getByTestId('dairy-totals').getByText(String(FARMERS), { exact: true }).waitFor();
  await screenshotsAtSizes(page, 'dairy-collect-day');

  // Cattle feed on credit for farmer 3, taken back from his cycle.
  await page.getByRole('tab', { name: 'Feed & dues' }).click();
  await page.getByRole('heading', { name: 'Feed & dues', level: 1 }).waitFor();
  await page.getByText('No dues waiting to be recovered.').waitFor();
  await pick('Farmer 03 Bharwad');
  await page.locator('[name="item"]').fill('Pashu aahar 50 kg');
  await page.locator('[name="quantity"]').fill('2');
  await page.locator('[name="amount"]').fill('2,450.50');
  await page.getByRole('button', { name: 'Keep this due' }).click();
  await page.getByRole('cell', { name: 'Cattle feed on credit · Pashu aahar 50 kg' }).waitFor();
  want.get(farmers[2].id).feed = 245_050;
  await screenshotsAtSizes(page, 'dairy-dues');

  // The cycles: the period is the last finished one; the preview, then the cycles, each to the paisa.
  await page.getByRole('tab', { name: 'Payment cycles' }).click();
  await page.getByRole('heading', { name: 'Payment cycles', level: 1 }).waitFor();
  assert.equal(await page.locator('[name="from"]').inputValue(), period.from);
  assert.equal(await page.locator('[name="to"]').inputValue(), period.to);
  await until('the preview', async () => (await page.locator('tr[data-farmer]').count()) === FARMERS, 20000);
  for (const f of farmers) {
    const w = want.get(f.id);
    const cells = await page.locator(`tr[data-farmer="${f.id}"] td`).allInnerTexts();
    assert.deepEqual(cells.slice(2, 5), [money(w.milk), money(w.feed), money(w.milk - w.feed)], f.displayName);
  }
  await screenshotsAtSizes(page, 'dairy-cycles-preview');
  await page.getByRole('button', { name: 'Make the cycles' }).click();
  await until('the cycles', async () => (await page.locator('.dairy-cycle').count()) === FARMERS, 20000);
  await page.getByText('No milk is waiting to be paid up to that day.').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Make the cycles' }).isDisabled(), true);
  await screenshotsAtSizes(page, 'dairy-cycles');

  const made = (await call('GET', '/dairy/cycles?status=MADE')).items;
  assert.equal(made.length, FARMERS);
  for (const c of made) {
    const f = farmers.find((x) => x.displayName === c.farmerName);
    const w = want.get(f.id);
    assert.deepEqual([c.periodFrom, c.periodTo, c.litresMl, c.milkPaise, c.feedPaise, c.otherPaise, c.netPaise],
      [period.from, period.to, w.ml, w.milk, w.feed, 0, w.milk - w.feed], c.farmerName);
    await page.locator(`[data-cycle="${c.id}"]`).getByText(`Net to pay ${money(w.milk - w.feed)}`).waitFor();
  }
  // A second run, as after a retry, makes none.
  assert.equal((await call('POST', '/dairy/cycles', period)).made, 0);
  assert.equal((await call('GET', '/dairy/cycles')).items.length, FARMERS);

  // Farmer 3 is paid by UPI.
  const third = made.find((c) => c.farmerName === 'Farmer 03 Bharwad');
  const card = page.locator(`[data-cycle="${third.id}"]`);
  await card.locator('[name="source"]').selectOption('UPI');
  await card.getByRole('button', { name: 'Mark paid' }).click();
  await until('nine to pay', async () => (await page.locator('.dairy-cycle').count()) === FARMERS - 1, 20000);
  await page.getByRole('tab', { name: 'Paid', exact: true }).click();
  await page.locator(`[data-cycle="${third.id}"]`).getByText(/^Paid · /).waitFor();
  await screenshotsAtSizes(page, 'dairy-cycles-paid');
  const paid = await call('GET', `/dairy/cycles/${third.id}`);
  assert.deepEqual([paid.status, paid.paidBy, paid.netPaise], ['PAID', 'UPI', want.get(farmers[2].id).milk - 245_050]);
  assert.equal((await call('GET', '/dairy/entries?status=open')).items.length, 0);

  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
