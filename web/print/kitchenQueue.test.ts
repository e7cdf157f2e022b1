import { afterEach, describe, expect, it, vi } from 'vitest';
import { createKitchenQueue, type KitchenPrintJob, type KitchenQueueDeps } from './kitchenQueue';
import { NO_PRINTER_SET } from './printing';

const job = (id: string, stationName: string | null = null, stationId: string | null = null): KitchenPrintJob => ({
  id, stationId, stationName, label: `KOT ${id}`, bytes: [65, 10],
});

function setup(overrides: Partial<KitchenQueueDeps> = {}) {
  const log: string[] = [];
  const deps: KitchenQueueDeps = {
    printToStation: async (station, bytes) => { log.push(`${station ?? 'main'}:${bytes.length}`); },
    printHtml: async () => { log.push('window'); },
    viaWindow: () => false,
    now: () => 1_000,
    ...overrides,
  };
  const q = createKitchenQueue(deps);
  return { q, log };
}

afterEach(() => vi.useRealTimers());

describe('kitchen queue', () => {
  it('with no printer set, the reason names the station, or this counter for a bill', async () => {
    const { q } = setup({ printToStation: async () => { throw new Error(NO_PRINTER_SET); } });
    await q.queueKitchenTickets([job('k1', 'Grill', 's1'), job('b1')]);
    expect(q.kitchenQueueState().entries.map((e) => [e.job.id, e.ok, e.reason])).toEqual([
      ['k1', false, 'no printer is set for Grill. Choose one under Set up tables > Kitchen stations.'],
      ['b1', false, 'no printer is set for this counter. Choose one under Set up tables > Kitchen stations.'],
    ]);
  });

  it('through the print window a batch of three is one dialog and three ok entries', async () => {
    const html: string[] = [];
    const { q } = setup({ viaWindow: () => true, printHtml: async (h) => { html.push(h); } });
    await q.queueKitchenTickets([job('a'), job('b'), job('c')]);
    expect(html).toHaveLength(1);
    expect(q.kitchenQueueState().entries.every((e) => e.ok)).toBe(true);
    expect(q.kitchenQueueState().entries).toHaveLength(3);
  });

  it('batches print in order, never overlapping; a dead printer does not stop the next job', async () => {
    const order: string[] = [];
    let active = 0;
    let most = 0;
    const { q } = setup({
      printToStation: async (_s, bytes) => {
        active += 1;
        most = Math.max(most, active);
        await new Promise((r) => setTimeout(r, 5));
        active -= 1;
        const id = String.fromCharCode(bytes[0]);
        order.push(id);
        if (id === 'X') throw new Error('The printer 10.0.0.5:9100 did not answer. Switch it on and check its address.');
      },
    });
    const mk = (id: string): KitchenPrintJob => ({ id, label: id, bytes: [id.charCodeAt(0)] });
    const first = q.queueKitchenTickets([mk('A'), mk('X'), mk('B')]);
    const second = q.queueKitchenTickets([mk('C')]);
    expect(q.kitchenQueueState().waiting).toBe(4);
    await Promise.all([first, second]);
    expect(order).toEqual(['A', 'X', 'B', 'C']);
    expect(most).toBe(1);
    const s = q.kitchenQueueState();
    expect(s.waiting).toBe(0);
    expect(s.entries.map((e) => `${e.job.id}:${e.ok}`)).toEqual(['C:true', 'A:true', 'X:false', 'B:true']);
    expect(s.entries.find((e) => e.job.id === 'X')?.reason).toContain('did not answer');
  });

  it('a success disappears after 8 s, a failure stays; only the 20 newest are kept', async () => {
    vi.useFakeTimers();
    const { q } = setup({ printToStation: async (s) => { if (s === 'bad') throw new Error('jam'); } });
    const seen: number[] = [];
    const off = q.onKitchenQueue(() => seen.push(q.kitchenQueueState().entries.length));
    await q.queueKitchenTickets([job('ok1'), job('bad1', 'Bar', 'bad')]);
    expect(q.kitchenQueueState().entries).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(7_999);
    expect(q.kitchenQueueState().entries).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(q.kitchenQueueState().entries.map((e) => e.job.id)).toEqual(['bad1']);
    off();

    const many = Array.from({ length: 21 }, (_, i) => job(`f${i}`, 'Bar', 'bad'));
    await q.queueKitchenTickets(many);
    const ids = q.kitchenQueueState().entries.map((e) => e.job.id);
    expect(ids).toHaveLength(20);
    expect(ids[0]).toBe('f0');
    expect(ids).not.toContain('bad1');
    expect(ids).not.toContain('f20');
    expect(seen.length).toBeGreaterThan(0);
  });

  it('a retry replaces the failed entry; dismissal removes it; an ok entry is not retried', async () => {
    let printerSet = false;
    const { q } = setup({ printToStation: async () => { if (!printerSet) throw new Error(NO_PRINTER_SET); } });
    await q.queueKitchenTickets([job('k1', 'Grill', 's1'), job('k2', 'Grill', 's1')]);
    printerSet = true;
    await q.retryKitchenJob('k1');
    const entries = q.kitchenQueueState().entries;
    expect(entries.map((e) => `${e.job.id}:${e.ok}`)).toEqual(['k1:true', 'k2:false']);
    q.dismissKitchenJob('k2');
    expect(q.kitchenQueueState().entries.map((e) => e.job.id)).toEqual(['k1']);
    await q.retryKitchenJob('k1');
    expect(q.kitchenQueueState().entries).toHaveLength(1);
    await q.queueKitchenTickets([]);
    expect(q.kitchenQueueState().waiting).toBe(0);
  });

  it('never throws to its caller, even when the printer code itself breaks', async () => {
    const { q } = setup({ viaWindow: () => { throw new Error('storage gone'); } });
    await expect(q.queueKitchenTickets([job('a')])).resolves.toBeUndefined();
    expect(q.kitchenQueueState().waiting).toBe(0);
  });
});
