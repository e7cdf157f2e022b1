// The interface's six layers, bottom to top: a module imports only from its own layer or below, and
// no modules import each other in a circle. Static, type-only and loaded-on-use imports all count.
import { describe, expect, it } from 'vitest';
import { importGraph } from './imports.testkit';

type Layer = 1 | 2 | 3 | 4 | 5 | 6;

const LAYER_NAMES: Readonly<Record<Layer, string>> = {
  1: 'translation and pure helpers',
  2: 'the cloud connection',
  3: 'the screen kit',
  4: 'shared rules and kits',
  5: 'the desks',
  6: 'the application',
};

// Which folder (ending in "/") or file is in which layer; the longest entry that holds a module wins.
const LAYERS: Readonly<Record<string, Layer>> = {
  'i18n/': 1,
  'shell/format.ts': 1,
  'shell/typedWords.ts': 1,
  'shell/slices.ts': 1,
  'cloud/country.ts': 1,
  'billing/day.ts': 1,
  'billing/numbering.ts': 1,

  'cloud/': 2,

  'shell/frame/': 3,
  'shell/kit/': 3,
  'shell/look/': 3,
  'shell/state/': 3,

  'assistant/': 4,
  'assistant/docscan/': 5,
  'auth/': 4,
  'billing/': 4,
  'items/': 4,
  'labels/': 4,
  'messaging/': 4,
  'parties/': 4,
  'print/': 4,
  'reports/': 4,
  'sales/kit/': 4,
  'shell/trade/': 4,
  'trades/': 4,

  'billing/invoice/': 5,
  'billing/list/': 5,
  'billing/numberFormat/': 5,
  'counter/': 5,
  'gst/': 5,
  'items/categories/': 5,
  'items/editor/': 5,
  'items/list/': 5,
  'items/services/': 5,
  'money/': 5,
  'parties/PartyDesk.tsx': 5,
  'parties/books/': 5,
  'parties/list/': 5,
  'parties/page/': 5,
  'parties/payments/': 5,
  'parties/reminders/': 5,
  'purchases/': 5,
  'restaurant/': 5,
  'sales/': 5,
  'stock/': 5,
  'trades/care/': 5,
  'trades/courier/': 5,
  'trades/lab/': 5,
  'trades/garage/': 5,
  'trades/jobs/': 5,
  'trades/delivery/': 5,
  'trades/jobwork/': 5,
  'trades/dairy/': 5,
  'trades/mandi/': 5,
  'trades/metal/': 5,
  'trades/rooms/': 5,
  'trades/memberships/': 5,
  'trades/transport/': 5,
  'trades/projects/': 5,
  'trades/staff/': 5,
  'trades/rentals/': 5,
  'trades/factory/': 5,
  'trades/realty/': 5,
  'trades/loads/': 5,
  'trades/warehouse/': 5,
  'trades/jobchallans/': 5,

  'main.tsx': 6,
  'public/': 6,
  'shell/': 6,
};

function layerIn(table: Readonly<Record<string, Layer>>, file: string): Layer | null {
  let best: string | null = null;
  for (const entry of Object.keys(table)) {
    const holds = entry.endsWith('/') ? file.startsWith(entry) : file === entry;
    if (holds && (best === null || entry.length > best.length)) best = entry;
  }
  return best === null ? null : table[best];
}

/** Every import that runs from a lower layer up to a higher one. */
function upwardImports(graph: ReadonlyMap<string, readonly string[]>, table: Readonly<Record<string, Layer>>): string[] {
  const out: string[] = [];
  for (const [from, targets] of graph) {
    const own = layerIn(table, from);
    for (const to of targets) {
      const theirs = layerIn(table, to);
      if (own !== null && theirs !== null && theirs > own) {
        out.push(`${from} (${LAYER_NAMES[own]}) imports ${to} (${LAYER_NAMES[theirs]})`);
      }
    }
  }
  return out;
}

/** The groups of modules that import each other in a circle (strongly connected, more than one module or a self-import). */
function circles(graph: ReadonlyMap<string, readonly string[]>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  const visit = (v: string) => {
    index.set(v, next);
    low.set(v, next);
    next += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!graph.has(w)) continue;
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) {
        low.set(v, Math.min(low.get(v)!, index.get(w)!));
      }
    }
    if (low.get(v) === index.get(v)) {
      const group: string[] = [];
      let w: string;
      do {
        w = stack.pop()!;
        onStack.delete(w);
        group.push(w);
      } while (w !== v);
      if (group.length > 1 || (graph.get(v) ?? []).includes(v)) found.push(group.sort());
    }
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return found;
}

describe('the checks themselves', () => {
  const table: Record<string, Layer> = { 'cloud/': 2, 'cloud/country.ts': 1, 'shell/': 6, 'shell/kit/': 3 };

  it.each([
    ['cloud/api.ts', 2],
    ['cloud/country.ts', 1],
    ['cloud/sync/push.ts', 2],
    ['shell/kit/Modal.tsx', 3],
    ['shell/boot.tsx', 6],
    ['shell/kitchen.ts', 6],
    ['billing/gst.ts', null],
  ])('%s is in layer %s', (file, layer) => {
    expect(layerIn(table, file)).toBe(layer);
  });

  it('names an import that runs up and passes those that run down or stay', () => {
    const graph = new Map([
      ['cloud/api.ts', ['cloud/country.ts', 'cloud/errors.ts']],
      ['cloud/errors.ts', ['shell/kit/Modal.tsx']],
      ['shell/kit/Modal.tsx', ['cloud/api.ts']],
      ['shell/boot.tsx', ['shell/kit/Modal.tsx', 'cloud/api.ts']],
    ]);
    expect(upwardImports(graph, table)).toEqual([
      'cloud/errors.ts (the cloud connection) imports shell/kit/Modal.tsx (the screen kit)',
    ]);
  });

  it('finds every circle, however long, and a module that imports itself', () => {
    const graph = new Map([
      ['a.ts', ['b.ts']], ['b.ts', ['c.ts']], ['c.ts', ['a.ts', 'd.ts']], ['d.ts', []],
      ['e.ts', ['e.ts']], ['f.ts', ['d.ts']],
    ]);
    expect(circles(graph)).toEqual(expect.arrayContaining([['a.ts', 'b.ts', 'c.ts'], ['e.ts']]));
    expect(circles(graph)).toHaveLength(2);
  });
});

describe('the interface', () => {
  const graph = importGraph();

  it('is read in full, the layers table placing every module', () => {
    expect(graph.get('cloud/api.ts')).toContain('cloud/transport.ts');
    expect([...graph.keys()].filter((f) => layerIn(LAYERS, f) === null)).toEqual([]);
  });

  it('has no import from a lower layer up to a higher one', () => {
    expect(upwardImports(graph, LAYERS)).toEqual([]);
  });

  it('has no modules that import each other in a circle', () => {
    expect(circles(graph)).toEqual([]);
  });

  it('keeps React components out of the two bottom layers', () => {
    expect([...graph.keys()].filter((f) => f.endsWith('.tsx') && (layerIn(LAYERS, f) ?? 9) <= 2)).toEqual([]);
  });
});
