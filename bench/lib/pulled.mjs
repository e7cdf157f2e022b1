// How many items the page's local store holds, and waiting for the app's own sync to pull them all
// (a pull takes at most 200 pages; "online" asks for the next run).
export const storedRows = (page, store) => page.evaluate((name) => new Promise((resolve) => {
  const r = indexedDB.open('quorvel-local');
  r.onsuccess = () => {
    const db = r.result;
    if (!db.objectStoreNames.contains(name)) { db.close(); resolve(0); return; }
    const c = db.transaction(name).objectStore(name).count();
    c.onsuccess = () => { db.close(); resolve(c.result); };
    c.onerror = () => { db.close(); resolve(0); };
  };
  r.onerror = () => resolve(0);
}), store);
export const storedProducts = (page) => storedRows(page, 'products');

export async function waitForPull(page, items, limitMs = 600_000) {
  const t0 = Date.now();
  for (;;) {
    const n = await storedProducts(page);
    if (n >= items) return Date.now() - t0;
    if (Date.now() - t0 > limitMs) throw new Error(`only ${n} items pulled in ${Math.round(limitMs / 60000)} minutes`);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await new Promise((r) => setTimeout(r, 2000));
  }
}

/** Waits until the app's own pull has caught up with the cloud (a pull takes at most 200 pages). */
export async function waitForCaughtUp(page, limitMs = 600_000) {
  const t0 = Date.now();
  const caughtUp = () => page.evaluate(() => new Promise((resolve) => {
    const r = indexedDB.open('quorvel-local');
    r.onsuccess = () => {
      const db = r.result;
      if (!db.objectStoreNames.contains('meta')) { db.close(); resolve(false); return; }
      const g = db.transaction('meta').objectStore('meta').get('pull_caught_up_v1');
      g.onsuccess = () => { db.close(); resolve(g.result?.value === true); };
      g.onerror = () => { db.close(); resolve(false); };
    };
    r.onerror = () => resolve(false);
  }));
  for (;;) {
    if (await caughtUp()) return Date.now() - t0;
    if (Date.now() - t0 > limitMs) throw new Error(`the pull did not catch up in ${Math.round(limitMs / 60000)} minutes`);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await new Promise((r) => setTimeout(r, 2000));
  }
}

const BRANDS = ['Tata', 'Amul', 'Parle', 'Britannia', 'Haldiram', 'Dabur', 'Patanjali', 'Fortune', 'Aashirvaad', 'Surf'];
const KINDS = ['Salt', 'Butter', 'Biscuits', 'Namkeen', 'Honey', 'Atta', 'Oil', 'Soap', 'Tea', 'Dal'];

/** A big shop's items for a seed: names that mix ten brands and ten kinds, plus what `more` adds. */
export function bigShopItems(count, more = () => ({})) {
  const out = [];
  for (let i = 0; i < count; i += 1) {
    out.push({
      id: `pb_${String(i).padStart(6, '0')}`, name: `${BRANDS[i % 10]} ${KINDS[Math.floor(i / 10) % 10]} ${1 + (i % 997)} g pack ${i}`,
      hsnCode: '2106', unit: 'PCS', sellingPricePaise: 1000 + (i % 500), defaultGstRateBps: 500, priceIncludesTax: true, sku: `B${i}`,
      ...more(i),
    });
  }
  return out;
}

/** A big shop's parties for a seed: customers and suppliers named from the same words, with phones. */
export function bigShopParties(count) {
  const out = [];
  for (let i = 0; i < count; i += 1) {
    out.push({
      id: `ct_b${String(i).padStart(6, '0')}`, displayName: `${BRANDS[i % 10]} ${KINDS[Math.floor(i / 10) % 10]} Traders ${i}`,
      type: ['CUSTOMER', 'VENDOR', 'BOTH'][i % 3], phone: `98${String(i).padStart(8, '0')}`, stateCode: '24',
    });
  }
  return out;
}

/** Opens the app and signs in with the demo password, up to the counter's "who is here" screen. */
export async function signInToCounter(page, url, email, password) {
  await page.goto(url);
  await page.getByLabel('Email or mobile number').fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Who is at the counter?').waitFor({ timeout: 20000 });
}

/** The q-th fraction of a list of times, by rank. */
export const pct = (list, q) => { const s = [...list].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(s.length * q))]; };

/** Milliseconds from clicking the button named `text` (inside `buttons`) to the first row painted. */
export const timeFirstRows = (page, rowSelector, buttons, text) => page.evaluate(([row, btn, name]) => new Promise((resolve) => {
  const start = performance.now();
  const mo = new MutationObserver(() => {
    if (!document.querySelector(row)) return;
    mo.disconnect();
    requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
  });
  mo.observe(document.body, { subtree: true, childList: true });
  [...document.querySelectorAll(btn)].find((b) => b.textContent.trim() === name).click();
}), [rowSelector, buttons, text]);

/**
 * Types each text into the search box one key at a time. Each key is timed to the next change of
 * the list (`lat`) and to the first paint after the page handled it (`paint`: the rows shown then
 * are that key's, changed or not).
 */
