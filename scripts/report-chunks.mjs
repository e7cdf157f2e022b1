// Prints the size of the main chunk and of every other chunk of the interface build.
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

const dir = 'build/web/assets';
let files = [];
try { files = readdirSync(dir).filter((f) => f.endsWith('.js')); } catch { process.exit(0); }
const rows = files.map((f) => ({ f, kb: statSync(join(dir, f)).size / 1024 })).sort((a, b) => b.kb - a.kb);
const main = rows.find((r) => r.f.startsWith('index-'));
console.log(`web build: main chunk ${main ? main.kb.toFixed(1) : '?'} KiB; ${rows.length} chunks` +
  (rows.length > 1 ? ` (largest others: ${rows.filter((r) => r !== main).slice(0, 4).map((r) => `${r.f} ${r.kb.toFixed(1)} KiB`).join(', ')})` : ''));
// The dictionaries must stay out of the main chunk: name their chunk and its size.
const dict = rows.filter((r) => r.f.startsWith('i18n-dicts-'));
console.log(`web build: dictionary chunk ${dict.length ? dict.map((r) => `${r.f} ${r.kb.toFixed(1)} KiB`).join(', ') : 'missing'}`);
