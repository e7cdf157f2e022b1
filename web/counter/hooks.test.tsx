import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

const cloud = vi.hoisted(() => ({ config: { rules: { discountCapBps: 1000 } } as Record<string, unknown>, version: 1 }));
vi.mock('../shell/state/hooks', () => ({ useOnline: () => true }));
vi.mock('../cloud/endpoints/devices', () => ({ listDevices: async () => ({ devices: [] }) }));
vi.mock('../cloud/endpoints/counter', () => ({
  listStores: async () => [],
  listPosStaff: async () => [],
  getPosConfig: async () => ({ config: cloud.config, version: cloud.version, scope: 'default' }),
}));

import { useCounterConfig } from './hooks';
import { setCounterBusy } from './busy';

afterEach(() => { cleanup(); setCounterBusy(false); });

describe('the counter configuration on screen', () => {
  it('a newer record waits while the sale screen is busy, then applies with the notice', async () => {
    const business = { id: 'b1', industryType: 'kirana', tradeSections: [] };
    const { result } = renderHook(() => useCounterConfig(business));
    await waitFor(() => expect(result.current.server).toBe('fresh'));
    expect(result.current.config!.rules.discountCapBps).toBe(1000);

    setCounterBusy(true);
    cloud.config = { rules: { discountCapBps: 2500 } };
    cloud.version = 2;
    act(() => { window.dispatchEvent(new Event('focus')); });
    await waitFor(() => expect(localStorage.getItem(Object.keys(localStorage).find((k) => k.startsWith('vq.pos.config.b1'))!)).toContain('2500'));
    expect(result.current.config!.rules.discountCapBps).toBe(1000);
    expect(result.current.updated).toBe(false);

    act(() => setCounterBusy(false));
    expect(result.current.config!.rules.discountCapBps).toBe(2500);
    expect(result.current.updated).toBe(true);
  });
});