export async function timeKeystrokes(page, listSelector, box, texts) {
  await page.evaluate((list) => {
    const w = window;
    w.__lat = []; w.__t0 = null; w.__paint = []; w.__k0 = null;
    window.addEventListener('keydown', () => { w.__t0 = performance.now(); w.__k0 = w.__t0; }, true);
    window.addEventListener('input', () => {
      const start = w.__k0; w.__k0 = null;
      if (start !== null) requestAnimationFrame(() => setTimeout(() => w.__paint.push(performance.now() - start), 0));
    });
    new MutationObserver(() => {
      if (w.__t0 === null) return;
      const start = w.__t0; w.__t0 = null;
      requestAnimationFrame(() => setTimeout(() => w.__lat.push(performance.now() - start), 0));
    }).observe(document.querySelector(list), { subtree: true, childList: true, characterData: true });
  }, listSelector);
  for (const text of texts) {
    await box.fill('');
    await box.focus();
    for (const ch of text) {
      await page.keyboard.type(ch);
      await page.waitForTimeout(120);
    }
  }
  await page.waitForTimeout(500);
  return page.evaluate(() => ({ lat: window.__lat, paint: window.__paint }));
}

// ---- a big shop's counter, for the counter benches ------------------------------------------

export const COUNTER_PIN = '4826';
export const COUNTER_SHOP = 'biz_ganesh';

function ean13(twelve) {
  let sum = 0;
  for (let i = 0; i < 12; i += 1) sum += Number(twelve[i]) * (i % 2 ? 3 : 1);
  return twelve + ((10 - (sum % 10)) % 10);
}
/** The barcode of the i-th big-shop item. */
export const codeOf = (i) => ean13(`890${String(i).padStart(9, '0')}`);

/**
 * The demo seed with `items` coded items added to the kirana, its stand-in cloud, the built
 * interface and a browser: the counter's page signed in up to "who is here", with every item
 * pulled by the app's own sync. `init` is a script run in the page before the app's own.
 */
export async function bigShopCounter({ items, init = null, user = 'ramesh@ganesh-kirana.example' }) {
  const { mkdtempSync, readFileSync, rmSync, writeFileSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const { join } = await import('node:path');
  const { launchBrowser, startPreview } = await import('../../e2e/lib.mjs');
  const { DEVCLOUD_SEED, startDevcloud } = await import('../../e2e/devcloud.mjs');
  const work = mkdtempSync(join(tmpdir(), 'palvento-bench-counter-'));
  const seed = JSON.parse(readFileSync(DEVCLOUD_SEED, 'utf8'));
  const shop = seed.businesses.find((b) => b.id === COUNTER_SHOP);
  for (const item of bigShopItems(items, (i) => ({ mrpPaise: null, barcode: codeOf(i), openingStock: '50' }))) shop.products.push(item);
  const seedFile = join(work, 'seed.json');
  writeFileSync(seedFile, JSON.stringify(seed));
  process.env.DEVCLOUD_DEMO_PIN = COUNTER_PIN;
  const cloud = await startDevcloud({ seed: seedFile, timeoutMs: 600000 });
  const web = await startPreview();
  const browser = await launchBrowser({ apiBase: cloud.apiBase });
  const stop = async () => {
    await browser.close();
    web.stop();
    await cloud.stop();
    rmSync(work, { recursive: true, force: true });
  };
  try {
    const page = await browser.context.newPage();
    if (init) await page.addInitScript(init);
    await signInToCounter(page, web.url, user, cloud.password);
    return { page, cloud, web, browser, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

/** Unlocks the counter as Ramesh with the PIN, up to the sale screen's first tile. */
export async function unlockCounter(page) {
  await page.getByRole('button', { name: /Ramesh/ }).click();
  await page.keyboard.type(COUNTER_PIN);
  await page.keyboard.press('Enter');
  await page.locator('.pos-tile').first().waitFor({ timeout: 60000 });
}

/**
 * A scan typed from the page in one go, as a keyboard-wedge scanner types it: every key of the
 * code and then Enter in one task, with no round trip to the bench between keys. The keys land
 * on the first tile (outside a field, so the counter's window keys take them into the box) and
 * Enter on the field that has the focus then.
 */
export const scanFromPage = (page, code) => page.evaluate((text) => {
  const tile = document.querySelector('.pos-tile');
  const key = (el, k) => el.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
  for (const ch of text) key(tile, ch);
  key(document.activeElement ?? document.body, 'Enter');
}, code);

/** A cash sale of the cart: Pay, Exact, Enter, "Sale saved", then New sale. `step` names each step. */
export async function cashSale(page, step = async () => {}) {
  await step('Pay');
  await page.locator('button.pos-pay').click();
  await step('Exact');
  const dialog = page.getByRole('dialog', { name: 'Take payment' });
  await dialog.getByRole('button', { name: 'Exact' }).click();
  await step('Enter in Cash given');
  await dialog.getByLabel('Cash given').press('Enter');
  await step('waiting for Sale saved');
  const saved = page.getByRole('dialog', { name: 'Sale saved' });
  await saved.waitFor({ timeout: 30000 });
  const at = Date.now();
  await step('New sale');
  await saved.getByRole('button', { name: 'New sale' }).click();
  await saved.waitFor({ state: 'detached' });
  await step('scans after the sale');
  return at;
}

/** Slows the page's CPU `rate` times (1: full speed), as a slow computer would run it. */
export async function throttleCpu(page, rate) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  return cdp;
}
