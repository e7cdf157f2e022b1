#include "shell/start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "context/config.h"
#include "context/resources.h"
#include "framework/trace.h"
#include "shell/app_builder.h"

namespace palvento {

namespace {

// Only for the desktop smoke test (PALVENTO_SMOKE_PROBE=1): after the first load, the page's
// own bridge is called once as allowed and a few times as refused, and what the page saw is
// printed on one line. It has no more reach than the page itself.
constexpr const char kSmokeProbe[] = R"JS(
const out = { href: location.href, title: document.title };
const bridge = window.__palvento;
out.bridge = typeof bridge === 'object' && bridge !== null && typeof bridge.invoke === 'function';
out.keyHidden = out.bridge && Object.keys(bridge).join() === 'invoke' && !('key' in bridge);
for (let i = 0; i < 100 && !document.querySelector('#root > *'); i++) await new Promise(r => setTimeout(r, 50));
out.rendered = !!document.querySelector('#root > *');
out.renderedAtMs = Math.round(performance.now());
out.text = (document.body.innerText || '').slice(0, 300);
out.rootHtml = document.getElementById('root').innerHTML.slice(0, 300);
out.theme = document.documentElement.getAttribute('data-theme');
const attempt = async (f) => { try { return { ok: true, value: await f() }; } catch (e) { return { ok: false, error: String(e && e.message || e) }; } };
if (out.bridge) {
  out.version = await attempt(() => bridge.invoke('plugin:app|version', {}));
  out.dialogOpen = await attempt(() => bridge.invoke('plugin:dialog|open', {}));
  out.unknown = await attempt(() => bridge.invoke('plugin:dialog|teleport', {}));
  out.nativeUnknown = await attempt(() => bridge.invoke('Vault_get', {}));
  out.devtools = await attempt(() => bridge.invoke('plugin:webview|internal_toggle_devtools', {}));
  out.windowTitle = await attempt(() => bridge.invoke('plugin:window|title', {}));
}
const handler = window.webkit.messageHandlers.palvento;
out.badKey = await attempt(() => handler.postMessage({ key: '00000000000000000000', command: 'vault_get', args: {} }));
out.malformed = await attempt(() => handler.postMessage('not an object'));
out.secureContext = window.isSecureContext;
out.subtle = !!(window.crypto && crypto.subtle);
out.locks = !!(navigator.locks && navigator.locks.request);
out.localStorage = await attempt(() => { localStorage.setItem('smoke', '1'); const v = localStorage.getItem('smoke'); localStorage.removeItem('smoke'); return v; });
out.indexedDB = await attempt(() => new Promise((res, rej) => { const r = indexedDB.open('palvento-smoke'); r.onsuccess = () => { r.result.close(); indexedDB.deleteDatabase('palvento-smoke'); res(true); }; r.onerror = () => rej(r.error); }));
out.evalBlocked = await attempt(() => { try { return eval('1') !== 1; } catch (e) { return true; } });
out.page = await attempt(async () => { const r = await fetch('/some/screen'); return { status: r.status, type: r.headers.get('content-type'), csp: r.headers.get('content-security-policy'), startPage: (await r.text()).includes('id="root"') }; });
// The page's code waits for each answer (the probe answers its own questions).
out.confirmYes = confirm('palvento-smoke: keep going?');
out.confirmNo = confirm('palvento-smoke: stop here? [no]');
out.prompt = prompt('palvento-smoke: your name?', '');
out.alertReturned = (alert('palvento-smoke: note'), true);
// A real question stays on screen for the screenshot.
setTimeout(() => { out.lateAnswer = confirm('Discard this held bill?'); }, 1000);
out.connectBlocked = await new Promise((resolve) => {
  const seen = (e) => { if (String(e.violatedDirective).startsWith('connect-src')) { document.removeEventListener('securitypolicyviolation', seen); resolve(e.blockedURI); } };
  document.addEventListener('securitypolicyviolation', seen);
  fetch('http://127.0.0.1:9/not-in-connect-src').catch(() => {});
  setTimeout(() => resolve(false), 2000);
});
return out;
)JS";

// The Google sign-in test (PALVENTO_SMOKE_PROBE=google): clicks "Continue with Google" as a
// person would and reports whether the page reached the counter or what it showed instead;
// the test plays the browser.
constexpr const char kGoogleProbe[] = R"JS(
const sleep = (ms) => new Promise(r => setTimeout(r, ms));
const out = { href: location.href };
const find = () => [...document.querySelectorAll('button')].find(b => (b.textContent || '').includes('Continue with Google'));
let button;
for (let i = 0; i < 200 && !(button = find()); i++) await sleep(50);
out.button = !!button;
if (button) {
  button.click();
  await sleep(200);
  out.waiting = (document.body.innerText || '').includes('Waiting for your browser');
  // Until the counter shows, or the button is back on the sign-in page (a refusal is shown there).
  for (let i = 0; i < 600; i++) {
    const text = document.body.innerText || '';
    out.counter = text.includes('Who is at the counter?');
    if (out.counter || (out.waiting && find() && !text.includes('Waiting for your browser'))) break;
    await sleep(100);
  }
  if (!out.counter) await sleep(300);
}
out.text = (document.body.innerText || '').slice(0, 400);
return out;
)JS";


