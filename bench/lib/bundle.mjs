// Bundles a TypeScript entry of the interface into one ES module under a temporary folder, so a
// benchmark runs the same code the interface runs, on plain node.
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

export async function importTs(entry) {
  const { rolldown } = await import('rolldown');
  const out = mkdtempSync(join(tmpdir(), 'palvento-bench-'));
  const bundle = await rolldown({
    input: join(root, entry),
    platform: 'node',
    logLevel: 'silent',
    // the bundled reader and React are not used by the code measured
    external: [/^zxing-wasm/, /^react/],
  });
  await bundle.write({ dir: out, format: 'esm', entryFileNames: 'entry.mjs', codeSplitting: false });
  await bundle.close();
  return import(pathToFileURL(join(out, 'entry.mjs')).href);
}

export function timeIt(fn, { minMs = 300 } = {}) {
  // warm up, then run whole rounds until at least minMs have passed
  for (let i = 0; i < 3; i++) fn();
  let rounds = 0;
  const t0 = process.hrtime.bigint();
  let elapsed = 0;
  while (elapsed < minMs * 1e6) {
    fn();
    rounds++;
    elapsed = Number(process.hrtime.bigint() - t0);
  }
  return elapsed / rounds / 1000; // µs per round
}
