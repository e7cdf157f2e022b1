// The screen snapshots the root reads and writes ("businesses", "me").
export type Snapshot = { at: number; data: unknown };
export type Snapshots = {
  read: (shop: string | null, name: string) => Snapshot | null;
  write: (shop: string | null, name: string, data: unknown) => void;
  forgetAll: () => void;
};

const PREFIX = 'vq.snap.';

export const snapshotStore: Snapshots = {
  read: (shop, name) => {
    if (!shop) return null;
    try {
      const raw = localStorage.getItem(`${PREFIX}${shop}.${name}`);
      if (!raw) return null;
      const v = JSON.parse(raw) as Snapshot;
      return v && typeof v.at === 'number' && 'data' in v ? v : null;
    } catch {
      return null;
    }
  },
  write: (shop, name, data) => {
    if (!shop) return;
    try { localStorage.setItem(`${PREFIX}${shop}.${name}`, JSON.stringify({ at: Date.now(), data })); } catch { /* full */ }
  },
  forgetAll: () => removeKeysStarting(PREFIX),
};

export function removeKeysStarting(prefix: string, storage: Storage | null = safeLocal()): void {
  if (!storage) return;
  try {
    const keys: string[] = [];
    for (let i = 0; i < storage.length; i += 1) {
      const k = storage.key(i);
      if (k && k.startsWith(prefix)) keys.push(k);
    }
    for (const k of keys) storage.removeItem(k);
  } catch {
    /* storage blocked */
  }
}

function safeLocal(): Storage | null {
  try { return typeof localStorage === 'undefined' ? null : localStorage; } catch { return null; }
}