// What the probes that act as a person share: waiting for a condition, finding a button or a
// field by its text or label, typing into a field as the page sees typing, signing in when asked
// and unlocking the counter as Kiran.
constexpr const char kPersonProbeKit[] = R"JS(
const sleep = (ms) => new Promise(r => setTimeout(r, ms));
const text = () => document.body.innerText || '';
const until = async (what, f, ms = 60000) => {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) { const v = await f(); if (v) return v; }
  throw new Error('timed out waiting for ' + what + ': ' + text().slice(0, 300));
};
const button = (re) => [...document.querySelectorAll('button')].find(b => re.test((b.textContent || '').trim() || b.getAttribute('aria-label') || b.title || '') && !b.disabled);
const field = (label) => document.querySelector('input[aria-label="' + label + '"]');
const fill = (el, v) => { Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, v); el.dispatchEvent(new Event('input', { bubbles: true })); };
const signInWhenAsked = async (args) => {
  await until('the sign-in page or the lock', () => field('Email or mobile number') || text().includes('Who is at the counter?'));
  if (!field('Email or mobile number')) return false;
  fill(field('Email or mobile number'), args.email);
  await sleep(100);
  fill(field('Password'), args.password);
  await sleep(100);
  (await until('Sign In', () => button(/^Sign In$/))).click();
  await until('the lock', () => text().includes('Who is at the counter?'));
  return true;
};
const unlockCounter = async (pin) => {
  (await until('Kiran', () => button(/Kiran/))).click();
  for (const d of pin) { (await until('the PIN key ' + d, () => button(new RegExp('^' + d + '$')))).click(); await sleep(30); }
  (await until('Go', () => button(/^Go$/))).click();
};
)JS";

