// The restaurant as its staff use it, in Chromium against the stand-in cloud: a captain takes
// table 4 and sends its dishes to the kitchen, the Grill's network printer (a listener of this
// test) gets the KOT's exact bytes, the owner cancels a sent dish and the Grill gets its cancel
// slip; with the cloud cut off the captain takes table 6, which reaches the cloud once when it
// returns, and the owner's floor on another profile shows both tables taken. The screens are
// photographed at two window sizes on the way. Loopback only.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { screenshotsAtSizes, startPreview, until } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { launchWithRawPrint, startFakePrinter, waitForJobs } from './fakePrinter.mjs';

const PIN = '4826';
const CAPTAIN = 'lakshmi@annapoorna-kitchen.example';
const OWNER = 'prakash@annapoorna-kitchen.example';
const GRILL = 'ks_an_grill';
const KITCHEN = 'ks_an_kitchen';

let cloud; let web; let grill; let kitchen; let captain; let owner;
before(async () => {
  process.env.DEVCLOUD_DEMO_PIN = PIN;
  cloud = await startDevcloud();
  web = await startPreview();
  grill = await startFakePrinter();
  kitchen = await startFakePrinter();
  // Each station's own network printer, as this computer's printer settings name them.
  const printers = {
    'vq.thermalPrinter': '1', 'vq.thermalPrinter.via': 'port',
    'morvanta.kotNet': JSON.stringify({ [GRILL]: `127.0.0.1:${grill.port}`, [KITCHEN]: `127.0.0.1:${kitchen.port}` }),
  };
  captain = await launchWithRawPrint(cloud.apiBase, printers);
  owner = await launchWithRawPrint(cloud.apiBase, printers);
});
after(async () => {
  await captain?.close(); await owner?.close();
  web?.stop(); await cloud?.stop();
  await grill?.stop(); await kitchen?.stop();
});

// ---- the slip as the kitchen's printer must get it, written here from the slip's layout

const ascii = (s) => [...Buffer.from(s, 'latin1')];
const pair = (left, right, width = 48) => {
  const l = left.slice(0, Math.max(width - right.length - 1, 1));
  return l + ' '.repeat(Math.max(width - l.length - right.length, 1)) + right;
};
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const indiaTime = (ms) => {
  const d = new Date(ms + 330 * 60000);
  return `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]} ${String(d.getUTCHours()).padStart(2, '0')}:${String(d.getUTCMinutes()).padStart(2, '0')}`;
};

function kotSlip({ number, station, where, time, items, cancelled = false }) {
  const out = [27, 64, 27, 97, 1, 27, 69, 1, 29, 33, 17, ...ascii(`${cancelled ? 'CANCEL KOT' : 'KOT'} ${number}`), 10, 29, 33, 0];
  out.push(...ascii(station.toUpperCase()), 10, 27, 69, 0, 27, 97, 0, ...ascii(pair(where, time)), 10);
  const rule = [...ascii('-'.repeat(48)), 10];
  out.push(...rule);
  for (const it of items) {
    out.push(27, 69, 1, 29, 33, 1, ...ascii(`${it.qty} x ${it.name}`), 10, 29, 33, 0, 27, 69, 0);
    if (it.note) out.push(...ascii(`  >> ${it.note}`), 10);
  }
  out.push(...rule, ...ascii(pair(`${items.length} item${items.length === 1 ? '' : 's'}`, cancelled ? 'DO NOT MAKE' : '')), 10);
  out.push(10, 10, 10, 29, 86, 66, 0);
  return Buffer.from(out);
}

/** The time printed on a slip's where line, checked to be a minute within the send. */
function slipTimeOf(job, where, from, to) {
  const m = new RegExp(`${where} +(\\d{1,2} [A-Z][a-z]{2} \\d\\d:\\d\\d)\\n`).exec(job.toString('latin1'));
  assert.ok(m, `no where line for ${where} in ${JSON.stringify(job.toString('latin1'))}`);
  const minutes = new Set();
  for (let t = from - 60000; t <= to + 60000; t += 30000) minutes.add(indiaTime(t));
  assert.ok(minutes.has(m[1]), `printed ${m[1]}, sent between ${indiaTime(from)} and ${indiaTime(to)}`);
  return m[1];
}

