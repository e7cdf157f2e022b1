// Long work on a big shop's lists, written once as steps: run through at once where the answer is
// needed now, or in slices of a few milliseconds so the page keeps handling input and painting.

/** Runs `fn` once what was just put on screen is painted (at once where nothing paints). */
export function afterPaint(fn: () => void): void {
  if (typeof requestAnimationFrame === 'undefined') { fn(); return; }
  requestAnimationFrame(() => setTimeout(fn, 0));
}

/**
 * Answers whether the current slice of work has run its time; then `pause` lets the page go on.
 * `start`, where given, marks a job as under way until the call it returns.
 */
export interface Slicer { due: () => boolean; pause: () => Promise<void>; start?: () => () => void }

const SLICE_MS = 8;
let sliceStart = 0;
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

// Lets the page handle input and paint, then goes on: a message to itself comes back as the next
// task (one channel for all, made on first use; a timer where there is none).
let channel: MessageChannel | null = null;
const waiting: Array<() => void> = [];
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel === 'undefined') { setTimeout(resolve, 0); return; }
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = () => { waiting.shift()?.(); };
      // Under node (tests) the open port must not keep the process alive.
      (channel.port1 as { unref?: () => void }).unref?.();
    }
    waiting.push(resolve);
    channel.port2.postMessage(null);
  });
}

// While the clerk waits on the screen (the counter opening after the PIN, a scan), slices wait too:
// each slice run between the answer and its frame delays that frame.
let held: { until: Promise<void>; release: () => void } | null = null;

/** Holds every sliced job at its next pause until the release is called, or `ms` at most. */
export function holdSlices(ms = 1500): () => void {
  let release = () => {};
  const until = new Promise<void>((resolve) => { release = resolve; });
  const mine = { until, release };
  held = mine;
  const done = () => { mine.release(); if (held === mine) held = null; };
  const timer = setTimeout(done, ms);
  return () => { clearTimeout(timer); done(); };
}

// Work for the screen on show (a list just opened preparing its search) goes first: every other
// sliced job (the counter's lists, made ready behind another desk) waits at its pauses until it is
// done. Taking turns slice by slice, the shown list's search was ready half as soon, and the keys
// typed meanwhile scanned every row.
let shownJobs = 0;
let shownIdle: { until: Promise<void>; wake: () => void } | null = null;

function shownDone(): Promise<void> {
  if (!shownIdle) {
    let wake = () => {};
    const until = new Promise<void>((resolve) => { wake = resolve; });
    shownIdle = { until, wake };
  }
  return shownIdle.until;
}

/** Slices of work of about 8 ms with the page's own tasks between them, after any of the shown screen's. */
export const pageSlicer: Slicer = {
  due: () => now() - sliceStart >= SLICE_MS,
  pause: async () => {
    await nextTask();
    for (;;) {
      if (held) await held.until;
      else if (shownJobs > 0) await shownDone();
      else break;
    }
    sliceStart = now();
  },
};

function shownMark(): () => void {
  shownJobs += 1;
  let ended = false;
  return () => {
    if (ended) return;
    ended = true;
    shownJobs -= 1;
    if (shownJobs === 0 && shownIdle) { const idle = shownIdle; shownIdle = null; idle.wake(); }
  };
}

/**
 * Slices of the shown screen's own work: the other sliced jobs wait while one of these is under
 * way. Once `shown` says the screen has gone, its jobs go on as any other sliced work.
 */
export function shownSlicer(shown: () => boolean = () => true): Slicer {
  const marks = new Set<() => void>();
  return {
    due: pageSlicer.due,
    pause: async () => {
      if (!shown()) {
        for (const end of marks) end();
        marks.clear();
        await pageSlicer.pause();
        return;
      }
      await nextTask();
      while (held) await held.until;
      sliceStart = now();
    },
    start: () => {
      if (!shown()) return () => {};
      const end = shownMark();
      marks.add(end);
      return () => { marks.delete(end); end(); };
    },
  };
}

/** Work that yields between its steps and returns its answer at the end. */
export type Steps<T> = Generator<void, T>;

export function runSteps<T>(steps: Steps<T>): T {
  for (;;) { const r = steps.next(); if (r.done) return r.value; }
}

/** Runs the steps with the slicer's pauses between slices; null once `stale` says the answer is no longer wanted. */
export async function stepsInSlices<T>(steps: Steps<T>, slicer: Slicer, stale: () => boolean = () => false): Promise<T | null> {
  const end = slicer.start?.();
  try {
    for (;;) {
      const r = steps.next();
      if (r.done) return r.value;
      if (slicer.due()) {
        await slicer.pause();
        if (stale()) return null;
      }
    }
  } finally {
    end?.();
  }
}

/** A stable sort in steps (sorted runs, then merges); the list is used up. */
export function* sortSteps<T>(items: T[], compare: (a: T, b: T) => number): Steps<T[]> {
  let list = items;
  const RUN = 1024;
  for (let lo = 0; lo < list.length; lo += RUN) {
    const run = list.slice(lo, lo + RUN).sort(compare);
    for (let k = 0; k < run.length; k += 1) list[lo + k] = run[k];
    yield;
  }
  // Bottom-up merges of the sorted runs; ties take the left one, so the order is the stable sort's.
  let spare: T[] = new Array(list.length);
  for (let width = RUN; width < list.length; width *= 2) {
    for (let lo = 0; lo < list.length; lo += 2 * width) {
      const mid = Math.min(lo + width, list.length);
      const hi = Math.min(lo + 2 * width, list.length);
      let a = lo;
      let b = mid;
      for (let k = lo; k < hi; k += 1) {
        spare[k] = a < mid && (b >= hi || compare(list[a], list[b]) <= 0) ? list[a++] : list[b++];
        if ((k & 1023) === 1023) yield;
      }
    }
    [list, spare] = [spare, list];
  }
  return list;
}

/** What a stable sort of the list answers, worked out in slices with pauses between; the list is used up. */
export async function sortInSlices<T>(items: T[], compare: (a: T, b: T) => number, slicer: Slicer): Promise<T[]> {
  return (await stepsInSlices(sortSteps(items, compare), slicer))!;
}
