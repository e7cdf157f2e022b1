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
