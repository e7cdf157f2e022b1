import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook, waitFor } from '@testing-library/react';

const session = vi.hoisted(() => ({ id: 'shop-1' as string | null, listeners: new Set<() => void>() }));
vi.mock('../cloud/session', () => ({
  currentBusinessId: () => session.id,
  onSessionChange: (l: () => void) => { session.listeners.add(l); return () => { session.listeners.delete(l); }; },
}));

import { useTrade } from './useTrade';
import { setTradePrefsCloud, type TradePrefsCloud } from './tradeCloud';
import { saveTradePrefs, writeTradePrefs } from './tradePrefs';
import { setTrade, setTradeSections } from './tradeStore';
import { BASE_PROFILES } from './baseProfiles';

let cloudPrefs: Record<string, Record<string, boolean>>;
let cloud: TradePrefsCloud;

function switchShop(id: string | null) {
  session.id = id;
  for (const l of [...session.listeners]) l();
}

beforeEach(() => {
  session.id = 'shop-1';
  session.listeners.clear();
  cloudPrefs = {};
  cloud = {
    getBusinessPreferences: vi.fn(async () => ({ tradePrefs: cloudPrefs[session.id ?? ''] ?? {} })),
    updateTradePrefs: vi.fn(async (changed: Record<string, boolean>) => {
      const id = session.id ?? '';
      cloudPrefs[id] = { ...(cloudPrefs[id] ?? {}), ...changed };
      return cloudPrefs[id];
    }),
  };
  setTradePrefsCloud(cloud);
});
afterEach(() => setTradePrefsCloud(null));

describe('useTrade', () => {
  it('holds the other profile until it has read, then the stored trade and values', async () => {
    setTrade('kirana');
    writeTradePrefs({ 'pay.CARD': false });
    cloudPrefs['shop-1'] = { 'pay.CARD': false };
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.ready).toBe(true));
    expect(result.current.trade).toBe('kirana');
    expect(result.current.profile).toBe(BASE_PROFILES.kirana);
    expect(result.current.prefOn('pay.CARD')).toBe(false);
    expect(result.current.prefOn('bill.byAmount')).toBe(true);
  });

  it('before the first read, card is on and the vehicle number off', () => {
    setTrade('automobile');
    const seen: { ready: boolean; card: boolean; veh: boolean }[] = [];
    renderHook(() => {
      const t = useTrade();
      seen.push({ ready: t.ready, card: t.prefOn('pay.CARD'), veh: t.fieldOn('header.vehicleRegNo') });
      return t;
    });
    expect(seen[0]).toEqual({ ready: false, card: true, veh: false });
  });

  it('with no stored trade, trade and sections stay null and the profile is other', async () => {
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.ready).toBe(true));
    expect(result.current.trade).toBeNull();
    expect(result.current.sections).toBeNull();
    expect(result.current.profile).toBe(BASE_PROFILES.other);
  });

  it('asks the cloud once per mounted use, and follows what it answers', async () => {
    setTrade('retail');
    cloudPrefs['shop-1'] = { 'bill.transport': false };
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.prefOn('bill.transport')).toBe(false));
    expect(cloud.getBusinessPreferences).toHaveBeenCalledTimes(1);
  });

  it('a saved toggle reaches every open context without reopening it', async () => {
    setTrade('restaurant');
    setTradeSections(['general', 'rooms']);
    const a = renderHook(() => useTrade());
    const b = renderHook(() => useTrade());
    await waitFor(() => expect(a.result.current.ready && b.result.current.ready).toBe(true));
    expect(b.result.current.prefOn('room.inclusive')).toBe(false);
    await act(async () => { await saveTradePrefs({ 'room.inclusive': true }); });
    expect(a.result.current.prefOn('room.inclusive')).toBe(true);
    expect(b.result.current.prefOn('room.inclusive')).toBe(true);
  });

  it('follows a change of sections', async () => {
    setTrade('retail');
    setTradeSections(['general']);
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.ready).toBe(true));
    expect(result.current.fieldOn('line.shadeCode')).toBe(false);
    act(() => setTradeSections(['general', 'building']));
    expect(result.current.sections).toEqual(['general', 'building']);
    expect(result.current.fieldOn('line.shadeCode')).toBe(true);
    act(() => writeTradePrefs({ 'line.shade': false }));
    expect(result.current.fieldOn('line.shadeCode')).toBe(false);
  });

  it('follows a change of shop: its trade, and its own toggle values from its own key', async () => {
    setTrade('kirana');
    writeTradePrefs({ 'pay.CARD': false }, 'shop-1');
    cloudPrefs['shop-1'] = { 'pay.CARD': false };
    cloudPrefs['shop-2'] = { 'pay.BANK': false };
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.prefOn('pay.CARD')).toBe(false));

    act(() => {
      setTrade('pharmacy');
      setTradeSections(['wholesale']);
      switchShop('shop-2');
    });
    expect(result.current.trade).toBe('pharmacy');
    expect(result.current.prefOn('pay.CARD')).toBe(true);
    await waitFor(() => expect(result.current.prefOn('pay.BANK')).toBe(false));
    expect(result.current.prefOn('bill.priceList')).toBe(true);
    expect(localStorage.getItem('morvanta.tradePrefs.shop-2')).toBe('{"pay.BANK":false}');
    expect(localStorage.getItem('morvanta.tradePrefs.shop-1')).toBe('{"pay.CARD":false}');
  });

  it('stops listening once the screen closes', async () => {
    setTrade('kirana');
    let renders = 0;
    const { unmount } = renderHook(() => { renders++; return useTrade(); });
    await waitFor(() => expect(renders).toBeGreaterThan(1));
    await act(async () => { await Promise.resolve(); });
    unmount();
    const before = renders;
    act(() => { writeTradePrefs({ 'pay.CARD': false }); setTrade('retail'); switchShop('shop-9'); });
    expect(renders).toBe(before);
    expect(session.listeners.size).toBe(0);
  });

  it('a failed refresh leaves the stored values and raises nothing', async () => {
    setTrade('kirana');
    writeTradePrefs({ 'bill.hold': false });
    setTradePrefsCloud({ ...cloud, getBusinessPreferences: vi.fn(async () => { throw new Error('offline'); }) });
    const { result } = renderHook(() => useTrade());
    await waitFor(() => expect(result.current.ready).toBe(true));
    await act(async () => { await Promise.resolve(); });
    expect(result.current.prefOn('bill.hold')).toBe(false);
  });
});
