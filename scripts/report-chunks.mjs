// Prints the size of the main chunk and of every other chunk of the interface build.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

const dir = 'build/web/assets';
let files = [];
try { files = readdirSync(dir).filter((f) => f.endsWith('.js')); } catch { process.exit(0); }
const rows = files.map((f) => ({ f, kb: statSync(join(dir, f)).size / 1024 })).sort((a, b) => b.kb - a.kb);
// The main chunk: the page's entry with the chunks it imports, all loaded before the first screen.
const graph = existsSync('build/web.chunks.json') ? JSON.parse(readFileSync('build/web.chunks.json', 'utf8')) : null;
const entry = graph?.chunks.find((c) => c.entry);
const firstFiles = entry ? (() => {
  const byFile = new Map(graph.chunks.map((c) => [c.file, c]));
  const seen = new Set();
  const walk = (f) => { if (seen.has(f) || !byFile.has(f)) return; seen.add(f); for (const i of byFile.get(f).imports) walk(i); };
  walk(entry.file);
  return [...seen].map((f) => f.replace(/^assets\//, ''));
})() : null;
const main = firstFiles ? { f: firstFiles.join(' + '), kb: rows.filter((r) => firstFiles.includes(r.f)).reduce((n, r) => n + r.kb, 0) }
  : rows.find((r) => r.f.startsWith('index-'));
console.log(`web build: main chunk ${main ? main.kb.toFixed(1) : '?'} KiB${firstFiles && firstFiles.length > 1 ? ` (${firstFiles.length} files)` : ''}; ${rows.length} chunks` +
  (rows.length > 1 ? ` (largest others: ${rows.filter((r) => r !== main && !(firstFiles ?? []).includes(r.f)).slice(0, 4).map((r) => `${r.f} ${r.kb.toFixed(1)} KiB`).join(', ')})` : ''));
// The dictionaries must stay out of the main chunk: name their chunk and its size.
const dict = rows.filter((r) => r.f.startsWith('i18n-dicts-'));
console.log(`web build: dictionary chunk ${dict.length ? dict.map((r) => `${r.f} ${r.kb.toFixed(1)} KiB`).join(', ') : 'missing'}`);
