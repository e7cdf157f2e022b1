// The round's month end in Chromium against the stand-in cloud, as a shop owner: 30 customers are
// marked on the sheet for 31 days (every day of last month, then the first days of this one),
// five of them with the connection cut; every mark reaches the cloud once; last month's bills
// equal the marks times the milk price in force on each day, with a rise from the 16th; a second
// run makes none. Then the round's other tabs are used once each. Screenshots at 1440 x 900 and
// 1024 x 600 go to e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const CUSTOMERS = 30;
const DAYS = 31;
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
const shift = (day, n) => { const [y, m, d] = day.split('-').map(Number); return new Date(Date.UTC(y, m - 1, d + n)).toISOString().slice(0, 10); };
const lastMonthOf = (day) => shift(`${day.slice(0, 8)}01`, -1).slice(0, 7);
// Thousandths of a quantity text, and its text back.
const millis = (q) => { const [w, f = ''] = q.split('.'); return Number(w) * 1000 + Number(f.padEnd(3, '0')); };

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/deliveryFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'delivery-month' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a month of 30 customers marked, some days offline, is billed once at the price of each day', { timeout: 600000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  await call('PATCH', `/businesses/${SHOP}`, { tradeSections: ['delivery'] });
  const today = istToday();
  const month = lastMonthOf(today);
  const first = `${month}-01`;
  const days = [];
  for (let d = first; days.length < DAYS && d <= today; d = shift(d, 1)) days.push(d);
  const inMonth = days.filter((d) => d.startsWith(month));
  const milk = await call('POST', '/products', { name: 'Cow Milk', unit: 'LTR', hsnCode: '0401', sellingPricePaise: 6000, isGstExempt: true });
  // The rise was set before the month began, as the shop would have set it then.
  await cloud.control('deliveryRate', { shopId: SHOP, productId: milk.id, fromDay: `${month}-16`, ratePaise: 6500 });
  const subs = []; const contacts = [];
  for (let i = 1; i <= CUSTOMERS; i++) {
    const c = await call('POST', '/contacts', { displayName: `House ${String(i).padStart(2, '0')}`, type: 'CUSTOMER', phone: `98250${String(10000 + i)}` });
    const s = await call('POST', '/delivery/subscriptions', {
      contactId: c.id, productId: milk.id, quantity: '1.5', days: [1, 2, 3, 4, 5, 6, 7], startOn: first, route: i <= 15 ? 'Ward 4' : 'Station Road', routeOrder: i,
    });
    subs.push(s.id); contacts.push(c.id);
  }

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.accept(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="delivery"]').click();
  await page.getByRole('heading', { name: "Today's delivery", level: 1 }).waitFor();
  const count = page.getByTestId('marked-count');
  const dayBox = page.getByLabel('Day', { exact: true });
  const reason = page.getByLabel(/more than 7 days back/);
  const openDay = async (day) => {
    await dayBox.fill(day);
    await until(`the sheet of ${day}`, async () => (await count.count()) && /of 30 marked$/.test(await count.innerText()), 20000);
    if (await reason.count() && !(await reason.inputValue())) await reason.fill('Marked from the paper book');
  };
  const row = (i) => page.locator(`tr[data-sub="${subs[i]}"]`);
  const markAll = async (left) => {
    await page.getByRole('button', { name: `Mark the whole round delivered (${left})` }).click();
  };
  const sent = (what) => until(what, async () => (await page.getByTestId('marks-waiting').count()) === 0, 30000);

  // Five days are read while online, then marked with the line cut; sent together once it is back.
  const offline = inMonth.slice(7, 12);
  for (const day of offline) await openDay(day);
  await browser.context.setOffline(true);
  for (const day of offline) {
    await openDay(day);
    await markAll(30);
  }
  await page.getByText('150 marks waiting to send').waitFor();
  await screenshotsAtSizes(page, 'delivery-month-offline');
  await browser.context.setOffline(false);
  await sent('the offline days sent');

  // The other days online: House 03 skips the 5th, House 05 takes 2.5 on the 20th.
  for (const day of days.filter((d) => !offline.includes(d))) {
    await openDay(day);
    let left = 30;
    if (day === `${month}-05`) { await row(2).getByRole('button', { name: 'Skip' }).click(); left -= 1; }
    if (day === `${month}-20`) {
      await row(4).getByLabel('Quantity today').fill('2.5');
      await row(4).getByRole('button', { name: 'Change' }).click();
      left -= 1;
    }
    if (left < 30) await until(`${day} rows marked`, async () => (await count.innerText()) === `${30 - left} of 30 marked`, 20000);
    await markAll(left);
    await until(`${day} marked`, async () => (await count.innerText()) === '30 of 30 marked', 20000);
    await sent(`${day} sent`);
  }

  // In the cloud: every customer holds one mark a day, as marked.
  const want = (i, day) => (i === 2 && day === `${month}-05` ? ['SKIPPED', '0'] : i === 4 && day === `${month}-20` ? ['CHANGED', '2.5'] : ['DELIVERED', '1.5']);
  for (const day of days) {
    const sheet = await call('GET', `/delivery/sheet?day=${day}`);
    assert.equal(sheet.items.length, CUSTOMERS, day);
    for (const r of sheet.items) {
      assert.ok(r.mark, `${day} ${r.customerName} is marked`);
      assert.deepEqual([r.mark.status, r.mark.quantity], want(subs.indexOf(r.subscriptionId), day), `${day} ${r.customerName}`);
    }
  }

  // Last month's bills, made on the desk.
  await page.getByRole('tab', { name: 'Month-end bills' }).click();
  await page.getByRole('heading', { name: 'Month-end bills', level: 1 }).waitFor();
  assert.equal(await page.getByLabel('Month', { exact: true }).inputValue(), month);
  await page.getByRole('button', { name: 'Make 30 bills' }).click();
  await page.getByText('30 bills made as drafts.').waitFor();
  const made = await call('GET', `/delivery/month-bills?month=${month}`);
  assert.equal(made.items.length, CUSTOMERS);
  assert.equal(made.counts.toBill, 0);
  // Worked out here from what was marked: thousandths of a litre by price, in paise.
  const rateOn = (day) => (day >= `${month}-16` ? 6500 : 6000);
  for (const r of made.items) {
    const i = contacts.indexOf(r.contactId);
    const byRate = new Map();
    for (const day of inMonth) {
      const [status, qty] = want(i, day);
      if (status !== 'SKIPPED') byRate.set(rateOn(day), (byRate.get(rateOn(day)) ?? 0) + millis(qty));
    }
    assert.equal(r.bill.state, 'draft', r.customerName);
    const inv = await call('GET', `/invoices/${r.bill.invoiceId}`);
    assert.equal(inv.invoiceDate, made.billDate);
    const got = new Map(inv.lines.map((l) => [l.unitPricePaise, millis(l.quantity)]));
    assert.deepEqual([...got.entries()].sort(), [...byRate.entries()].sort(), r.customerName);
    const billed = inv.lines.reduce((s, l) => s + l.lineTotalPaise, 0);
    const expected = [...byRate.entries()].reduce((s, [rate, m]) => s + Math.round((m * rate) / 1000), 0);
    assert.equal(billed, expected, r.customerName);
    assert.ok(Math.abs(inv.totalPaise - expected) < 100, `${r.customerName} total ${inv.totalPaise} against ${expected}`);
  }
  // A second run, whether from the desk or a retry, makes none.
  const again = await call('POST', '/delivery/month-bills', { month });
  assert.deepEqual([again.made.length, again.skipped.length], [0, CUSTOMERS]);
  assert.equal(await page.getByRole('button', { name: 'Make 0 bills' }).isDisabled(), true);
  const still = await call('GET', `/delivery/month-bills?month=${month}`);
  assert.deepEqual(still.items.map((r) => r.bill.invoiceId).sort(), made.items.map((r) => r.bill.invoiceId).sort());

  // House 01 paid ahead; issuing puts the advance against the bill by itself.
  await call('POST', '/delivery/wallets/top-up', { contactId: contacts[0], amountPaise: 50000, source: 'CASH' });
  await page.getByRole('button', { name: 'Issue all 30 bills' }).click();
  await page.getByText('30 bills issued.').waitFor();
  await page.getByRole('button', { name: 'Remind on WhatsApp' }).first().waitFor();
  await screenshotsAtSizes(page, 'delivery-month-bills');
  const issued = await call('GET', `/delivery/month-bills?month=${month}`);
  assert.ok(issued.items.every((r) => r.bill.state === 'issued' && r.bill.invoiceNumber));
  const h1 = issued.items.find((r) => r.contactId === contacts[0]);
  assert.equal(h1.bill.balanceDuePaise, h1.bill.totalPaise - 50000);
  assert.equal((await call('POST', '/delivery/month-bills/issue', { month })).issued.length, 0);

  // Collection by route, cans, a price change, an advance and a delivery boy.
  await page.getByRole('tab', { name: 'Collection by route' }).click();
  await page.getByText('30 of 30 owe money').waitFor();
  await page.getByRole('heading', { name: 'Station Road' }).waitFor();
  await screenshotsAtSizes(page, 'delivery-month-collection');

  await call('POST', '/delivery/subscriptions', { contactId: contacts[0], productId: milk.id, quantity: '2', days: [1, 4], startOn: today, route: 'Ward 4', tracksCans: true, openingCans: 3 });
  await page.getByRole('tab', { name: 'Cans with customers' }).click();
  await page.getByText('3 cans with customers').waitFor();
  await screenshotsAtSizes(page, 'delivery-month-cans');

  await page.getByRole('tab', { name: 'Price changes' }).click();
  await page.locator('#delivery-rate-item').fill('Cow');
  await page.getByRole('option', { name: /Cow Milk/ }).click();
  await page.getByLabel('New price starts on').fill(shift(today, 1));
  await page.locator('[name="ratePrice"]').fill('66');
  await page.locator('[name="rateNote"]').fill('Milk price rise');
  await page.getByRole('button', { name: 'Save the new price' }).click();
  await page.getByText('Coming').waitFor();
  await screenshotsAtSizes(page, 'delivery-month-prices');
  const rates = (await call('GET', '/delivery/rates')).items;
  assert.deepEqual(rates.map((r) => [r.fromDay, r.ratePaise, r.state]), [[shift(today, 1), 6600, 'upcoming'], [`${month}-16`, 6500, 'current']]);

  await page.getByRole('tab', { name: 'Advance wallet' }).click();
  await page.locator('#delivery-wallet-customer').fill('House 07');
  await page.getByRole('option', { name: /House 07/ }).click();
  await page.locator('[name="advance"]').fill('250');
  await page.getByLabel('Paid by').selectOption('UPI');
  await page.getByRole('button', { name: 'Take the advance' }).click();
  await page.getByTestId('wallet-card').getByText('Paid in advance: ₹250.00').waitFor();
  await page.getByText('Held in advance: ₹250.00').waitFor();
  await screenshotsAtSizes(page, 'delivery-month-wallet');

  await page.getByRole('tab', { name: 'Delivery boys' }).click();
  await page.getByLabel('Delivery boy for Station Road').selectOption({ label: 'Kiran Solanki' });
  await until('the route given', async () => (await call('GET', '/delivery/assignments')).items.some((a) => a.route === 'Station Road' && a.userId === 'usr_kiran'), 20000);
  await screenshotsAtSizes(page, 'delivery-month-round');

  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
