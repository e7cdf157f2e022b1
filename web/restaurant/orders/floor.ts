// The floor record (settings, sold-out dishes, price rules, the cloud's clock) kept in browser
// storage; losing it costs only a refresh from the cloud.
import type { FloorRecord } from './types';

export const FLOOR_KEY = 'vq.floor.v1';

const listeners = new Set<(record: FloorRecord) => void>();

/** The stored record when it is an object with settings, else null. */
export function readFloor(): FloorRecord | null {
  try {
    const raw = localStorage.getItem(FLOOR_KEY);
    if (!raw) return null;
    const v = JSON.parse(raw) as unknown;
    if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
    const settings = (v as { settings?: unknown }).settings;
    return settings && typeof settings === 'object' && !Array.isArray(settings) ? (v as FloorRecord) : null;
  } catch {
    return null;
  }
}

/** Keeps the record and tells every listener, even when the storage refused it. */
export function saveFloor(record: FloorRecord): void {
  try { localStorage.setItem(FLOOR_KEY, JSON.stringify(record)); } catch { /* full or blocked: kept in memory by the listeners */ }
  for (const l of [...listeners]) {
    try { l(record); } catch { /* one broken listener must not stop the others */ }
  }
}

export function onFloorSaved(listener: (record: FloorRecord) => void): () => void {
  listeners.add(listener);
  return () => { listeners.delete(listener); };
}