const slipText = (job) => job.toString('latin1').replace(/[\x00-\x09\x0b-\x1f]/g, '');

// ---- the app as its users drive it

async function signIn(browser, email, staff) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(web.url);
  await page.getByLabel('Email or mobile number').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(cloud.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
  await page.getByRole('button', { name: new RegExp(staff) }).click();
  await page.keyboard.type(PIN);
  await page.keyboard.press('Enter');
  await page.locator('.floor-card').first().waitFor({ timeout: 20000 });
  return page;
}

const card = (page, name) => page.locator('.floor-card').filter({ has: page.locator('.floor-card-name', { hasText: new RegExp(`^${name}$`) }) });
const dishRow = (page, name) => page.locator('.ro-dish').filter({ hasText: name });

async function addDish(page, name, qty = '1') {
  const before = await page.locator('.ro-dish').count();
  if (qty !== '1') await page.getByLabel('Quantity', { exact: true }).fill(qty);
  await page.locator('.ro-card-main').filter({ hasText: name }).click();
  await until(`${name} on the order`, async () => (await page.locator('.ro-dish').count()) > before, 10000);
}

async function openTable(page, name) {
  await card(page, name).click();
  await page.getByRole('heading', { name: `Table ${name}` }).waitFor({ timeout: 15000 });
}

/** The shop's restaurant orders as the cloud holds them. */
async function cloudOrders() {
  const { accessToken } = await cloud.login(OWNER);
  const out = [];
  let q = new URLSearchParams({ since: '1970-01-01T00:00:00.000Z' });
  for (let i = 0; i < 50; i += 1) {
    const r = await cloud.request('GET', `/sync/changes?${q}`, undefined, accessToken);
    assert.equal(r.status, 200, JSON.stringify(r.body));
    out.push(...(r.body.data.changes.restaurantOrders ?? []));
    if (!r.body.data.hasMore) break;
    q = new URLSearchParams({ since: r.body.data.nextCursor.since, sinceId: r.body.data.nextCursor.sinceId ?? '' });
  }
  return out;
}

let captainPage; let ownerPage;