// The crash test (PALVENTO_SMOKE_PROBE=sale, its values as JSON in PALVENTO_PROBE_ARGS: email,
// password, pin, api, phase): as a person would, signs in when asked and unlocks the counter;
// phase "sell" waits until the page cannot reach the cloud, sells one tea for cash and says so the
// moment "Sale saved" shows (the test then kills the shell); phase "after" waits until nothing is
// left to send and reports what the local database holds. Progress goes to the console, which the
// probe sends to standard output.
constexpr const char kSaleProbe[] = R"JS(
const args = JSON.parse(PROBE_ARGS);
const out = { phase: args.phase };
const db = () => new Promise((res, rej) => { const r = indexedDB.open('quorvel-local'); r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
const rows = async (store, range) => { const d = await db(); try { return await new Promise((res, rej) => { const q = d.transaction(store).objectStore(store).getAll(range); q.onsuccess = () => res(q.result); q.onerror = () => rej(q.error); }); } finally { d.close(); } };
try {
  out.signedIn = await signInWhenAsked(args);
  if (args.phase === 'sell') {
    await until('the offline number line', async () => (await rows('meta')).some(e => e.key === 'offlineLine' && e.value && e.value.series));
    await unlockCounter(args.pin);
    const tile = await until('the tea', () => button(/Assam tea 250 g/));
    console.log('palvento-probe: ready');
    await until('the cloud out of reach', async () => { try { return !(await fetch(args.api + '/health', { cache: 'no-store' })).ok; } catch (e) { return true; } }, 60000);
    tile.click();
    await until('the cart line', () => document.querySelector('.pos-line'));
    (await until('Pay', () => button(/^Pay ₹/))).click();
    (await until('Exact', () => button(/^Exact$/))).click();
    (await until('Save sale', () => button(/^Save sale/))).click();
    out.saved = await until('Sale saved', () => { const b = document.querySelector('.sale-bill'); return b && (b.textContent || '').trim(); });
    console.log('palvento-probe: saved ' + out.saved);
  } else {
    out.left = await until('nothing left to send', async () => {
      const n = (await rows('invoices')).filter(r => r._sync !== 'synced').length + (await rows('payments')).filter(r => r._sync !== 'synced').length;
      return n === 0 ? 'none' : null;
    }, 90000);
    out.carts = (await rows('meta', IDBKeyRange.bound('vq.pos.cart.', 'vq.pos.cart.\uffff'))).map(e => (e.value && e.value.lines || []).length);
    out.installId = ((await rows('meta')).find(e => e.key === 'vq-install-id') || {}).value || null;
  }
} catch (e) { out.error = String(e && e.message || e); }
out.text = text().slice(0, 300);
return out;
)JS";

// The memory benchmark (PALVENTO_SMOKE_PROBE=sales, its values as JSON in PALVENTO_PROBE_ARGS:
// email, password, pin, items, sales): signs in, waits until the app's sync has pulled `items`
// items (and caught up), unlocks the counter as Ramesh and makes `sales` cash sales of three
// scanned items each, each code put in the scan box and ended with Enter. "palvento-probe:
// measure first" comes once the first sale has synced, "palvento-probe: measure last" after the
// last and "palvento-probe: measure settled" when the page has then stood `settleMs`; the benchmark reads the process tree's memory at each, while the page waits (after the first
// sale `settleMs`, when given, so the start's own work is done before the first reading). Every 25th
// sale prints "palvento-probe: sold <n>", so a reading between can be placed.
constexpr const char kSalesProbe[] = R"JS(
const args = JSON.parse(PROBE_ARGS);
const out = { sold: 0 };
const count = () => new Promise((res) => { const r = indexedDB.open('quorvel-local'); r.onerror = () => res(0); r.onsuccess = () => { const d = r.result; if (!d.objectStoreNames.contains('products')) { d.close(); res(0); return; } const q = d.transaction('products').objectStore('products').count(); q.onsuccess = () => { d.close(); res(q.result); }; q.onerror = () => { d.close(); res(0); }; }; });
const caughtUp = () => new Promise((res) => { const r = indexedDB.open('quorvel-local'); r.onerror = () => res(false); r.onsuccess = () => { const d = r.result; if (!d.objectStoreNames.contains('meta')) { d.close(); res(false); return; } const q = d.transaction('meta').objectStore('meta').get('pull_caught_up_v1'); q.onsuccess = () => { d.close(); res(!!q.result && q.result.value === true); }; q.onerror = () => { d.close(); res(false); }; }; });
const codeOf = (i) => { const t = '890' + String(i).padStart(9, '0'); let s = 0; for (let k = 0; k < 12; k++) s += Number(t[k]) * (k % 2 ? 3 : 1); return t + ((10 - (s % 10)) % 10); };
const scan = (code) => { const box = document.querySelector('input[type=search]'); fill(box, code); box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })); };
// With args.trace, the page's reads of the local database are counted (calls and rows by store)
// and printed with every 25th sale.
const reads = {};
if (args.trace) {
  const wrap = (proto, kind) => { for (const m of ['getAll', 'getAllKeys', 'openCursor', 'openKeyCursor', 'get', 'count']) { const f = proto[m]; if (!f) continue; proto[m] = function (...a) { const r = f.apply(this, a); const name = kind + ':' + (this.objectStore ? this.objectStore.name + '.' + this.name : this.name) + ':' + m; const e = reads[name] || (reads[name] = { calls: 0, rows: 0 }); e.calls += 1; r.addEventListener('success', () => { const v = r.result; if (Array.isArray(v)) e.rows += v.length; else if (v && m.includes('Cursor')) e.rows += 1; }); return r; }; } };
  wrap(IDBObjectStore.prototype, 'store'); wrap(IDBIndex.prototype, 'index');
}
const printReads = (s) => { if (!args.trace) return; console.log('palvento-probe: reads to sale ' + s + ' ' + JSON.stringify(Object.entries(reads).filter(([, e]) => e.rows > 200 || e.calls > 50).sort((a, b) => b[1].rows - a[1].rows))); for (const k of Object.keys(reads)) delete reads[k]; };
try {
  out.signedIn = await signInWhenAsked(args);
  await until('the items pulled', async () => { if ((await count()) >= args.items && (await caughtUp())) return true; window.dispatchEvent(new Event('online')); await sleep(2000); return false; }, 900000);
  (await until('Ramesh', () => button(/Ramesh/))).click();
  for (const d of args.pin) { (await until('the PIN key ' + d, () => button(new RegExp('^' + d + '$')))).click(); await sleep(30); }
  (await until('Go', () => button(/^Go$/))).click();
  await until('the tiles', () => document.querySelector('.pos-tile'));
  let n = 0;
  for (let s = 1; s <= args.sales; s++) {
    for (let k = 0; k < 3; k++) {
      const lines = document.querySelectorAll('.pos-cart-lines .pos-line').length;
      n += 1;
      scan(codeOf((n * 7919) % args.items));
      await until('the cart line', () => document.querySelectorAll('.pos-cart-lines .pos-line').length > lines, 20000);
    }
    (await until('Pay', () => button(/^Pay ₹/))).click();
    (await until('Exact', () => button(/^Exact$/))).click();
    (await until('Save sale', () => button(/^Save sale/))).click();
    await until('Sale saved', () => document.querySelector('.sale-bill'));
    (await until('New sale', () => [...(document.querySelector('.sale-bill').closest('[role="dialog"]') || document).querySelectorAll('button')].find(b => /^New sale/.test((b.textContent || '').trim())))).click();
    await until('the sale screen', () => !document.querySelector('.sale-bill'));
    out.sold = s;
    if (s % 25 === 0) { console.log('palvento-probe: sold ' + s); printReads(s); }
    if (s === 1) printReads(s);
    if (s === 1 || (s === args.sales && !args.idleMs)) { await sleep(s === 1 && args.settleMs ? args.settleMs : 4000); console.log('palvento-probe: measure ' + (s === 1 ? 'first' : 'last')); await sleep(3000); }
  }
  // Read again once the page has stood as long after the last sale as it did after the first, so
  // both readings are of a till at rest, not one of them mid-collection.
  if (!args.idleMs && args.settleMs) { await sleep(Math.max(0, args.settleMs - 7000)); console.log('palvento-probe: measure settled'); await sleep(3000); }
  // With args.idleMs the page then stands that long untouched and is read again: what grows without sales.
  if (args.idleMs) { await sleep(args.idleMs); printReads('idle'); console.log('palvento-probe: measure last'); await sleep(3000); }
} catch (e) { out.error = String(e && e.message || e); out.focus = document.activeElement && document.activeElement.tagName; out.box = (document.querySelector('input[type=search]') || {}).value; out.modal = !!document.querySelector('[aria-modal="true"]'); out.notice = (document.querySelector('.pos-notice') || {}).textContent; out.lines = document.querySelectorAll('.pos-line').length; out.tiles = document.querySelectorAll('.pos-tile').length; }
out.text = text().slice(0, 300);
return out;
)JS";

