// The counter's live records: configuration with its refresh, and the staff list.
import { useEffect, useRef, useState } from 'react';
import { installId } from '../cloud/kept';
import { getPosConfig, listPosStaff, listStores } from '../cloud/endpoints/counter';
import { listDevices } from '../cloud/endpoints/devices';
import { useOnline } from '../shell/state/hooks';
import { onPulled } from '../cloud/sync/now';
import { normaliseTrade } from '../trades/trades';
import { hasCounterScreen, type CounterConfig } from './config';
import { configKey, effectiveConfig, readPlace, readStored, refreshCounterConfig, type ServerState } from './configStore';
import { isCounterBusy, onCounterIdle } from './busy';
import { cleanStaff, readStaff, saveStaff, type CounterStaff } from './staff';

export const REFRESH_MS = 5 * 60_000;
export const UPDATED_MS = 6_000;

export interface CounterBusiness { id?: unknown; industryType?: unknown; tradeSections?: unknown; [k: string]: unknown }

export function shopOf(b: CounterBusiness | null): string | null {
  return b && typeof b.id === 'string' ? b.id : null;
}

export function tradeOfBusiness(b: CounterBusiness | null): { trade: string | null; sections: string[] } {
  const trade = b ? normaliseTrade(b.industryType) ?? (typeof b.industryType === 'string' ? b.industryType : null) : null;
  const sections = Array.isArray(b?.tradeSections) ? (b!.tradeSections as unknown[]).filter((s): s is string => typeof s === 'string') : [];
  return { trade, sections };
}

/** Runs `fn` on focus, coming online, the page shown, the end of a sync run, and every 5 minutes. */
export function useRefreshTriggers(fn: () => void, deps: unknown[]): void {
  const ref = useRef(fn);
  ref.current = fn;
  useEffect(() => {
    const run = () => ref.current();
    const onVisible = () => { if (document.visibilityState === 'visible') run(); };
    window.addEventListener('focus', run);
    window.addEventListener('online', run);
    const offPulled = onPulled(run);
    document.addEventListener('visibilitychange', onVisible);
    const t = setInterval(run, REFRESH_MS);
    return () => {
      window.removeEventListener('focus', run);
      window.removeEventListener('online', run);
      offPulled();
      document.removeEventListener('visibilitychange', onVisible);
      clearInterval(t);
    };
  }, deps);
}

export interface CounterConfigState {
  trade: string | null;
  sections: string[];
  config: CounterConfig | null;
  server: ServerState;
  serverError: string | null;
  updated: boolean;
}

export function useCounterConfig(business: CounterBusiness | null): CounterConfigState {
  const shop = shopOf(business);
  const { trade, sections } = tradeOfBusiness(business);
  const sectionsKey = sections.join(',');
  const online = useOnline();
  const read = () => effectiveConfig(readStored(configKey(shop, readPlace(shop).storeId, installId()), trade, sections), trade, sections);
  const [config, setConfig] = useState<CounterConfig | null>(read);
  const [server, setServer] = useState<{ state: ServerState; error: string | null }>({ state: 'unknown', error: null });
  const [updated, setUpdated] = useState(false);
  const shown = useRef(JSON.stringify(config));
  useEffect(() => {
    const c = read();
    shown.current = JSON.stringify(c);
    setConfig(c);
  }, [shop, trade, sectionsKey]);
  useEffect(() => {
    if (!updated) return;
    const t = setTimeout(() => setUpdated(false), UPDATED_MS);
    return () => clearTimeout(t);
  }, [updated]);
  const running = useRef(false);
  const refresh = () => {
    if (!online || !shop || !hasCounterScreen(trade, sections) || running.current) return;
    running.current = true;
    void refreshCounterConfig(shop, installId(), trade, sections, {
      devices: listDevices, stores: listStores,
      config: (q) => getPosConfig(q),
    }).then((r) => {
      setServer(r);
      const next = read();
      const text = JSON.stringify(next);
      if (text === shown.current) return;
      const apply = () => { shown.current = JSON.stringify(read()); setConfig(read()); setUpdated(true); };
      if (isCounterBusy()) {
        const off = onCounterIdle(() => { off(); apply(); });
      } else apply();
    }).finally(() => { running.current = false; });
  };
  useEffect(refresh, [shop, trade, sectionsKey, online]);
  useRefreshTriggers(refresh, [shop, trade, sectionsKey, online]);
  return { trade, sections, config, server: server.state, serverError: server.state === 'refused' ? server.error : null, updated };
}

export function useStaff(shop: string | null, enabled: boolean): CounterStaff[] | undefined {
  const online = useOnline();
  const [staff, setStaff] = useState<CounterStaff[] | undefined>(() => readStaff(shop));
  useEffect(() => { setStaff(readStaff(shop)); }, [shop]);
  const load = () => {
    if (!enabled || !online) {
      setStaff((s) => s ?? readStaff(shop) ?? (online ? s : []));
      return;
    }
    listPosStaff().then((rows) => {
      const list = cleanStaff(Array.isArray(rows) ? rows : (rows as { items?: unknown } | null)?.items);
      saveStaff(shop, list);
      setStaff(list);
    }, () => setStaff((s) => s ?? []));
  };
  useEffect(load, [shop, enabled, online]);
  useRefreshTriggers(load, [shop, enabled, online]);
  return staff;
}
