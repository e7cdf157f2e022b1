// The build's chunk check, over small graphs: each rule it keeps is broken once, and a clean graph passes.
import { describe, expect, it } from 'vitest';
// @ts-expect-error a plain script without types
import { chunkFaults } from './check-chunks.mjs';

type Chunk = { file: string; entry?: boolean; facade?: string | null; imports?: string[]; modules: string[] };
const graphOf = (chunks: Chunk[]) => ({ chunks: chunks.map((c) => ({ entry: false, facade: null, imports: [], ...c })) });

const DESKS: Chunk[] = [
  { file: 'list.js', facade: 'web/billing/list/InvoiceList.tsx', imports: ['kit.js'], modules: ['web/billing/list/InvoiceList.tsx'] },
  { file: 'view.js', facade: 'web/billing/list/InvoiceView.tsx', modules: ['web/billing/list/InvoiceView.tsx'] },
  { file: 'editor.js', facade: 'web/billing/invoice/InvoiceEditor.tsx', modules: ['web/billing/invoice/InvoiceEditor.tsx'] },
  { file: 'party.js', facade: 'web/parties/PartyDesk.tsx', modules: ['web/parties/PartyDesk.tsx'] },
  { file: 'items.js', facade: 'web/items/list/ItemList.tsx', modules: ['web/items/list/ItemList.tsx'] },
  { file: 'item.js', facade: 'web/items/editor/ItemEditor.tsx', modules: ['web/items/editor/ItemEditor.tsx'] },
  { file: 'stock.js', facade: 'web/stock/StockHub.tsx', modules: ['web/stock/StockHub.tsx'] },
  { file: 'frame.js', facade: 'web/shell/routes/DeskView.tsx', modules: ['web/shell/routes/DeskView.tsx'] },
];
const clean = (kit: string[] = ['web/shell/kit/Modal.tsx']): Chunk[] => [
  { file: 'index.js', entry: true, modules: ['web/main.tsx'] },
  { file: 'counter.js', facade: 'web/shell/root/LiveCounter.tsx', imports: ['kit.js'], modules: ['web/shell/root/LiveCounter.tsx', 'web/counter/Counter.tsx'] },
  { file: 'kit.js', modules: kit },
  ...DESKS,
];

// The desk frame in the counter's own chunk rather than in one of its own.
const frameInCounter = (more: string[] = []) => clean().filter((c) => c.file !== 'frame.js')
  .map((c) => (c.file === 'counter.js' ? { ...c, modules: [...c.modules, 'web/shell/routes/DeskView.tsx', ...more] } : c));

describe('the chunk check', () => {
  it('passes a build whose desks bring only their own code, the desk frame apart or in the counter\'s chunk', () => {
    expect(chunkFaults(graphOf(clean())).faults).toEqual([]);
    expect(chunkFaults(graphOf(frameInCounter())).faults).toEqual([]);
  });

  it.each([
    ['report code in a chunk the counter imports', graphOf(clean(['web/reports/ReportTableView.tsx'])), 'the sign-in and the counter load the report code web/reports/ReportTableView.tsx'],
    ['the bill list sharing a chunk with the item editor',
      graphOf(clean().map((c) => (c.file === 'list.js' ? { ...c, imports: ['item.js'] } : c))), 'the bill list brings the item editor'],
    ['a desk bundled with the desk frame',
      graphOf(clean().map((c) => (c.file === 'frame.js' ? { ...c, modules: [...c.modules, 'web/stock/StockHub.tsx'] } : c))), 'the desk frame brings the stock hub'],
    ['a desk bundled with the desk frame in the counter\'s chunk', graphOf(frameInCounter(['web/items/list/ItemList.tsx'])), 'the desk frame brings the item list'],
    ['a desk that is not a chunk of its own',
      graphOf(clean().map((c) => (c.file === 'items.js' ? { ...c, facade: null } : c))), 'web/items/list/ItemList.tsx is not a chunk of its own'],
  ])('finds %s', (_what, graph, fault) => {
    expect(chunkFaults(graph).faults).toContain(fault);
  });

  it('counts a desk\'s cost as the chunks beyond what the counter has loaded', () => {
    const { costs } = chunkFaults(graphOf(clean()));
    expect(costs['bill list']).toEqual(['list.js']);
  });
});
