// The page paints in the stored theme from its first frame, and Hindi and Gujarati render in
// their own scripts with the dictionary fetched only for them. The first screen without a
// session is the sign-in screen.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { startPreview, launchBrowser, screenshot } from './lib.mjs';

// No single check may hang the run.
const T = { timeout: 30_000 };

let server; let browser;
before(async () => { server = await startPreview(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); server?.stop(); });

// Opens the start page with the given storage, recording the theme of the first frame and every
// script the page fetched.
async function open(storage, { colorScheme = 'light' } = {}) {
  const page = await browser.context.newPage();
  await page.emulateMedia({ colorScheme });
  await page.addInitScript((items) => {
    try {
      localStorage.clear();
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    } catch { /* a page without storage */ }
    requestAnimationFrame(() => {
      window.__firstFrame = document.documentElement.getAttribute('data-theme');
    });
  }, storage);
  const scripts = [];
  page.on('request', (r) => { if (r.url().endsWith('.js')) scripts.push(new URL(r.url()).pathname); });
  await page.goto(server.url);
  await page.locator('#root > *').first().waitFor();
  // let the logo's entry finish so the kept screenshots show the page at rest
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity).map((a) => a.finished)));
  return { page, scripts };
}

const INDIC_FACE = /devanagari|gujarati|gujr|deva|nirmala|mangal|shruti|lohit|noto sans (devanagari|gujarati)/i;

async function drawnFonts(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  await cdp.detach();
  return fonts;
}

const ground = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);

test('a stored dark theme paints dark from the first frame', T, async () => {
  const { page } = await open({ 'morvanta.theme': 'dark' }, { colorScheme: 'light' });
  assert.equal(await page.evaluate(() => window.__firstFrame), 'dark');
  assert.equal(await page.getAttribute('html', 'data-palette'), 'teal');
  assert.equal(await ground(page), 'rgb(26, 26, 25)');
  assert.equal(await page.title(), 'Palvento');
  await screenshot(page, 'theme-dark');
  await page.close();
});

test('a stored light theme wins over a dark system; nothing stored follows the system', T, async () => {
  const light = await open({ 'morvanta.theme': 'light' }, { colorScheme: 'dark' });
  assert.equal(await light.page.evaluate(() => window.__firstFrame), 'light');
  assert.equal(await ground(light.page), 'rgb(239, 233, 223)');
  await light.page.close();
  const system = await open({}, { colorScheme: 'dark' });
  assert.equal(await system.page.evaluate(() => window.__firstFrame), 'dark');
  await system.page.close();
});

// Marks the first element whose own text is in the given script and gives back all such text.
const SCRIPT_TEXT = (re) => {
  const rx = new RegExp(re);
  const walker = document.createTreeWalker(document.getElementById('root'), NodeFilter.SHOW_TEXT);
  const texts = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!rx.test(n.textContent)) continue;
    if (!texts.length) n.parentElement.id = 'script-probe';
    texts.push(n.textContent.trim());
  }
  return texts;
};

test('English never fetches the dictionary', T, async () => {
  const { page, scripts } = await open({});
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.match(await page.textContent('#root'), /Welcome back/);
  assert.deepEqual(scripts.filter((s) => s.includes('i18n-dicts')), []);
  await page.close();
});

for (const [lang, script, other] of [
  ['hi', '[\\u0900-\\u097F]', '[\\u0A80-\\u0AFF]'],
  ['gu', '[\\u0A80-\\u0AFF]', '[\\u0900-\\u097F]'],
]) {
  test(`${lang} draws the first screen in its own script`, T, async () => {
    const { page, scripts } = await open({ 'morvanta.lang': lang });
    assert.equal(await page.getAttribute('html', 'lang'), lang);
    assert.equal(scripts.filter((s) => s.includes('i18n-dicts')).length, 1);
    const texts = await page.evaluate(SCRIPT_TEXT, script);
    // the language picker shows each language in its own script; the screen's own texts are many more
    assert.ok(texts.length >= 5, `too few texts in ${lang}: ${JSON.stringify(texts)}`);
    assert.doesNotMatch(await page.textContent('#root'), /Welcome back/);
    const foreign = (await page.evaluate(SCRIPT_TEXT, other)).filter((t) => t !== 'हिन्दी' && t !== 'ગુજરાતી');
    assert.deepEqual(foreign, []);
    // the fonts Chromium really drew with: an Indic face, not boxes from a Latin one
    await page.evaluate(SCRIPT_TEXT, script);
    const fonts = await drawnFonts(page, '#script-probe');
    assert.ok(fonts.some((f) => f.glyphCount > 0 && INDIC_FACE.test(f.familyName)),
      `no Devanagari or Gujarati face drew the text: ${JSON.stringify(fonts)}`);
    await screenshot(page, `first-screen-${lang}`);
    await page.close();
  });
}