// The app-lock test (PALVENTO_SMOKE_PROBE=applock, its values as JSON in PALVENTO_PROBE_ARGS:
// email, password, pin, freshMs: the build's fresh sign-in window): signs in as a person would while
// the account holds an app-lock PIN, waits out the window in which a fresh sign-in is not locked, brings the page back into
// view (the lock rises and the account checks the PIN), then Ctrl+L, a wrong PIN and the right
// one on this computer; the keys go to the page as key events. What it saw is reported.
constexpr const char kAppLockProbe[] = R"JS(
const args = JSON.parse(PROBE_ARGS);
const out = {};
const key = (k, extra) => window.dispatchEvent(new KeyboardEvent('keydown', Object.assign({ key: k, bubbles: true, cancelable: true }, extra || {})));
const typeKeys = async (digits) => { for (const d of digits) { key(d); await sleep(40); } };
try {
  (await until('the sign-in page', () => field('Email or mobile number')));
  fill(field('Email or mobile number'), args.email);
  await sleep(100);
  fill(field('Password'), args.password);
  await sleep(100);
  (await until('Sign In', () => button(/^Sign In$/))).click();
  await until('the counter', () => text().includes('Who is at the counter?'));
  const signedIn = Date.now();
  key('l', { ctrlKey: true });
  await sleep(300);
  out.lockedAtOnce = text().includes('is locked');
  console.log('palvento-probe: signed in');
  const fresh = args.freshMs || 120000;
  await until('the fresh sign-in window to pass', () => Date.now() - signedIn > fresh + 1000, fresh + 30000);
  document.dispatchEvent(new Event('visibilitychange'));
  await until('the lock', () => text().includes('Enter the PIN you set for this account.'));
  await typeKeys('0000');
  out.serverWrong = await until('the wrong PIN', () => text().includes('Wrong PIN. Try again.'));
  await typeKeys(args.pin);
  await until('the counter again', () => text().includes('Who is at the counter?'));
  key('L', { ctrlKey: true });
  await until('Ctrl+L', () => text().includes('Enter your PIN to continue.'));
  await typeKeys('1111');
  out.countdown = await until('the tries left', () => (/Wrong PIN\. \d+ tries? left[^\n]*/.exec(text()) || [])[0]);
  console.log('palvento-probe: shot');
  await sleep(1500);
  await typeKeys(args.pin);
  await until('the counter once more', () => text().includes('Who is at the counter?'));
  out.unlocked = true;
  out.record = Object.entries(localStorage).filter(([k]) => k.startsWith('morvanta.applock.v1.')).map(([, v]) => JSON.parse(v));
} catch (e) { out.error = String(e && e.message || e); }
out.text = text().slice(0, 300);
return out;
)JS";

