import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';
import { OwnerMismatch } from '../owner';
import { type SyncRun } from './run';
import { setSyncRunner, syncBriefly } from './now';
import { useSync } from './useSync';

afterEach(() => {
  setSyncRunner(null);
  vi.useRealTimers();
});

const ok: SyncRun = { pushed: [{ sent: 1, refused: 0, store: 'invoices' }], last: { applied: 3, pages: 1, wiped: false } };

describe('useSync', () => {
  it('runs once enabled and shows the result; a failure shows its text, an owner mismatch also blocks', async () => {
    const runner = vi.fn(async () => ok);
    setSyncRunner(runner);
    const { result, rerender, unmount } = renderHook(({ on }) => useSync(on, 'b1'), { initialProps: { on: false } });
    expect(runner).not.toHaveBeenCalled();
    rerender({ on: true });
    await waitFor(() => expect(result.current.last).toEqual(ok.last));
    expect(result.current).toMatchObject({ running: false, lastError: null, blocked: null, pushed: ok.pushed });

    setSyncRunner(async () => { throw new OwnerMismatch('Bills of another shop are waiting here.', null as never, { bills: 2, other: 0 }); });
    act(() => result.current.now());
    await waitFor(() => expect(result.current.blocked).toBe('Bills of another shop are waiting here.'));
    expect(result.current.lastError).toBe('Bills of another shop are waiting here.');
    expect(result.current.last).toEqual(ok.last);

    setSyncRunner(async () => { throw new Error('pull failed'); });
    act(() => result.current.now());
    await waitFor(() => expect(result.current.lastError).toBe('pull failed'));
    expect(result.current.blocked).toBeNull();
    unmount();
  });

  it('starts the next run at once while runs stop at the page limit, and waits once one catches up', async () => {
    const lasts = [200, 200, 37].map((pages) => ({ pushed: [], last: { applied: pages * 200, pages, wiped: false } }));
    const runner = vi.fn(async () => lasts.shift() ?? ok);
    setSyncRunner(runner);
    const { result, unmount } = renderHook(() => useSync(true, 'b1'));
    await waitFor(() => expect(result.current.last?.pages).toBe(37));
    await new Promise((r) => setTimeout(r, 20));
    expect(runner).toHaveBeenCalledTimes(3);
    unmount();
  });
});

describe('syncBriefly', () => {
  it('waits for the run at most the limit and ignores its failure', async () => {
    vi.useFakeTimers();
    let finish!: () => void;
    setSyncRunner(() => new Promise<SyncRun>((_r, reject) => { finish = () => reject(new Error('late')); }));
    let done = false;
    const waiting = syncBriefly(4000).then(() => { done = true; });
    await vi.advanceTimersByTimeAsync(3999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await waiting;
    expect(done).toBe(true);
    finish();
  });
});
