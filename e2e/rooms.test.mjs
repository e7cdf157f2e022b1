// The rooms desk in Chromium against the stand-in cloud, as a lodge's owner: a room set up with a
// weekend price, a guest booked for three nights across a weekend who pays an advance of Rs 1,000,
// checks in, has two dishes charged from the restaurant and checks out; one checkout bill holds
// the nights at their own prices and the dishes, the advance is put against it, and a second
// booking of the room for the second night is refused. The stand-in's day is set by a test hook,
// so nothing waits on the clock. Screenshots at 1440 x 900 and 1024 x 600 go to e2e/artifacts/.
// Talks only to 127.0.0.1.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { ROOT, freePort, launchBrowser, screenshotsAtSizes, watchDesk } from './lib.mjs';
import { startDevcloud } from './devcloud.mjs';
import { serveFramePage } from './framePage.mjs';
import { ownerSession } from './deskSession.mjs';

const SHOP = 'biz_annapoorna';
const istToday = () => new Date(Date.now() + 330 * 60_000).toISOString().slice(0, 10);
const shift = (day, n) => { const [y, m, d] = day.split('-').map(Number); return new Date(Date.UTC(y, m - 1, d + n)).toISOString().slice(0, 10); };
const weekday = (day) => new Date(`${day}T12:00:00Z`).getUTCDay();  // 0 Sunday ... 4 Thursday

let cloud; let web; let browser;
before(async () => {
  cloud = await startDevcloud({ port: await freePort() });
  web = await serveFramePage({ frame: join(ROOT, 'e2e/roomsFrame.testkit.tsx'), apiBase: cloud.apiBase, name: 'rooms' });
  browser = await launchBrowser();
});
after(async () => { await browser?.close(); web?.stop(); await cloud?.stop(); });

