// The delivery desk in Chromium against the stand-in cloud, as a shop owner: a round of 30
// customers is marked for four days, two of them with the connection cut and one whose first send
// loses its reply; once back online every mark reaches the cloud, once per customer and day, with
// the skips and changed quantities as marked. Screenshots at 1440 x 900 and 1024 x 600 go to
// e2e/artifacts/. Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, until, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_ganesh';
const CUSTOMERS = 30;
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
const back = (day, n) => { const [y, m, d] = day.split('-').map(Number); return new Date(Date.UTC(y, m - 1, d - n)).toISOString().slice(0, 10); };

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/deliveryFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'delivery' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('a round of 30 marked over four days, some offline, reaches the cloud once', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  await call('PATCH', `/businesses/${SHOP}`, { tradeSections: ['delivery'] });
  const today = istToday();
  const milk = await call('POST', '/products', { name: 'Cow Milk', unit: 'LTR', hsnCode: '0401', sellingPricePaise: 6000 });
  const subs = [];
  for (let i = 1; i <= CUSTOMERS; i++) {
    const c = await call('POST', '/contacts', { displayName: `House ${String(i).padStart(2, '0')}`, type: 'CUSTOMER' });
    const s = await call('POST', '/delivery/subscriptions', {
      contactId: c.id, productId: milk.id, quantity: '1.5', days: [1, 2, 3, 4, 5, 6, 7], startOn: back(today, 10),
      route: i <= 15 ? 'Ward 4' : 'Station Road', routeOrder: i,
    });
    subs.push(s.id);
  }

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  page.on('dialog', (d) => { void d.accept(); });
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="delivery"]').click();
  await page.getByRole('heading', { name: "Today's delivery", level: 1 }).waitFor();
  const count = page.getByTestId('marked-count');
  const dayBox = page.getByLabel('Day', { exact: true });
  const openDay = async (day) => {
    await dayBox.fill(day);
    await until(`the sheet of ${day}`, async () => (await count.count()) && /of 30 marked$/.test(await count.innerText()), 20000);
  };
  const row = (i) => page.locator(`tr[data-sub="${subs[i]}"]`);

  // Day 1, online: the whole round at once.
  await openDay(back(today, 3));
  await screenshotsAtSizes(page, 'delivery-sheet');
  await page.getByRole('button', { name: 'Mark the whole round delivered (30)' }).click();
  await until('day 1 marked', async () => (await count.innerText()) === '30 of 30 marked', 20000);

  // Day 2, read online, then marked with the connection cut: one skip, one changed quantity, the rest at once.
  await openDay(back(today, 2));
  await browser.context.setOffline(true);
  await page.getByText('You are offline. Marks are saved on this computer and sent when you connect.').waitFor();
  await row(2).getByRole('button', { name: 'Skip' }).click();
  await row(4).getByLabel('Quantity today').fill('2.500');
  await row(4).getByRole('button', { name: 'Change' }).click();
  await page.getByRole('button', { name: 'Mark the whole round delivered (28)' }).click();
  await page.getByText('30 marks waiting to send').waitFor();
  await row(2).getByText('Skipped').waitFor();
  await screenshotsAtSizes(page, 'delivery-sheet-offline');
  await browser.context.setOffline(false);
  await until('day 2 sent', async () => (await page.getByTestId('marks-waiting').count()) === 0, 30000);

  // Day 3: the first send of the marks reaches the cloud but its reply is lost.
  await openDay(back(today, 1));
  let cut = 1;
  await page.route('**/delivery/marks', async (route) => {
    if (cut-- > 0) { await route.fetch(); await route.abort('connectionreset'); } else await route.continue();
  });
  await page.getByRole('button', { name: 'Mark the whole round delivered (30)' }).click();
  await page.getByText('30 marks waiting to send').waitFor();
  // A lost reply reads as a lost line: the marks stay waiting until the cloud is seen again.
  await until('day 3 sent', async () => {
    if (!(await page.getByTestId('marks-waiting').count())) return true;
    const send = page.getByRole('button', { name: 'Send now' });
    if (await send.count()) await send.click().catch(() => undefined);
    return false;
  }, 60000);
  await page.unroute('**/delivery/marks');

  // Today, read online and marked offline row by row for half the round, the rest after the line returns.
  await openDay(today);
  await browser.context.setOffline(true);
  await page.getByText('You are offline. Marks are saved on this computer and sent when you connect.').waitFor();
  for (let i = 0; i < 15; i++) await row(i).getByRole('button', { name: 'Delivered', exact: true }).click();
  await page.getByText('15 marks waiting to send').waitFor();
  await browser.context.setOffline(false);
  await until('today half sent', async () => (await page.getByTestId('marks-waiting').count()) === 0, 30000);
  await page.getByRole('button', { name: 'Mark the whole round delivered (15)' }).click();
  await until('today marked', async () => (await count.innerText()) === '30 of 30 marked' && (await page.getByTestId('marks-waiting').count()) === 0, 20000);

  // In the cloud: every customer holds one mark a day, as marked.
  for (const [n, day] of [3, 2, 1, 0].map((k) => [k, back(today, k)])) {
    const sheet = await call('GET', `/delivery/sheet?day=${day}`);
    assert.equal(sheet.items.length, CUSTOMERS);
    for (const r of sheet.items) {
      assert.ok(r.mark, `${day} ${r.customerName} is marked`);
      const i = subs.indexOf(r.subscriptionId);
      const want = n === 2 && i === 2 ? ['SKIPPED', '0'] : n === 2 && i === 4 ? ['CHANGED', '2.5'] : ['DELIVERED', '1.5'];
      assert.deepEqual([r.mark.status, r.mark.quantity], want, `${day} ${r.customerName}`);
    }
  }
  const month = await call('GET', `/delivery/subscriptions/${subs[4]}/month?month=${today.slice(0, 7)}`);
  const marked = month.calendar.filter((c) => c.mark).length;
  assert.ok(marked >= 1 && marked <= 4);

  // The customers tab and a customer's page.
  await page.getByRole('tab', { name: 'Delivery customers' }).click();
  await page.getByRole('cell', { name: /House 05/ }).waitFor();
  await screenshotsAtSizes(page, 'delivery-customers');
  await page.getByRole('cell', { name: /House 05/ }).click();
  await page.getByRole('heading', { name: 'House 05', level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Customer holiday' }).click();
  await screenshotsAtSizes(page, 'delivery-customer');
  // A new customer from the add form: weekly on Tuesday, with water cans.
  const verma = await call('POST', '/contacts', { displayName: 'Verma Niwas', type: 'CUSTOMER' });
  await page.getByRole('button', { name: 'Not now' }).click();
  await page.getByRole('button', { name: '← All delivery customers' }).click();
  await page.getByRole('button', { name: '+ Add delivery customer' }).click();
  await page.getByRole('heading', { name: 'Add delivery customer' }).waitFor();
  await page.locator('#delivery-customer').fill('Verma');
  await page.getByRole('option', { name: /Verma Niwas/ }).click();
  await page.locator('#delivery-item').fill('Cow');
  await page.getByRole('option', { name: /Cow Milk/ }).click();
  await page.getByLabel('How often').selectOption('weekdays');
  await page.getByRole('group', { name: 'Days of the week' }).getByRole('button', { name: 'Tue' }).click();
  await page.getByRole('switch').check();
  await page.locator('[name="quantity"]').fill('2.5');
  const save = page.getByRole('button', { name: 'Save delivery customer' });
  assert.equal(await save.isDisabled(), true);  // cans are counted whole
  await page.locator('[name="quantity"]').fill('2');
  await page.locator('[name="route"]').fill('Ward 4');
  await screenshotsAtSizes(page, 'delivery-add');
  await save.click();
  await page.getByRole('heading', { name: 'Verma Niwas', level: 1 }).waitFor();
  await page.getByText('Cow Milk · 2 LTR each time · Weekly, on Tue').waitFor();
  const made = (await call('GET', '/delivery/subscriptions?search=Verma')).items;
  assert.equal(made.length, 1);
  assert.deepEqual([made[0].contactId, made[0].usualQuantity, made[0].days, made[0].tracksCans], [verma.id, '2', [2], true]);
  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
