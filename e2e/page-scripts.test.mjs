// The shell's page scripts (src/framework/page_scripts/*.js) in a DOM of their own: the bridge
// object and the opener's click rule.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { JSDOM, VirtualConsole } from 'jsdom';
import { ROOT } from './lib.mjs';

const script = (name) => readFileSync(join(ROOT, 'src/framework/page_scripts', name), 'utf8');
const KEY = '0123456789abcdefghij';
// Objects made inside the page's realm, compared as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

function page(html = '') {
  const dom = new JSDOM(`<!doctype html><body>${html}</body>`, {
    url: 'https://app.invalid/index.html', runScripts: 'outside-only', virtualConsole: new VirtualConsole(),
  });
  const posted = [];
  dom.window.webkit = { messageHandlers: { palvento: { postMessage: (m) => { posted.push(m); return Promise.resolve('answer'); } } } };
  dom.window.eval(script('bridge.js').replace('"__PALVENTO_BRIDGE_KEY__"', JSON.stringify(KEY)));
  return { dom, window: dom.window, posted };
}

test('the bridge object posts the key with every call and never shows it', async () => {
  const { window, posted } = page();
  const bridge = window.__palvento;
  assert.deepEqual(plain(Object.keys(bridge)), ['invoke']);
  assert.equal(await bridge.invoke('vault_get'), 'answer');
  await bridge.invoke('plugin:dialog|save', { defaultPath: '/x.pdf' });
  assert.deepEqual(plain(posted), [
    { key: KEY, command: 'vault_get', args: {} },
    { key: KEY, command: 'plugin:dialog|save', args: { defaultPath: '/x.pdf' } },
  ]);
  assert.throws(() => { 'use strict'; window.__palvento = { invoke: () => 1 }; });
  assert.equal(window.__palvento, bridge);
  assert.ok(!JSON.stringify(bridge).includes(KEY));
  // A second injection (a new frame document would get its own) changes nothing here.
  window.eval(script('bridge.js'));
  assert.equal(window.__palvento, bridge);
});

function clickRig(html) {
  const dom = new JSDOM(`<!doctype html><body>${html}</body>`, {
    url: 'https://app.invalid/index.html', runScripts: 'outside-only', virtualConsole: new VirtualConsole(),
  });
  const p = { dom, window: dom.window };
  const calls = [];
  // Records what the opener asks for; the real bridge object is checked above.
  p.window.__palvento = { invoke: (command, args) => { calls.push([command, args]); return Promise.resolve(null); } };
  p.window.eval(script('opener.js'));
  const click = (selector, init = {}) => {
    const el = p.window.document.querySelector(selector);
    const ev = new p.window.MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...init });
    el.dispatchEvent(ev);
    return ev.defaultPrevented;
  };
  return { ...p, calls, click };
}

test('new-window links with the four schemes go to the system handler', () => {
  const cases = [
    // [href, target, modifiers, intercepted]
    ['https://example.invalid/privacy', '_blank', {}, true],
    ['http://example.invalid/', '_blank', {}, true],
    ['mailto:shop@example.invalid', '_blank', {}, true],
    ['tel:+911234567890', '_blank', {}, true],
    ['https://example.invalid/', '', { ctrlKey: true }, true],
    ['https://example.invalid/', '', { shiftKey: true }, true],
    ['https://example.invalid/', '_blank', { altKey: true }, false],
    ['https://example.invalid/', '_blank', { metaKey: true }, false],
    ['https://example.invalid/', '_blank', { button: 1 }, false],
    ['https://example.invalid/', '', {}, false],
    ['https://example.invalid/', '_self', {}, false],
    ['file:///etc/passwd', '_blank', {}, false],
    ['ftp://example.invalid/', '_blank', {}, false],
    ['javascript:void(0)', '_blank', {}, false],
  ];
  for (const [href, target, mods, expected] of cases) {
    const rig = clickRig(`<a id="l" href="${href}" ${target ? `target="${target}"` : ''}><span id="s">go</span></a>`);
    const expectHere = expected;
    const prevented = rig.click('#s', mods);
    assert.equal(prevented, expectHere, `${href} ${target} ${JSON.stringify(mods)}`);
    assert.deepEqual(plain(rig.calls), expectHere ? [['plugin:opener|open_url', { url: new URL(href, 'https://app.invalid/index.html').href }]] : []);
  }
});

test('clicks the page handled itself, links without an address and shadow roots', () => {
  const rig = clickRig('<a id="handled" href="https://example.invalid/" target="_blank">x</a><a id="bare" target="_blank">y</a><div id="host"></div>');
  rig.window.document.getElementById('handled').addEventListener('click', (e) => e.preventDefault());
  rig.click('#handled');
  rig.click('#bare');
  assert.deepEqual(plain(rig.calls), []);

  const host = rig.window.document.getElementById('host');
  const root = host.attachShadow({ mode: 'open' });
  root.innerHTML = '<a href="https://example.invalid/in-shadow" target="_blank"><b>in</b></a>';
  const ev = new rig.window.MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0 });
  root.querySelector('b').dispatchEvent(ev);
  assert.equal(ev.defaultPrevented, true);
  assert.deepEqual(plain(rig.calls), [['plugin:opener|open_url', { url: 'https://example.invalid/in-shadow' }]]);
});
