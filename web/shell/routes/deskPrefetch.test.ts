import { afterEach, describe, expect, it, vi } from 'vitest';
import { PREFETCH_KEY, prefetchWhenIdle, timerIdle, type IdleEnv } from './deskPrefetch';

// An idle queue run by hand, a clock set by hand, and a key the test presses.
function fakeEnv() {
  let t = 0;
  const queue: Array<(d: { timeRemaining: () => number }) => void> = [];
  const keys = new Set<() => void>();
  const env: IdleEnv = {
    idle: (fn) => { queue.push(fn); return () => { const i = queue.indexOf(fn); if (i >= 0) queue.splice(i, 1); }; },
    now: () => t,
    onKey: (fn) => { keys.add(fn); return () => keys.delete(fn); },
  };
  return {
    env,
    at: (ms: number) => { t = ms; },
    press: () => keys.forEach((k) => k()),
    listening: () => keys.size,
    /** Runs the waiting idle callback with that much idle time, then lets the fetch settle. */
    idle: async (left = 50) => { const fn = queue.shift(); fn?.({ timeRemaining: () => left }); await Promise.resolve(); await Promise.resolve(); await Promise.resolve(); return Boolean(fn); },
  };
}

afterEach(() => localStorage.removeItem(PREFETCH_KEY));

describe('the idle desk prefetch', () => {
  it('fetches the desks one idle period at a time, in order, then stops listening', async () => {
    const f = fakeEnv();
    const fetched: string[] = [];
    prefetchWhenIdle(['invoices', 'customers'], async (n) => { fetched.push(n); }, f.env);
    expect(fetched).toEqual([]);
    await f.idle();
    expect(fetched).toEqual(['invoices']);
    await f.idle();
    await f.idle();
    expect(fetched).toEqual(['invoices', 'customers']);
    expect(f.listening()).toBe(0);
  });

  it('holds back while keys are being pressed and in idle periods too short, and goes on once quiet', async () => {
    const f = fakeEnv();
    const fetch = vi.fn(async () => {});
    prefetchWhenIdle(['invoices'], fetch, f.env);
    f.at(1000);
    f.press();
    f.at(2500);
    await f.idle();
    await f.idle(3);
    f.at(3100);
    await f.idle(3);
    expect(fetch).not.toHaveBeenCalled();
    await f.idle();
    expect(fetch).toHaveBeenCalledWith('invoices');
  });

  it('goes on past a fetch that fails, and fetches nothing once stopped or switched off', async () => {
    const f = fakeEnv();
    const fetched: string[] = [];
    const stop = prefetchWhenIdle(['a', 'b', 'c'], async (n) => { fetched.push(n); if (n === 'a') throw new Error('offline'); }, f.env);
    await f.idle();
    await f.idle();
    stop();
    expect(await f.idle()).toBe(false);
    expect(fetched).toEqual(['a', 'b']);

    localStorage.setItem(PREFETCH_KEY, 'off');
    const g = fakeEnv();
    prefetchWhenIdle(['a'], async (n) => { fetched.push(n); }, g.env);
    expect(await g.idle()).toBe(false);
    expect(g.listening()).toBe(0);
  });

  it('without idle callbacks (WebKitGTK) fetches on a timer that fires on time, not while the page is busy', async () => {
    let t = 0;
    const timers: Array<{ fn: () => void; at: number }> = [];
    const idle = timerIdle(() => t, (fn, ms) => { timers.push({ fn, at: t + ms }); return timers.length; }, () => {});
    // Each tick runs `late` ms after it was due, as a busy page would run it.
    const tick = async (late: number) => {
      const next = timers.shift()!;
      t = next.at + late;
      next.fn();
      for (let i = 0; i < 3; i += 1) await Promise.resolve();
    };
    const fetched: string[] = [];
    t = 5000;
    prefetchWhenIdle(['invoices', 'customers'], async (n) => { fetched.push(n); }, { idle, now: () => t, onKey: () => () => {} });
    await tick(120);
    await tick(45);
    expect(fetched).toEqual([]);
    await tick(2);
    expect(fetched).toEqual(['invoices']);
    await tick(0);
    expect(fetched).toEqual(['invoices', 'customers']);
    expect(timers).toHaveLength(0);
  });
});