// The customer-screen test (PALVENTO_SMOKE_PROBE=customer, its values as JSON in PALVENTO_PROBE_ARGS:
// email, password, pin): runs in both windows. In the counter's it signs in when asked, unlocks,
// presses "Customer screen", scans the tea as a scanner types, and takes it by UPI up to the code;
// in the customer window it reports the scanned line and then the code as it sees them. Progress
// goes to the console, which the probe sends to standard output.
constexpr const char kCustomerProbe[] = R"JS(
const args = JSON.parse(PROBE_ARGS);
const out = { window: new URLSearchParams(location.search).get('app') === 'customer' ? 'customer' : 'main', href: location.href };
const say = (what) => console.log('palvento-probe: ' + what);
try {
  if (out.window === 'customer') {
    out.bridge = typeof window.__palvento !== 'undefined' || !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.palvento);
    out.session = (() => { try { return (JSON.parse(localStorage.getItem('morvanta.session.v1') || sessionStorage.getItem('morvanta.session.v1') || 'null') || {}).businessId || null; } catch (e) { return 'unreadable'; } })();
    out.opener = !!window.opener;
    out.injected = typeof window.__palvento;
    out.handler = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.palvento);
    out.line = await until('the scanned line', () => { const l = document.querySelector('.pos-cs-line'); return l && l.textContent; });
    say('customer-line ' + out.line);
    localStorage.setItem('palvento-probe.seen-line', '1');
    const qr = await until('the UPI code', () => document.querySelector('.pos-cs-qr'));
    out.qr = { viewBox: qr.getAttribute('viewBox'), width: qr.getAttribute('width'), path: (qr.querySelector('path') || {}).getAttribute('d').length };
    out.big = (document.querySelector('.pos-cs-big') || {}).textContent;
    say('customer-qr ' + out.qr.viewBox);
  } else {
    await signInWhenAsked(args);
    await unlockCounter(args.pin);
    await until('the tea', () => button(/Assam tea 250 g/));
    out.session = (() => { try { return (JSON.parse(localStorage.getItem('morvanta.session.v1') || sessionStorage.getItem('morvanta.session.v1') || 'null') || {}).businessId || null; } catch (e) { return 'unreadable'; } })();
    (await until('Customer screen', () => button(/^Customer screen$/))).click();
    say('opened');
    // The display says hello when it listens; the counter's probe goes on only then.
    await until('the display to listen', () => Object.keys(localStorage).some(k => k.startsWith('vq.pos.customer.') && k.endsWith('.hello')));
    for (const c of args.barcode) window.dispatchEvent(new KeyboardEvent('keydown', { key: c, bubbles: true, cancelable: true }));
    const box = document.activeElement;
    box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    out.line = await until('the cart line', () => { const l = document.querySelector('.pos-line'); return l && l.textContent; });
    say('scanned');
    await until('the display to show the line', () => localStorage.getItem('palvento-probe.seen-line'));
    (await until('Pay', () => button(/^Pay ₹/))).click();
    (await until('UPI', () => button(/^UPI$/))).click();
    (await until('Show QR', () => button(/^Show QR$/))).click();
    await until('the code on the counter', () => text().includes('Press Received when the money arrives'));
    say('paying');
  }
} catch (e) { out.error = String(e && e.message || e); }
out.text = text().slice(0, 300);
return out;
)JS";

