// The end-to-end files, longest first, so that the long ones do not start last and run alone at the
// end of a run of files side by side. Each file's time comes from the last run on this tree
// (build/e2e-durations.json); a tree that has never run them starts with the few known to be long.
//   node scripts/e2e-order.mjs           prints the files in order
//   node scripts/e2e-order.mjs --record  folds build/e2e-times.jsonl into the kept times
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';

const KEPT = 'build/e2e-durations.json';
const TIMES = 'build/e2e-times.jsonl';
const KNOWN_LONG = ['e2e/offline-soak.test.mjs', 'e2e/desk-walk.test.mjs'];

const kept = existsSync(KEPT) ? JSON.parse(readFileSync(KEPT, 'utf8')) : {};

if (process.argv.includes('--record')) {
  if (existsSync(TIMES)) {
    const sums = {};
    for (const line of readFileSync(TIMES, 'utf8').split('\n')) {
      if (!line) continue;
      const r = JSON.parse(line);
      if (r.nesting === 0 && r.file) sums[r.file] = (sums[r.file] ?? 0) + r.ms;
    }
    writeFileSync(KEPT, `${JSON.stringify({ ...kept, ...sums }, null, 1)}\n`);
  }
} else {
  const files = readdirSync('e2e').filter((f) => f.endsWith('.test.mjs')).map((f) => `e2e/${f}`).sort();
  const known = files.map((f) => kept[f]).filter((ms) => typeof ms === 'number').sort((a, b) => a - b);
  const median = known.length ? known[Math.floor(known.length / 2)] : 0;
  const weight = (f) => kept[f] ?? (KNOWN_LONG.includes(f) ? Infinity : median);
  console.log(files.sort((a, b) => Number(weight(b) > weight(a)) - Number(weight(b) < weight(a))).join(' '));
}