test('three nights across a weekend, two dishes and an advance make one checkout bill', { timeout: 300000 }, async () => {
  const { call, signIn } = await ownerSession(cloud, browser, web.url, SHOP);
  await call('PATCH', `/businesses/${SHOP}`, { tradeSections: ['rooms'] });
  await call('POST', '/service-items', { name: 'Deluxe room - per night', sacCode: '996311', sellingPricePaise: 200000, defaultGstRateBps: 500 });
  const guest = await call('POST', '/contacts', { displayName: 'Asha Menon', type: 'CUSTOMER', phone: '9876501234', stateCode: '29' });
  // A Thursday at least a week back: Thursday's night at the tariff, Friday's and Saturday's at the weekend price.
  let thursday = shift(istToday(), -7);
  while (weekday(thursday) !== 4) thursday = shift(thursday, -1);
  const sunday = shift(thursday, 3);

  const page = await signIn();
  const { missing, errors } = watchDesk(page, cloud.apiBase);
  await page.getByRole('navigation', { name: 'Counter' }).waitFor({ timeout: 20000 });
  await page.locator('[data-desk="rooms"]').click();
  await page.getByRole('heading', { name: 'Room board', level: 1 }).waitFor();
  await page.getByText('No rooms yet', { exact: true }).waitFor();
  await screenshotsAtSizes(page, 'rooms-empty');

  // The room and its weekend price, on the set-up.
  await page.getByRole('button', { name: 'Add rooms' }).click();
  await page.getByRole('heading', { name: 'Rooms & tariffs' }).waitFor();
  await page.getByRole('button', { name: '+ Add room' }).click();
  await page.getByLabel('Room no.').fill('101');
  await page.getByLabel('Type').fill('Deluxe AC');
  await page.getByLabel('Tariff a night (a service)').selectOption({ label: 'Deluxe room - per night · ₹2,000.00' });
  await page.getByRole('button', { name: '+ Weekend price' }).click();
  await page.getByLabel('Price a night (in rupees)').fill('2500');
  await screenshotsAtSizes(page, 'rooms-setup-form');
  await page.getByRole('button', { name: 'Save room' }).click();
  await page.getByRole('cell', { name: 'Deluxe room - per night' }).waitFor();

  // Booked on Thursday for three nights, with an ID and an advance, and checked in.
  await cloud.control('roomsToday', { day: thursday });
  await page.getByRole('button', { name: '← Room board' }).click();
  await page.getByRole('button', { name: '+ Book a room' }).click();
  await page.getByRole('heading', { name: 'Book a room' }).waitFor();
  await page.locator('#stay-guest').fill('Asha');
  await page.getByRole('option', { name: /Asha Menon/ }).click();
  await page.getByLabel(/^Room/).selectOption({ label: '101 · Deluxe AC' });
  await page.getByLabel('Check-in').fill(thursday);
  await page.getByLabel('Check-out').fill(sunday);
  await page.getByLabel('Guests').fill('2');
  await page.getByLabel('ID proof').selectOption('AADHAAR');
  await page.getByLabel('Last 4 characters of the ID').fill('1234');
  await page.getByText('3 nights').waitFor();
  await screenshotsAtSizes(page, 'rooms-booking-form');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByRole('heading', { name: /^Stay ST-\d+/ }).waitFor();
  const stayId = new URL(page.url()).hash.match(/rs_[A-Za-z0-9]+/)?.[0]
    ?? (await call('GET', '/room-stays?status=BOOKED')).items.find((s) => s.customerName === 'Asha Menon').id;
  await page.getByRole('button', { name: 'Take advance' }).click();
  await page.getByLabel('Amount (₹)').fill('1000');
  await page.getByRole('button', { name: 'Save advance' }).click();
  await page.getByText(/^Receipt voucher RV\//).waitFor();
  await page.getByRole('button', { name: 'Check in', exact: true }).click();
  await page.getByRole('button', { name: 'Check out', exact: true }).waitFor();

  // Two dishes from the restaurant, charged to the room.
  const order = `ord_e2e_${Date.now()}`;
  await call('POST', '/restaurant/sync', {
    orders: [{ id: order, orderType: 'TAKEAWAY', tableId: null, status: 'OPEN', tokenNumber: 5 }],
    kots: [{ id: `${order}_k`, orderId: order, kotNumber: 1, stationId: 'ks_an_kitchen', status: 'OPEN' }],
    items: [
      { id: `${order}_1`, orderId: order, productId: 'pr_an_dosa', quantity: '1', status: 'SENT', kotId: `${order}_k` },
      { id: `${order}_2`, orderId: order, productId: 'pr_an_coffee', quantity: '1', status: 'SENT', kotId: `${order}_k` },
    ],
  });
  await call('POST', `/restaurant/orders/${order}/charge-to-room`, { stayId });
  await page.getByRole('button', { name: '← Room board' }).click();
  await page.getByRole('button', { name: 'Stays' }).click();
  await page.getByRole('cell', { name: 'Asha Menon' }).click();
  await page.getByText('Restaurant orders on this room').waitFor();
  await page.getByText('1 × Masala dosa, 1 × Filter coffee').waitFor();
  await page.getByTestId('night-prices').waitFor();
  await screenshotsAtSizes(page, 'rooms-stay-in');

  // Another guest for the second night of the same room is refused by the cloud.
  await page.getByRole('button', { name: '← Room board' }).click();
  await page.getByRole('button', { name: '+ Book a room' }).click();
  await page.locator('#stay-guest').fill('Walk-in');
  await page.getByRole('option', { name: /Walk-in customer/ }).first().click();
  await page.getByLabel(/^Room/).selectOption({ label: '101 · Deluxe AC' });
  await page.getByLabel('Check-in').fill(shift(thursday, 1));
  await page.getByLabel('Check-out').fill(shift(thursday, 2));
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByRole('alert').filter({ hasText: `Room 101 is already booked for the night of ${shift(thursday, 1)}.` }).waitFor();
  await screenshotsAtSizes(page, 'rooms-booking-refused');
  const open = await call('GET', '/room-stays?status=OPEN');
  assert.equal(open.items.filter((s) => s.roomNumber === '101').length, 1, 'no second booking of room 101');
  await page.getByRole('button', { name: 'Cancel', exact: true }).click();

  // Sunday: checked out, the one bill made, issued, and the advance put against it.
  await cloud.control('roomsToday', { day: sunday });
  await page.getByRole('heading', { name: 'Room board', level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Stays' }).click();
  await page.getByRole('cell', { name: 'Asha Menon' }).click();
  await page.getByRole('button', { name: 'Check out', exact: true }).click();
  await page.getByRole('button', { name: 'Make the checkout bill' }).click();
  await page.getByText(/This makes a draft bill: 3 nights/).waitFor();
  await page.getByRole('button', { name: 'Yes, make the draft bill' }).click();
  await page.waitForFunction(() => !document.querySelector('.rooms-stay'));
  const stay = await call('GET', `/room-stays/${stayId}`);
  const invoiceId = stay.invoice.id;
  assert.equal(stay.invoice.status, 'DRAFT');
  // A second ask makes no second bill.
  assert.equal((await call('POST', `/room-stays/${stayId}/convert-to-invoice`, {})).invoiceId, invoiceId);
  await call('POST', `/invoices/${invoiceId}/issue`, {});

  await page.locator('[data-desk="rooms"]').click();
  await page.getByRole('button', { name: 'Stays' }).click();
  await page.getByRole('tab', { name: 'Checked out' }).click();
  await page.getByRole('cell', { name: 'Asha Menon' }).click();
  await page.getByRole('button', { name: 'Put the advance against the bill' }).click();
  await page.getByRole('button', { name: 'Put the advance against the bill' }).waitFor({ state: 'detached' });
  await screenshotsAtSizes(page, 'rooms-stay-billed');

  // The test's own sums: the nights at 2,000, 2,500 and 2,500 before 5% GST, the dishes at their menu prices (GST inside).
  const bill = await call('GET', `/invoices/${invoiceId}`);
  const nights = bill.lines.filter((l) => l.serviceItemId);
  assert.deepEqual(nights.map((l) => l.unitPricePaise), [200000, 250000, 250000]);
  const dishes = bill.lines.filter((l) => l.productId).map((l) => [l.name, l.unitPricePaise]);
  assert.deepEqual(dishes, [['Masala dosa', 9000], ['Filter coffee', 3500]]);
  const nightsWithGst = (200000 + 250000 + 250000) * 105 / 100;
  const total = nightsWithGst + 9000 + 3500;
  assert.equal(bill.totalPaise, total);
  assert.equal(bill.balanceDuePaise, total - 100000);
  const after = await call('GET', `/room-stays/${stayId}`);
  assert.equal(after.invoice.balanceDuePaise, total - 100000);
  assert.equal(after.advances[0].unappliedAmountPaise, 0);

  // The board of Sunday and its night audit.
  await page.getByRole('button', { name: '← Room board' }).click();
  await page.getByLabel('Day', { exact: true }).fill(sunday);
  await page.locator('[data-room="101"]').getByText('Dirty', { exact: true }).waitFor();
  await screenshotsAtSizes(page, 'rooms-board');
  await page.getByRole('tab', { name: 'Calendar' }).click();
  await page.locator('.rooms-calendar').waitFor();
  await screenshotsAtSizes(page, 'rooms-calendar');
  await page.getByRole('tab', { name: 'Who is in & night audit' }).click();
  await page.getByText('Nobody is in the house.').waitFor();
  await screenshotsAtSizes(page, 'rooms-audit');

  await cloud.control('roomsToday', { day: null });
  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
});
