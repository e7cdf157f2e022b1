// Starting sync runs: single-flight in a window, a request during a run asks for one more run after
// it. The run itself (pushes, pull and the endpoints they call) loads on the first start, so the
// sign-in screen's bundle does not carry it.
import type { SyncRun } from './run';

const loadedRun = (): Promise<SyncRun> => import('./run').then((m) => m.run());

let runner: () => Promise<SyncRun> = loadedRun;
let current: Promise<SyncRun> | null = null;
let again = false;
const pulledListeners = new Set<(r: SyncRun) => void>();

/** Tests replace the run itself. */
export function setSyncRunner(fn: (() => Promise<SyncRun>) | null): void {
  runner = fn ?? loadedRun;
}

export function isSyncRunning(): boolean {
  return current !== null;
}

export function onPulled(listener: (r: SyncRun) => void): () => void {
  pulledListeners.add(listener);
  return () => { pulledListeners.delete(listener); };
}

export function syncNow(): Promise<SyncRun> {
  if (current) {
    again = true;
    return current;
  }
  current = (async () => {
    try {
      let result = await runner();
      while (again) {
        again = false;
        result = await runner();
      }
      for (const l of [...pulledListeners]) {
        try { l(result); } catch { /* one listener does not stop the others */ }
      }
      return result;
    } finally {
      current = null;
      again = false;
    }
  })();
  return current;
}

/** Starts a run and waits for it at most `limitMs`; its failure is ignored. */
export async function syncBriefly(limitMs = 4000): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    syncNow().then(() => undefined, () => undefined),
    new Promise<void>((resolve) => { timer = setTimeout(resolve, limitMs); }),
  ]);
  if (timer !== undefined) clearTimeout(timer);
}