// The shared classes as Chromium really draws them, on a probe put into the start page.
const PROBE = `
<div id="probe">
  <button class="btn primary" id="pay" disabled>Pay</button>
  <button class="btn danger" id="danger">Remove</button>
  <button class="btn act-delete" id="delete">Remove</button>
  <button class="btn" id="plain">Plain</button>
  <button class="sw" role="switch" aria-checked="true" id="switch"></button>
  <input id="field" type="text" placeholder="Search">
  <div class="list-scroll"><table class="list-table">
    <thead><tr><th>Name</th><th>Amount</th><th>GSTIN</th></tr></thead>
    <tbody><tr><td>Asha Stores</td><td class="amt">₹1,200.00</td><td data-label="GSTIN">24AAAAA0000A1Z5</td></tr></tbody>
  </table></div>
  <div data-theme="light" id="paper"><span id="ink">Bill</span></div>
  <div class="welcome-scrim" id="scrim"></div>
  <aside class="side-panel" id="drawer"></aside>
</div>`;

async function probe(storage, media = {}) {
  const { page } = await open(storage, media);
  await page.evaluate((html) => document.body.insertAdjacentHTML('beforeend', html), PROBE);
  const css = (sel, prop, pseudo) => page.evaluate(([s, p, ps]) =>
    getComputedStyle(document.querySelector(s), ps ?? null).getPropertyValue(p).trim(), [sel, prop, pseudo]);
  return { page, css };
}

test('buttons: disabled, danger and keyboard focus', T, async () => {
  const { page, css } = await probe({});
  await page.evaluate(() => { document.getElementById('scrim').remove(); document.getElementById('drawer').remove(); });
  assert.equal(await css('#pay', 'opacity'), '0.5');
  assert.equal(await css('#pay', 'cursor'), 'not-allowed');
  assert.equal(await css('#pay', 'border-top-color'), 'rgba(0, 0, 0, 0)');
  const resting = await css('#pay', 'box-shadow');
  await page.hover('#pay', { force: true });
  assert.equal(await css('#pay', 'box-shadow'), resting, 'a disabled button does not rise');
  for (const p of ['color', 'background-color']) assert.equal(await css('#danger', p), await css('#delete', p));
  // a raised button on hover, then the accent outline for keyboard focus
  await page.hover('#plain');
  assert.notEqual(await css('#plain', 'box-shadow'), 'none');
  await page.focus('#danger');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'delete');
  assert.equal(await css('#delete', 'outline-style'), 'solid');
  assert.equal(await css('#delete', 'outline-width'), '2px');
  assert.equal(await css('#delete', 'outline-offset'), '2px');
  assert.equal(await css('#delete', 'outline-color'), 'rgb(0, 102, 102)');
  // a switch stays round and filled when on, whatever the button rules say
  assert.equal(await css('#switch', 'border-top-left-radius'), '999px');
  assert.equal(await css('#switch', 'background-color'), 'rgb(0, 102, 102)');
  await page.close();
});

test('an empty focused field shows the drawn caret; typing brings the native one back', T, async () => {
  const { page, css } = await probe({});
  await page.focus('#field');
  assert.equal(await css('#field', 'caret-color'), 'rgba(0, 0, 0, 0)');
  assert.equal(await css('#field', 'animation-name'), 'neu-caret');
  await page.keyboard.type('a');
  assert.equal(await css('#field', 'caret-color'), 'rgb(30, 41, 56)');
  await page.close();
});

test('paper stays light inside the dark theme; the drawer lies over a dialog scrim', T, async () => {
  const { css } = await probe({ 'morvanta.theme': 'dark' });
  assert.equal((await css('html', '--surface')).toUpperCase(), '#2B2823');
  assert.equal((await css('#paper', '--surface')).toUpperCase(), '#FBF8F2');
  assert.equal(await css('#ink', 'color'), 'rgb(30, 41, 56)');
  assert.ok(Number(await css('#drawer', 'z-index')) > Number(await css('#scrim', 'z-index')));
});

test('below 900 px a list table restacks; reduced motion stops the drawer slide', T, async () => {
  const { page, css } = await probe({}, { colorScheme: 'light' });
  await page.setViewportSize({ width: 880, height: 800 });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  assert.equal(await css('.list-table thead', 'display'), 'none');
  assert.equal(await css('td[data-label]', 'content', '::before'), '"GSTIN: "');
  const [name, amount] = await page.evaluate(() =>
    ['td:first-child', 'td.amt'].map((s) => document.querySelector(s).getBoundingClientRect().top));
  assert.equal(Math.round(name), Math.round(amount));
  assert.equal(await css('#drawer', 'animation-name'), 'none');
  await page.close();
});
