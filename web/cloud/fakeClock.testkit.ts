// A hand-driven clock for code that takes `now`, `sleep` and a timer by injection.

export interface FakeClock {
  now: () => number;
  sleep: (ms: number) => Promise<void>;
  setTimer: (fn: () => void, ms: number) => unknown;
  clearTimer: (handle: unknown) => void;
  /** Moves time forward, firing due timers in order and letting promises settle between them. */
  advance: (ms: number) => Promise<void>;
  settle: () => Promise<void>;
  pendingTimers: () => number;
}

export function fakeClock(start = 1_000_000): FakeClock {
  let t = start;
  let nextId = 1;
  const timers = new Map<number, { at: number; fn: () => void }>();

  const settle = async () => {
    for (let i = 0; i < 10; i += 1) await new Promise<void>((r) => setTimeout(r, 0));
  };

  const setTimer = (fn: () => void, ms: number) => {
    const id = nextId++;
    timers.set(id, { at: t + Math.max(0, ms), fn });
    return id;
  };

  return {
    now: () => t,
    sleep: (ms) => new Promise<void>((resolve) => { setTimer(resolve, ms); }),
    setTimer,
    clearTimer: (handle) => { timers.delete(handle as number); },
    settle,
    pendingTimers: () => timers.size,
    advance: async (ms) => {
      const target = t + ms;
      await settle();
      for (;;) {
        let due: [number, { at: number; fn: () => void }] | null = null;
        for (const e of timers) if (e[1].at <= target && (!due || e[1].at < due[1].at)) due = e;
        if (!due) break;
        timers.delete(due[0]);
        t = Math.max(t, due[1].at);
        due[1].fn();
        await settle();
      }
      t = target;
      await settle();
    },
  };
}
