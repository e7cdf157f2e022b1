// The counter's busy flag: the sale screen raises it while a cart has lines or payment is open,
// and a configuration that arrives meanwhile waits for the drop to idle.
let busy = false;
const idleListeners = new Set<() => void>();

export function setCounterBusy(flag: boolean): void {
  const wasBusy = busy;
  busy = flag;
  if (wasBusy && !flag) for (const l of [...idleListeners]) l();
}

export function isCounterBusy(): boolean {
  return busy;
}

/** Called on every change from busy to idle (never on idle to idle). */
export function onCounterIdle(listener: () => void): () => void {
  idleListeners.add(listener);
  return () => { idleListeners.delete(listener); };
}
