// The print rules in Chromium's print media: screen-only parts hidden, print-only parts shown,
// one element printed alone from the top of the page, black on white from the dark theme.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, launchBrowser, screenshot } from './lib.mjs';

const CSS = readFileSync(join(ROOT, 'web', 'styles', 'print.css'), 'utf8');

const PAGE = `<!doctype html><html data-theme="dark"><head><style>
body { background: #222 radial-gradient(#555 1px, transparent 1px); color: #eee; margin: 0; }
.card { box-shadow: 0 4px 12px #000; border: 0; }
</style><style>${CSS}</style></head><body>
<header class="no-print" id="bar" style="display:flex">Title bar <button>Print</button></header>
<div id="only" class="print-only">Printed on paper only</div>
<div style="height:600px" id="filler">Other things on the screen</div>
<div class="card" id="receipt"><div class="offline-receipt">Anand Kirana<br>TOTAL 223.00</div>
<div class="no-print" id="actions"><button>Close</button></div></div>
</body></html>`;

test('print rules: markers, ground, and one element printed alone', async () => {
  const { context, close } = await launchBrowser();
  try {
    const page = await context.newPage();
    await page.setContent(PAGE);
    const style = (sel, prop) => page.$eval(sel, (el, p) => getComputedStyle(el)[p], prop);

    assert.equal(await style('#bar', 'display'), 'flex');
    assert.equal(await style('#only', 'display'), 'none');

    await page.emulateMedia({ media: 'print' });
    assert.equal(await style('#bar', 'display'), 'none', 'no-print with an inline display is still hidden');
    assert.equal(await style('#only', 'display'), 'block');
    assert.equal(await style('body', 'backgroundColor'), 'rgb(255, 255, 255)');
    assert.equal(await style('body', 'backgroundImage'), 'none');
    assert.equal(await style('body', 'color'), 'rgb(0, 0, 0)');
    assert.equal(await style('#receipt', 'boxShadow'), 'none');
    assert.equal(await style('#receipt', 'borderTopColor'), 'rgb(204, 204, 204)');

    await page.evaluate(() => {
      document.body.classList.add('print-scope');
      document.getElementById('receipt').classList.add('print-scope-target');
    });
    assert.equal(await style('#filler', 'visibility'), 'hidden');
    assert.equal(await style('#receipt', 'visibility'), 'visible');
    assert.equal(await style('.offline-receipt', 'visibility'), 'visible');
    const box = await page.$eval('#receipt', (el) => el.getBoundingClientRect().toJSON());
    assert.equal(box.top, 0);
    assert.equal(box.left, 0);
    await screenshot(page, 'print-rules-scope');

    // Printing ends (or is cancelled): the page is as it was.
    await page.evaluate(() => {
      document.body.classList.remove('print-scope');
      document.getElementById('receipt').classList.remove('print-scope-target');
    });
    assert.equal(await style('#filler', 'visibility'), 'visible');
  } finally {
    await close();
  }
});
