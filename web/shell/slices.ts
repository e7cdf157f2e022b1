// Long work on a big shop's lists, written once as steps: run through at once where the answer is
// needed now, or in slices of a few milliseconds so the page keeps handling input and painting.

/** Runs `fn` once what was just put on screen is painted (at once where nothing paints). */
export function afterPaint(fn: () => void): void {
  if (typeof requestAnimationFrame === 'undefined') { fn(); return; }
  requestAnimationFrame(() => setTimeout(fn, 0));
}

/** Answers whether the current slice of work has run its time; then `pause` lets the page go on. */
export interface Slicer { due: () => boolean; pause: () => Promise<void> }

/** Work that yields between its steps and returns its answer at the end. */
export type Steps<T> = Generator<void, T>;

export function runSteps<T>(steps: Steps<T>): T {
  for (;;) { const r = steps.next(); if (r.done) return r.value; }
}

/** Runs the steps with the slicer's pauses between slices; null once `stale` says the answer is no longer wanted. */
export async function stepsInSlices<T>(steps: Steps<T>, slicer: Slicer, stale: () => boolean = () => false): Promise<T | null> {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
    if (slicer.due()) {
      await slicer.pause();
      if (stale()) return null;
    }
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
