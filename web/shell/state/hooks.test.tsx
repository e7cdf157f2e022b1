import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { snapshotKey, useSnapshot, useStableCallback } from './hooks';
import type { Snapshot, Snapshots } from './snapshots';

afterEach(() => cleanup());

function store(initial?: Snapshot) {
  const m = new Map<string, Snapshot>();
  if (initial) m.set('shop-1.sales', initial);
  const s: Snapshots = {
    read: (shop, name) => m.get(`${shop}.${name}`) ?? null,
    write: (shop, name, data) => { m.set(`${shop}.${name}`, { at: Date.now(), data }); },
    forgetAll: () => m.clear(),
  };
  return s;
}

describe('useSnapshot', () => {
  it('a 30-second-old snapshot is used without a request; reload asks and asOf becomes null', async () => {
    const at = Date.now() - 30_000;
    const loader = vi.fn(async () => 'fresh');
    const snapshots = store({ at, data: 'saved' });
    const { result } = renderHook(() => useSnapshot('sales', loader, [], undefined, { snapshots, shop: 'shop-1' }));
    await act(async () => {});
    expect(loader).not.toHaveBeenCalled();
    expect(result.current.data).toBe('saved');
    expect(result.current.asOf).toBe(at);
    await act(async () => { result.current.reload(); });
    expect(loader).toHaveBeenCalledTimes(1);
    expect(result.current.data).toBe('fresh');
    expect(result.current.asOf).toBeNull();
  });

  it('an old snapshot shows at once while the loader runs', async () => {
    let finish!: (v: string) => void;
    const snapshots = store({ at: Date.now() - 120_000, data: 'old' });
    const { result } = renderHook(() => useSnapshot('sales', () => new Promise<string>((r) => { finish = r; }), [], undefined, { snapshots, shop: 'shop-1' }));
    expect(result.current.data).toBe('old');
    await act(async () => { finish('new'); });
    expect(result.current.data).toBe('new');
  });

  it('snapshotKey writes missing parts as nothing', () => expect(snapshotKey('items', null, 3, undefined)).toBe('items::3:'));
});

describe('useStableCallback', () => {
  it('keeps one function over renders and runs the latest one given', () => {
    const { result, rerender } = renderHook(({ n }) => useStableCallback((x: number) => x + n), { initialProps: { n: 1 } });
    const first = result.current;
    expect(first(10)).toBe(11);
    rerender({ n: 5 });
    expect(result.current).toBe(first);
    expect(first(10)).toBe(15);
  });
});
