// The start page paints in the stored theme from its first frame, and Hindi and Gujarati render
// in their own scripts with the dictionary fetched only for them.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { startPreview, launchBrowser, screenshot } from './lib.mjs';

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
  await page.locator('#start-status').waitFor();
  // let the logo's entry finish so the kept screenshots show the page at rest
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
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

test('a stored dark theme paints dark from the first frame', async () => {
  const { page } = await open({ 'morvanta.theme': 'dark' }, { colorScheme: 'light' });
  assert.equal(await page.evaluate(() => window.__firstFrame), 'dark');
  assert.equal(await page.getAttribute('html', 'data-palette'), 'teal');
  assert.equal(await ground(page), 'rgb(26, 26, 25)');
  assert.equal(await page.title(), 'Palvento');
  await screenshot(page, 'theme-dark');
  await page.close();
});

test('a stored light theme wins over a dark system; nothing stored follows the system', async () => {
  const light = await open({ 'morvanta.theme': 'light' }, { colorScheme: 'dark' });
  assert.equal(await light.page.evaluate(() => window.__firstFrame), 'light');
  assert.equal(await ground(light.page), 'rgb(239, 233, 223)');
  await light.page.close();
  const system = await open({}, { colorScheme: 'dark' });
  assert.equal(await system.page.evaluate(() => window.__firstFrame), 'dark');
  await system.page.close();
});

test('English never fetches the dictionary', async () => {
  const { page, scripts } = await open({});
  assert.equal(await page.textContent('#start-status'), 'Starting…');
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.deepEqual(scripts.filter((s) => s.includes('i18n-dicts')), []);
  await page.close();
});

for (const [lang, text, script] of [
  ['hi', 'शुरू हो रहा है…', /[\u0900-\u097F]/],
  ['gu', 'શરૂ થઈ રહ્યું છે…', /[\u0A80-\u0AFF]/],
]) {
  test(`${lang} draws the start page in its own script`, async () => {
    const { page, scripts } = await open({ 'morvanta.lang': lang });
    assert.equal(await page.textContent('#start-status'), text);
    assert.match(text, script);
    assert.equal(await page.getAttribute('html', 'lang'), lang);
    assert.equal(scripts.filter((s) => s.includes('i18n-dicts')).length, 1);
    // the fonts Chromium really drew the line with: an Indic face, not a box from a Latin one
    const fonts = await drawnFonts(page, '#start-status');
    assert.ok(fonts.some((f) => f.glyphCount > 0 && INDIC_FACE.test(f.familyName)),
      `no Devanagari or Gujarati face drew the text: ${JSON.stringify(fonts)}`);
    await screenshot(page, `start-${lang}`);
    await page.close();
  });
}
