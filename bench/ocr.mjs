// The same photographed bill read by the interface's on-device OCR in Chromium (its own worker,
// engine and trained data, a fresh worker per reading as the scan screen does) and by Debian's
// tesseract command: milliseconds per page side by side, and the share of the bill's known words
// each recovers. Aim: the interface within 3 times the command's time and 5 points of its share.
// Loopback only. Run as: taskset -c 6,7 node bench/ocr.mjs
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { ROOT, launchBrowser, startPreview } from '../e2e/lib.mjs';
import { BILL_LINES, billPhoto } from '../e2e/billPhoto.mjs';
import { build } from 'vite';

const run = promisify(execFile);
const RUNS = Number(process.env.OCR_BENCH_RUNS || 3);
const words = (t) => t.toUpperCase().split(/\s+/).filter(Boolean);

/** Share of the known words found in the reading, each found word used once. */
function recovered(text) {
  const got = new Map();
  for (const w of words(text)) got.set(w, (got.get(w) ?? 0) + 1);
  const known = BILL_LINES.flatMap(words);
  let hit = 0;
  for (const w of known) { const n = got.get(w) ?? 0; if (n > 0) { hit++; got.set(w, n - 1); } }
  return (100 * hit) / known.length;
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const work = mkdtempSync(join(ROOT, 'build', 'bench-ocr-'));
let browser; let web;
try {
  const photo = await billPhoto();
  const file = join(work, 'bill.jpg');
  writeFileSync(file, photo);

  // Native: one thread, as the page's engine has.
  const native = [];
  let nativeText = '';
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    const { stdout } = await run('tesseract', [file, 'stdout', '-l', 'eng', '--oem', '1'], { env: { ...process.env, OMP_THREAD_LIMIT: '1' }, timeout: 120000 });
    native.push(performance.now() - t0);
    nativeText = stdout;
  }

  writeFileSync(join(work, 'entry.js'), `import { createElement } from 'react';\nimport { createRoot } from 'react-dom/client';\nimport Frame from ${JSON.stringify(join(ROOT, 'bench/ocrFrame.testkit.tsx'))};\ncreateRoot(document.getElementById('root')).render(createElement(Frame));\n`);
  writeFileSync(join(work, 'index.html'), '<!doctype html><meta charset="utf-8"><title>ocr bench</title><div id="root"></div><script type="module" src="./entry.js"></script>');
  await build({ configFile: join(ROOT, 'vite.config.ts'), root: work, publicDir: false, logLevel: 'error', build: { outDir: join(work, 'out'), emptyOutDir: true, reportCompressedSize: false } });
  web = await startPreview(join(work, 'out'));
  browser = await launchBrowser();
  const page = await browser.context.newPage();
  await page.goto(web.url);
  await page.waitForFunction(() => typeof window.benchRead === 'function', null, { timeout: 30000 });
  const bytes = [...photo];
  const inPage = [];
  let pageText = '';
  for (let i = 0; i < RUNS; i++) {
    const r = await page.evaluate(([b]) => window.benchRead(b, ['eng']), [bytes]);
    inPage.push(r.ms);
    pageText = r.text;
  }

  const nMs = median(native), pMs = median(inPage);
  const nShare = recovered(nativeText), pShare = recovered(pageText);
  console.log(`ocr: one photographed bill page (${photo.length} bytes JPEG), median of ${RUNS} runs`);
  console.log(`  tesseract command (1 thread): ${nMs.toFixed(0)} ms/page, ${nShare.toFixed(1)} % of the known words`);
  console.log(`  interface in Chromium:        ${pMs.toFixed(0)} ms/page (worker start and data load included), ${pShare.toFixed(1)} % of the known words`);
  console.log(`  ratio ${(pMs / nMs).toFixed(2)}x the command's time (aim <= 3); accuracy ${(pShare - nShare).toFixed(1)} points (aim >= -5)`);
  console.log(`  load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  await browser?.close();
  web?.stop();
  rmSync(work, { recursive: true, force: true });
}
