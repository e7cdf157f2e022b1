import { afterEach, describe, expect, it, vi } from 'vitest';
import { deviceHearingOn, transcribeChunk, transcribePieces, type HearDeps } from './transcribe';

const piece = (bytes: number) => new Blob([new Uint8Array(bytes)]);

function deps(over: Partial<HearDeps> = {}) {
  const cloud = vi.fn(async () => ({ transcript: 'from cloud', languageCode: 'hi-IN', asSpoken: null }));
  const hear = vi.fn(async () => ({ text: 'add two packets of biscuits', seconds: 2 }));
  const d: HearDeps = { lang: () => 'en', online: () => true, deviceOn: () => true, hear, cloud, country: () => 'IN', ...over };
  return { d, cloud: d.cloud as typeof cloud, hear: d.hear as typeof hear };
}

afterEach(() => { vi.useRealTimers(); localStorage.clear(); });

describe('transcribeChunk', () => {
  it('takes a believable device reading in English and asks the cloud nothing', async () => {
    const { d, cloud } = deps({ online: () => false });
    expect(await transcribeChunk(piece(5000), d)).toEqual({ transcript: 'add two packets of biscuits', languageCode: 'en-IN', asSpoken: null });
    expect(cloud).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<HearDeps>]>([
    ['Hindi interface', { lang: () => 'hi' }],
    ['Gujarati interface', { lang: () => 'gu' }],
    ['device reading switched off', { deviceOn: () => false }],
    ['tags only', { hear: async () => ({ text: '[BLANK_AUDIO]', seconds: 2 }) }],
    ['no reading', { hear: async () => null }],
    ['a reading that fails', { hear: async () => { throw new Error('x'); } }],
  ])('goes to the cloud: %s', async (_, over) => {
    const { d, cloud } = deps(over);
    expect((await transcribeChunk(piece(5000), d))?.transcript).toBe('from cloud');
    expect(cloud).toHaveBeenCalledTimes(1);
  });

  it('online, waits 6 s for the device, then the cloud reads the piece', async () => {
    vi.useFakeTimers();
    const { d, cloud } = deps({ hear: () => new Promise((r) => setTimeout(() => r({ text: 'late words here', seconds: 2 }), 8000)) });
    const p = transcribeChunk(piece(5000), d);
    await vi.advanceTimersByTimeAsync(5999);
    expect(cloud).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect((await p)?.transcript).toBe('from cloud');
  });

  it('offline, waits for the device reading however long it takes', async () => {
    vi.useFakeTimers();
    const { d, cloud } = deps({ online: () => false, hear: () => new Promise((r) => setTimeout(() => r({ text: 'slow but sure', seconds: 2 }), 20_000)) });
    const p = transcribeChunk(piece(5000), d);
    await vi.advanceTimersByTimeAsync(20_000);
    expect((await p)?.transcript).toBe('slow but sure');
    expect(cloud).not.toHaveBeenCalled();
  });
});

describe('transcribePieces', () => {
  it('reads pieces in order, skips tiny ones, and stops at the first failure', async () => {
    const seen: number[] = [];
    const texts = new Map([[1201, { transcript: 'a', languageCode: '', asSpoken: null }], [3000, { transcript: 'b', languageCode: 'hi-IN', asSpoken: null }]]);
    const { d } = deps({ deviceOn: () => false, cloud: async (f) => { seen.push(f.size); if (f.size === 4000) throw new Error('offline'); return texts.get(f.size)!; } });
    expect(await transcribePieces([piece(1200), piece(1201), piece(3000)], d)).toEqual({ transcript: 'a b', languageCode: 'hi-IN', asSpoken: null });
    expect(seen).toEqual([1201, 3000]);
    seen.length = 0;
    await expect(transcribePieces([piece(1201), piece(4000), piece(3000)], d)).rejects.toThrow('offline');
    expect(seen).toEqual([1201, 4000]);
  });

  it('answers null without any request when every piece is tiny', async () => {
    const { d, cloud } = deps();
    expect(await transcribePieces([piece(10), piece(1200)], d)).toBeNull();
    expect(cloud).not.toHaveBeenCalled();
  });
});

describe('deviceHearingOn', () => {
  it('is off only for the value "off"', () => {
    expect(deviceHearingOn()).toBe(true);
    localStorage.setItem('vq.deviceHearing', 'off');
    expect(deviceHearingOn()).toBe(false);
    localStorage.setItem('vq.deviceHearing', 'no');
    expect(deviceHearingOn()).toBe(true);
  });
});
