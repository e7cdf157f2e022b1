// What the interface build's chunks bring with them (read from the chunk graph the build writes
// beside build/web): the sign-in and the counter load none of the report tables' code, the desk
// frame loads no desk, and a desk's code brings no desk it does not itself show. Fails the build
// step when one does, and prints what each desk costs beyond the counter's own code.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const OUT = process.argv[2] || 'build/web';
const GRAPH = `${OUT}.chunks.json`;

const COUNTER = 'web/shell/root/LiveCounter.tsx';
const DESK_FRAME = 'web/shell/routes/DeskView.tsx';
const REPORT_CODE = ['web/reports/reportTable.ts', 'web/reports/ReportTableView.tsx'];
const DESKS = {
  'bill list': 'web/billing/list/InvoiceList.tsx',
  'bill view': 'web/billing/list/InvoiceView.tsx',
  'invoice editor': 'web/billing/invoice/InvoiceEditor.tsx',
  'party desk': 'web/parties/PartyDesk.tsx',
  'item list': 'web/items/list/ItemList.tsx',
  'item editor': 'web/items/editor/ItemEditor.tsx',
  'stock hub': 'web/stock/StockHub.tsx',
};
// Desk → the desks its code must not bring (each opens others only through the desk table).
const MUST_NOT_BRING = {
  'bill list': ['item editor', 'party desk', 'stock hub', 'invoice editor', 'item list'],
  'item list': ['item editor', 'party desk', 'stock hub', 'invoice editor', 'bill list'],
  'stock hub': ['item editor', 'party desk', 'invoice editor', 'bill list'],
  'party desk': ['item editor', 'stock hub', 'invoice editor', 'bill list'],
};

/** The rule breaks found in a chunk graph ({chunks: [{file, entry, facade, imports, modules}]}). */
export function chunkFaults(graph) {
  const byFile = new Map(graph.chunks.map((c) => [c.file, c]));
  const byFacade = new Map(graph.chunks.filter((c) => c.facade).map((c) => [c.facade, c]));
  const holding = (module) => byFacade.get(module) ?? graph.chunks.find((c) => c.modules.includes(module));
  // A chunk and every chunk it imports statically: what loads when it loads.
  const withImports = (files) => {
    const seen = new Set();
    const walk = (f) => { if (seen.has(f) || !byFile.has(f)) return; seen.add(f); for (const i of byFile.get(f).imports) walk(i); };
    for (const f of files) walk(f);
    return seen;
  };
  const modulesOf = (files) => new Set([...files].flatMap((f) => byFile.get(f).modules));
  const faults = [];
  // A desk's code is a chunk of its own; the desk frame may sit in the counter's chunk.
  const loadsWith = (module, own = true) => {
    const chunk = own ? byFacade.get(module) : holding(module);
    if (!chunk) { faults.push(`${module} is not ${own ? 'a chunk of its own' : 'in any chunk'}`); return new Set(); }
    return withImports([chunk.file]);
  };

  const entries = graph.chunks.filter((c) => c.entry).map((c) => c.file);
  const atCounter = withImports([...entries, ...loadsWith(COUNTER)]);
  const counterModules = modulesOf(atCounter);
  for (const m of REPORT_CODE) if (counterModules.has(m)) faults.push(`the sign-in and the counter load the report code ${m}`);

  const frame = modulesOf(loadsWith(DESK_FRAME, false));
  for (const [name, m] of Object.entries(DESKS)) if (frame.has(m)) faults.push(`the desk frame brings the ${name}`);

  const costs = {};
  for (const [desk, never] of Object.entries(MUST_NOT_BRING)) {
    const files = loadsWith(DESKS[desk]);
    const mods = modulesOf(files);
    for (const other of never) if (mods.has(DESKS[other])) faults.push(`the ${desk} brings the ${other}`);
    costs[desk] = [...files].filter((f) => !atCounter.has(f));
  }
  return { faults, atCounter: [...atCounter], costs };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  if (!existsSync(GRAPH)) { console.log(`web build: no chunk graph at ${GRAPH}`); process.exit(0); }
  const { faults, atCounter, costs } = chunkFaults(JSON.parse(readFileSync(GRAPH, 'utf8')));
  const kib = (files) => (files.reduce((n, f) => n + statSync(join(OUT, f)).size, 0) / 1024).toFixed(1);
  console.log(`web build: sign-in and counter ${kib(atCounter)} KiB in ${atCounter.length} chunks; beyond it: ${
    Object.entries(costs).map(([d, f]) => `${d} ${kib(f)} KiB (${f.length})`).join(', ')}`);
  if (faults.length) {
    for (const f of faults) console.error(`web build: ${f}`);
    process.exit(1);
  }
}
