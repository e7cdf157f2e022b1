// The trade context: the shop's trade, sections, merged profile and toggle values, followed
// while a screen is open.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { onSessionChange, currentBusinessId } from '../cloud/session';
import { addTradeListener, fieldOnWith, prefOnWith, readTradePrefs, refreshTradePrefs, type TradePrefs } from './tradePrefs';
import { getTrade, getTradeSections, onTradeKeysChange } from './tradeStore';
import { tradeProfile } from './tradeProfile';
import type { TradeProfile } from './profileTypes';
import type { TradeCode } from './trades';

export interface TradeContext {
  readonly ready: boolean;
  readonly trade: TradeCode | null;
  readonly sections: string[] | null;
  readonly profile: TradeProfile;
  readonly prefs: TradePrefs;
  prefOn(key: string): boolean;
  fieldOn(ref: string): boolean;
}

/** What a trade context is built from. */
export interface TradeReading {
  readonly ready: boolean;
  readonly trade: TradeCode | null;
  readonly sections: string[] | null;
  readonly prefs: TradePrefs;
}


const UNREAD: TradeReading = { ready: false, trade: null, sections: null, prefs: {} };

function safeShop(): string | null {
  try { return currentBusinessId(); } catch { return null; }
}

function readNow(): TradeReading {
  return { ready: true, trade: getTrade(), sections: getTradeSections(), prefs: readTradePrefs() };
}

/** The trade context over a profile and values, for code that builds one without the hook. */
export function tradeContextOf(reading: TradeReading): TradeContext {
  const profile = tradeProfile(reading.trade, reading.sections);
  return {
    ready: reading.ready,
    trade: reading.trade,
    sections: reading.sections,
    prefs: reading.prefs,
    profile,
    prefOn: (key) => prefOnWith(profile, reading.prefs, key),
    fieldOn: (ref) => fieldOnWith(profile, reading.prefs, ref),
  };
}

export function useTrade(): TradeContext {
  const [reading, setReading] = useState<TradeReading>(UNREAD);
  const reread = useCallback(() => setReading(readNow()), []);

  useEffect(() => {
    reread();
    const offPrefs = addTradeListener(reread);
    const offKeys = onTradeKeysChange(reread);
    let shop = safeShop();
    const offSession = onSessionChange(() => {
      const now = safeShop();
      if (now === shop) return;
      shop = now;
      reread();
      void refreshTradePrefs();
    });
    void refreshTradePrefs();
    return () => { offPrefs(); offKeys(); offSession(); };
  }, [reread]);

  return useMemo(() => tradeContextOf(reading), [reading]);
}
