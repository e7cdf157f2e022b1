// The loading hook every screen uses: last good data stays on screen while a reload runs, a
// slow load raises a flag after 8 s, a 401 hands over to the sign-out.
import { useCallback, useEffect, useRef, useState, type DependencyList } from 'react';
import { ApiError } from '../../cloud/errors';

export const SLOW_AFTER_MS = 8_000;
export const SNAPSHOT_FRESH_MS = 60_000;

export type LoadState<T> = {
  data: T | null;
  error: string | null;
  cause: unknown;
  loading: boolean;
  slow: boolean;
  reload: () => void;
};

type Inner<T> = Omit<LoadState<T>, 'reload'>;

export function useLoad<T>(loader: () => Promise<T>, deps: DependencyList, onSignedOut?: () => void): LoadState<T> {
  const [state, setState] = useState<Inner<T>>({ data: null, error: null, cause: null, loading: true, slow: false });
  const [tick, setTick] = useState(0);
  const latest = useRef({ loader, onSignedOut });
  latest.current = { loader, onSignedOut };

  useEffect(() => {
    let alive = true;
    setState((s) => ({ ...s, loading: true, slow: false }));
    const timer = setTimeout(() => { if (alive) setState((s) => ({ ...s, slow: true })); }, SLOW_AFTER_MS);
    const { loader: load, onSignedOut: signedOut } = latest.current;
    (async () => {
      try {
        const data = await load();
        if (alive) setState((s) => ({ ...s, data, error: null, cause: null }));
      } catch (e) {
        if (!alive) return;
        if (e instanceof ApiError && e.status === 401 && signedOut) {
          signedOut();
          return;
        }
        // Not translated: a thrown value without a message of its own.
        const error = e instanceof Error ? e.message : 'Something went wrong';
        setState((s) => ({ ...s, error, cause: e }));
      } finally {
        clearTimeout(timer);
        if (alive) setState((s) => ({ ...s, loading: false, slow: false }));
      }
    })();
    return () => { alive = false; clearTimeout(timer); };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [...deps, tick]);

  const reload = useCallback(() => setTick((t) => t + 1), []);
  return { ...state, reload };
}
