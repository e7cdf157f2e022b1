// The floor record and the shop's delivery apps as the restaurant screens follow them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { tradeCalls } from '../../cloud/endpoints/catalogue';
import { itemsOf } from '../../cloud/endpoints/request';
import { isReachable } from '../../cloud/transport';
import { useLoad, type LoadState } from '../../shell/state/useLoad';
import { useOnline } from '../../shell/state/hooks';
import { onFloorSaved, readFloor, saveFloor, type FloorRecord } from '../orders';
import type { DeliveryApp } from './floorRules';

export const FLOOR_REFRESH_MS = 20_000;

function browserOnline(): boolean {
  return typeof navigator === 'undefined' || navigator.onLine !== false;
}

function isFloorRecord(v: unknown): v is FloorRecord {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return false;
  const settings = (v as { settings?: unknown }).settings;
  return Boolean(settings) && typeof settings === 'object' && !Array.isArray(settings);
}

export interface FloorState {
  /** Undefined while unknown, null when never loaded on this computer (or not asked for). */
  floor: FloorRecord | null | undefined;
  /** The last refresh brought no fresh record: offline, or the fetch failed. */
  stale: boolean;
  refresh: () => Promise<void>;
}

export function useFloor(enabled = true): FloorState {
  const [floor, setFloor] = useState<FloorRecord | null | undefined>(() => (enabled ? readFloor() : null));
  const [stale, setStale] = useState(false);
  const alive = useRef(true);

  const refresh = useCallback(async () => {
    if (!enabled) return;
    if (!browserOnline() || !isReachable()) {
      if (alive.current) setStale(true);
      return;
    }
    try {
      const reply = await tradeCalls.getRestaurantFloor();
      if (!isFloorRecord(reply)) throw new Error('no floor record');
      // Saving tells every screen that follows the floor, this one too.
      saveFloor(reply);
    } catch {
      if (alive.current) setStale(true);
    }
  }, [enabled]);

  useEffect(() => {
    alive.current = true;
    if (!enabled) {
      setFloor(null);
      return () => { alive.current = false; };
    }
    setFloor(readFloor());
    const off = onFloorSaved((record) => {
      if (!alive.current) return;
      setFloor(record);
      setStale(false);
    });
    void refresh();
    const timer = setInterval(() => { void refresh(); }, FLOOR_REFRESH_MS);
    return () => { alive.current = false; off(); clearInterval(timer); };
  }, [enabled, refresh]);

  return { floor, stale, refresh };
}

export function useDeliveryApps(enabled = true): Pick<LoadState<DeliveryApp[]>, 'data' | 'error' | 'reload'> {
  const online = useOnline();
  const load = useLoad<DeliveryApp[] | null>(async () => {
    if (!enabled || !online) return null;
    const reply = await tradeCalls.listRestaurantAggregators();
    return itemsOf<DeliveryApp>(reply);
  }, [enabled, online]);
  return { data: load.data, error: load.error, reload: load.reload };
}