test('a captain sends table 4 to the kitchen; the Grill prints its KOT and, when the owner cancels a dish, its cancel slip', { timeout: 90000 }, async () => {
  captainPage = await signIn(captain, CAPTAIN, 'Lakshmi');
  const page = captainPage;
  await page.getByText('Captain — take orders and send them to the kitchen').waitFor();
  await openTable(page, '4');
  await addDish(page, 'Paneer tikka', '2');
  await addDish(page, 'Chicken kebab');
  await addDish(page, 'Masala dosa');
  const from = Date.now();
  await page.getByRole('button', { name: 'Send KOT (3)' }).click();
  await page.getByRole('status').filter({ hasText: 'KOT 1, 2 sent to the kitchen.' }).waitFor({ timeout: 15000 });
  assert.equal(await waitForJobs(grill, 1), 1, 'the Grill printer got one KOT');
  assert.equal(await waitForJobs(kitchen, 1), 1, 'the Kitchen printer got one KOT');
  const to = Date.now();

  const grillTime = slipTimeOf(grill.jobs[0], 'Table 4', from, to);
  assert.deepEqual(grill.jobs[0], kotSlip({ number: 1, station: 'Grill', where: 'Table 4', time: grillTime,
    items: [{ qty: '2', name: 'Paneer tikka' }, { qty: '1', name: 'Chicken kebab' }] }), slipText(grill.jobs[0]));
  const kitchenTime = slipTimeOf(kitchen.jobs[0], 'Table 4', from, to);
  assert.deepEqual(kitchen.jobs[0], kotSlip({ number: 2, station: 'Kitchen', where: 'Table 4', time: kitchenTime,
    items: [{ qty: '1', name: 'Masala dosa' }] }), slipText(kitchen.jobs[0]));

  // A captain may not cancel a dish the kitchen has, nor bill.
  await until('the dishes marked sent', async () => (await dishRow(page, 'Chicken kebab').textContent()).includes('KOT 1'));
  assert.equal(await dishRow(page, 'Chicken kebab').getByRole('button', { name: 'Cancel' }).count(), 0);
  assert.equal(await page.getByRole('button', { name: 'Print bill' }).count(), 0);
  await screenshotsAtSizes(page, 'restaurant-running-captain');

  // The owner, on a computer of his own, cancels the kebab; the Grill gets the cancel slip.
  ownerPage = await signIn(owner, OWNER, 'Prakash');
  const o = ownerPage;
  await until('table 4 taken on the owner\'s floor', async () => (await card(o, '4').getAttribute('class')).includes('busy'), 20000);
  await openTable(o, '4');
  await dishRow(o, 'Chicken kebab').getByRole('button', { name: 'Cancel' }).click();
  const dialog = o.getByRole('dialog', { name: 'Cancel Chicken kebab' });
  await dialog.waitFor();
  await screenshotsAtSizes(o, 'restaurant-running-cancel-panel');
  await dialog.getByRole('button', { name: 'Wrong order' }).click();
  const pin = dialog.getByLabel('Your app-lock PIN');
  if (await pin.count()) await pin.fill(PIN);
  const cancelFrom = Date.now();
  await dialog.getByRole('button', { name: 'Cancel dish' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(await waitForJobs(grill, 2), 2, 'the Grill printer got the cancel slip');
  const cancelTime = slipTimeOf(grill.jobs[1], 'Table 4', cancelFrom, Date.now());
  assert.deepEqual(grill.jobs[1], kotSlip({ number: 1, station: 'Grill', where: 'Table 4', time: cancelTime, cancelled: true,
    items: [{ qty: '1', name: 'Chicken kebab', note: 'Wrong order' }] }), slipText(grill.jobs[1]));
  assert.equal(kitchen.jobs.length, 1, 'the Kitchen is not told of a Grill dish');
  await dishRow(o, 'Chicken kebab').getByText('Cancelled — Wrong order').waitFor();

  const held = await until('the cancel in the cloud', async () => {
    const t4 = (await cloudOrders()).filter((r) => r.tableId === 'rt_an_4');
    return t4.length === 1 && t4[0].items.some((d) => d.status === 'VOID') ? t4[0] : null;
  }, 15000);
  assert.deepEqual(held.items.map((d) => [d.name, d.quantity, d.status]).sort(),
    [['Chicken kebab', '1', 'VOID'], ['Masala dosa', '1', 'SENT'], ['Paneer tikka', '2', 'SENT']]);
  assert.deepEqual(held.kots.map((k) => [k.kotNumber, k.stationId]).sort(), [[1, GRILL], [2, KITCHEN]]);
  assert.deepEqual([...page.errors, ...o.errors], []);
});

test('with the cloud cut off table 6 is taken and sent to the kitchen; it reaches the cloud once, and the other floor shows both tables', { timeout: 90000 }, async () => {
  const page = captainPage;
  assert.ok(page && ownerPage, 'the first test signed both in');
  await page.getByRole('button', { name: 'Back to tables' }).click();
  await card(page, '6').waitFor();
  await captain.context.setOffline(true);
  try {
    await openTable(page, '6');
    await addDish(page, 'Idli vada');
    await addDish(page, 'Filter coffee', '2');
    const from = Date.now();
    await page.getByRole('button', { name: 'Send KOT (2)' }).click();
    await page.getByRole('status').filter({ hasText: 'KOT 3 sent to the kitchen.' }).waitFor({ timeout: 15000 });
    assert.equal(await waitForJobs(kitchen, 2), 2, 'the Kitchen printed while the cloud was out of reach');
    const time = slipTimeOf(kitchen.jobs[1], 'Table 6', from, Date.now());
    assert.deepEqual(kitchen.jobs[1], kotSlip({ number: 3, station: 'Kitchen', where: 'Table 6', time,
      items: [{ qty: '1', name: 'Idli vada' }, { qty: '2', name: 'Filter coffee' }] }), slipText(kitchen.jobs[1]));
    await page.getByText(/changes? waiting to be sent/).waitFor();
    await screenshotsAtSizes(page, 'restaurant-running-offline');
    assert.equal((await cloudOrders()).filter((r) => r.tableId === 'rt_an_6').length, 0, 'nothing reached the cloud');
  } finally {
    await captain.context.setOffline(false);
  }

  const t6 = await until('table 6 in the cloud', async () => {
    const rows = (await cloudOrders()).filter((r) => r.tableId === 'rt_an_6');
    return rows.length > 0 && rows[0].items.length === 2 && rows[0].kots.length === 1 ? rows : null;
  }, 30000);
  await until('nothing waiting on the captain\'s computer', async () => (await page.getByText(/changes? waiting to be sent/).count()) === 0, 15000);
  const again = (await cloudOrders()).filter((r) => r.tableId === 'rt_an_6');
  assert.equal(again.length, 1, 'one order for table 6');
  assert.equal(t6[0].id, again[0].id);
  assert.deepEqual(again[0].items.map((d) => [d.name, d.quantity, d.status]).sort(), [['Filter coffee', '2', 'SENT'], ['Idli vada', '1', 'SENT']]);
  assert.equal(new Set(again[0].items.map((d) => d.id)).size, 2);
  assert.deepEqual(again[0].kots.map((k) => k.kotNumber), [3]);

  // The owner's floor, on its own profile, shows both tables taken once it has pulled.
  const o = ownerPage;
  await o.getByRole('button', { name: 'Back to tables' }).click();
  await until('tables 4 and 6 taken on the owner\'s floor', async () => {
    const busy = await o.locator('.floor-card.busy .floor-card-name').allTextContents();
    return busy.join(',') === '4,6';
  }, 30000);
  assert.deepEqual([...page.errors, ...o.errors], []);
});

test('the floor\'s screens at both window sizes, and their keys', { timeout: 90000 }, async () => {
  const o = ownerPage;
  assert.ok(o, 'the first test signed the owner in');
  await o.locator('.floor-card.busy').first().waitFor();
  await screenshotsAtSizes(o, 'restaurant-tables');

  // Tab from the header's first button reaches the table cards.
  await o.getByRole('button', { name: 'Bookings and waiting list' }).focus();
  const reached = [];
  for (let i = 0; i < 12; i += 1) {
    await o.keyboard.press('Tab');
    reached.push(await o.evaluate(() => document.activeElement?.className ?? ''));
    if (reached.at(-1).includes('floor-card')) break;
  }
  assert.ok(reached.at(-1).includes('floor-card'), `tab order: ${reached.join(' | ')}`);
  await o.keyboard.press('Enter');
  await o.getByRole('heading', { name: /^Table \d$/ }).waitFor();
  await o.getByRole('button', { name: 'Back to tables' }).click();

  await o.getByRole('button', { name: 'New takeaway' }).click();
  const form = o.getByRole('form', { name: 'New takeaway' });
  await form.waitFor();
  await form.getByLabel('Customer name').fill('Ravi');
  await screenshotsAtSizes(o, 'restaurant-takeaway-form');
  await o.keyboard.press('Escape');
  await form.waitFor({ state: 'detached' });
  await o.getByRole('button', { name: 'New delivery' }).click();
  await screenshotsAtSizes(o, 'restaurant-delivery-form');
  await o.getByRole('button', { name: 'Cancel', exact: true }).click();

  await o.getByRole('button', { name: 'Bookings and waiting list' }).click();
  await o.getByText('Iyer family').first().waitFor({ timeout: 15000 });
  await screenshotsAtSizes(o, 'restaurant-bookings');
  await o.getByRole('button', { name: 'Give a table' }).first().click();
  const seat = o.getByRole('dialog', { name: 'Pick a table' });
  await seat.waitFor();
  await o.keyboard.press('Escape');
  await seat.waitFor({ state: 'detached' });
  await o.getByRole('button', { name: 'Bookings and waiting list' }).click();

  // The running order with dishes, and with the discount panel open; Escape closes it.
  await openTable(o, '4');
  await screenshotsAtSizes(o, 'restaurant-running');
  await o.getByRole('button', { name: 'Discount & service charge' }).click();
  const discount = o.getByRole('dialog', { name: 'Discount & service charge' });
  await discount.waitFor();
  await screenshotsAtSizes(o, 'restaurant-running-discount-panel');
  await o.keyboard.press('Escape');
  await discount.waitFor({ state: 'detached' });
  assert.deepEqual(o.errors, []);
});