// The update test (PALVENTO_SMOKE_PROBE=update, its values as JSON in PALVENTO_PROBE_ARGS: email,
// password, pin, from: the version before the update): signs in when asked and unlocks the counter; presses the update bar's button as a
// person would, first against a spoiled download (it must be refused), then again for the good one;
// puts the tea on a bill and asks to restart (the update must wait), saves the bill, and asks again.
// Started again after the install, it reports the version it runs. Progress goes to the console,
// which the probe sends to standard output.
constexpr const char kUpdateProbe[] = R"JS(
const args = JSON.parse(PROBE_ARGS);
const say = (what) => console.log('palvento-probe: ' + what);
const bar = () => (document.querySelector('.update-bar') || {}).textContent || '';
const cta = (re) => { const b = document.querySelector('.update-bar-cta'); return b && !b.disabled && re.test(b.textContent || '') ? b : null; };
const out = {};
try {
  out.version = await window.__palvento.invoke('plugin:app|version', {});
  out.phase = out.version === args.from ? 'before' : 'after';
  await signInWhenAsked(args);
  if (out.phase === 'after') {
    out.justUpdated = await until('the just-updated bar', () => (/Quorvel updated to [^\n]*/.exec(text()) || [])[0], 30000);
    out.records = ['vq.update.done', 'vq.update.atStart'].map((k) => localStorage.getItem(k));
  } else {
    await unlockCounter(args.pin);
    const tile = await until('the tea', () => button(/Assam tea 250 g/));
    (await until('the update bar', () => cta(/^Download update$/))).click();
    out.refused = await until('the refusal', () => bar().includes('The update could not finish') && bar());
    say('refused ' + out.refused);
    (await until('Try again', () => cta(/^Try again$/))).click();
    await until('the download', () => cta(/^Restart to update$/));
    out.atStart = JSON.parse(localStorage.getItem('vq.update.atStart'));
    tile.click();
    await until('the cart line', () => document.querySelector('.pos-line'));
    cta(/^Restart to update$/).click();
    out.held = await until('the held message', () => bar().includes('the update will wait') && bar());
    say('held ' + out.held);
    (await until('Pay', () => button(/^Pay ₹/))).click();
    (await until('Exact', () => button(/^Exact$/))).click();
    (await until('Save sale', () => button(/^Save sale/))).click();
    out.saved = await until('Sale saved', () => { const b = document.querySelector('.sale-bill'); return b && (b.textContent || '').trim(); });
    await until('no bill on screen', () => !document.querySelector('.pos-line'));
    say('saved');
    (await until('Restart to update', () => cta(/^Restart to update$/))).click();
    say('installing');
    // A restart ends this page; a loaded machine may take a while to write the new file.
    for (const end = Date.now() + 60000; Date.now() < end && !/could not/.test(bar()); ) await sleep(250);
    out.stillHere = true;
    out.bar = bar();
  }
} catch (e) { out.error = String(e && e.message || e); }
out.text = text().slice(0, 300);
return out;
)JS";

