import { useEffect, useState } from 'react';
import { pullChanges } from '../../cloud/sync/pull';

// On open and every `everyMs`: a new "now" for the screen's clocks, and the changes other
// computers made. A failed pull waits for the next tick.
export function usePulledNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const tick = () => {
      setNow(Date.now());
      pullChanges().catch(() => undefined);
    };
    tick();
    const timer = setInterval(tick, everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}