// The start benchmark (PALVENTO_SMOKE_PROBE=paint): from the start of the page, waits for the
// sign-in screen, then for the next animation frame and a task queued from it (it runs once that
// frame has been painted), and reports at once; the benchmark keeps the clock. The page's marks and
// its load's steps go with it, on the page's time origin.
constexpr const char kPaintProbe[] = R"JS(
const screen = () => document.querySelector('.auth-card');
await new Promise((resolve) => {
  if (screen()) return resolve();
  const seen = new MutationObserver(() => { if (screen()) { seen.disconnect(); resolve(); } });
  seen.observe(document, { childList: true, subtree: true });
});
performance.mark('probe:sign-in');
await new Promise((resolve) => requestAnimationFrame(() => { performance.mark('probe:frame'); setTimeout(() => { performance.mark('probe:task'); resolve(); }, 0); }));
const nav = performance.getEntriesByType('navigation')[0];
const marks = performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]);
if (nav) for (const k of ['responseEnd', 'domInteractive', 'domContentLoadedEventEnd', 'loadEventEnd']) marks.push([k, nav[k]]);
for (const p of performance.getEntriesByType('paint')) marks.push([p.name, p.startTime]);
for (const r of performance.getEntriesByType('resource')) marks.push([r.name.replace(/^.*\//, '') + '>', r.responseEnd]);
return { painted: 'sign-in', pageMs: Math.round(performance.now()), timeOrigin: performance.timeOrigin, marks };
)JS";

}  // namespace

int run_shell() {
  // Steps 2 to 5.
  fw::AppBuilder builder = make_app_builder();
  fw::start_trace("builder");
  if (const char* probe = std::getenv("PALVENTO_SMOKE_PROBE"); probe) {
    const std::string which = probe;
    std::string script;
    if (which == "1") script = kSmokeProbe;
    else if (which == "google") script = kGoogleProbe;
    else if (which == "paint") script = kPaintProbe;
    else if (which == "sale" || which == "sales" || which == "applock" || which == "customer" || which == "update") {
      // The values reach the script as one JSON text in a string literal, never as code.
      const char* values = std::getenv("PALVENTO_PROBE_ARGS");
      script = "const PROBE_ARGS = " + nlohmann::json(std::string(values ? values : "{}")).dump() + ";\n" +
               kPersonProbeKit +
               (which == "sale"      ? kSaleProbe
                : which == "sales"   ? kSalesProbe
                : which == "applock" ? kAppLockProbe
                : which == "update"  ? kUpdateProbe
                                     : kCustomerProbe);
    }
    if (!script.empty()) {
      builder.probe(fw::PageProbe{script, [](const std::string& json) {
                                    std::printf("palvento-smoke: %s\n", json.c_str());
                                    std::fflush(stdout);
                                  },
                                  which == "paint"});
    }
  }
  // Step 6: the context on its own thread.
  auto resources = context::embedded_resources();
  fw::AppContext ctx = build_on_context_thread([resources] { return context::context_closure(resources); });
  fw::start_trace("context");
  // Steps 7 and 8.
  try {
    std::unique_ptr<fw::App> app = std::move(builder).build(std::move(ctx));
    fw::start_trace("app");
    return app->run();
  } catch (const std::exception& e) {
    throw StartError(std::string(kRunFailed) + ": " + e.what());
  }
}

int process_entry(int /*argc*/, char** /*argv*/) {
  fw::start_trace("main");
  set_thread_name("main");
  try {
    return run_shell();
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
  } catch (...) {
    std::cerr << kRunFailed << std::endl;
  }
  return 101;
}

}  // namespace palvento
