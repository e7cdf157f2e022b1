import { afterEach, describe, expect, it, vi } from 'vitest';

// A stand-in audio element that records what was made and played.
function fakeAudio(refuse = false) {
  const made: Array<{ src: string; plays: number; volume: number; preload: string }> = [];
  class FakeAudio {
    rec: { src: string; plays: number; volume: number; preload: string };
    currentTime = 5;
    constructor(src: string) { this.rec = { src, plays: 0, volume: 1, preload: '' }; made.push(this.rec); }
    set volume(v: number) { this.rec.volume = v; }
    set preload(v: string) { this.rec.preload = v; }
    play() {
      this.rec.plays += 1;
      if (this.currentTime !== 0) throw new Error('played from the middle');
      return refuse ? Promise.reject(new Error('NotAllowedError')) : Promise.resolve();
    }
  }
  vi.stubGlobal('Audio', FakeAudio);
  return made;
}

afterEach(() => { vi.unstubAllGlobals(); vi.resetModules(); });

describe('scan beep', () => {
  it('loads both tones once, ahead of the first scan, and each scan plays its tone from the start', async () => {
    const made = fakeAudio();
    const { prepareBeep, scanBeep } = await import('./beep');
    prepareBeep();
    prepareBeep();
    expect(made.map((m) => m.preload)).toEqual(['auto', 'auto']);
    expect(made[0].src).toMatch(/scan-hit/);
    expect(made[1].src).toMatch(/scan-miss/);
    scanBeep(true);
    scanBeep(true);
    scanBeep(false);
    expect(made).toHaveLength(2);
    expect(made.map((m) => m.plays)).toEqual([2, 1]);
    expect(made.every((m) => m.volume > 0 && m.volume < 1)).toBe(true);
  });

  it('stays silent when there is no audio or the page may not play it', async () => {
    fakeAudio(true);
    const first = await import('./beep');
    expect(() => first.scanBeep(true)).not.toThrow();
    vi.resetModules();
    vi.stubGlobal('Audio', undefined);
    const second = await import('./beep');
    expect(() => { second.prepareBeep(); second.scanBeep(false); }).not.toThrow();
  });
});

describe('scan beep in a view that cannot play the files', () => {
  it('makes the tone itself from then on', async () => {
    const tones: number[] = [];
    class FakeContext {
      state = 'running'; currentTime = 0; destination = {};
      createOscillator() { return { frequency: { value: 0 }, connect() {}, disconnect() {}, start() { tones.push(this.frequency.value); }, stop() {}, onended: null }; }
      createGain() { return { gain: { value: 0 }, connect() {}, disconnect() {} }; }
    }
    vi.stubGlobal('AudioContext', FakeContext);
    const Refusing = class { currentTime = 0; volume = 1; preload = ''; addEventListener() {} play() { return Promise.reject(Object.assign(new Error('no'), { name: 'NotSupportedError' })); } };
    vi.stubGlobal('Audio', Refusing);
    const { scanBeep } = await import('./beep');
    scanBeep(true);
    await new Promise((r) => setTimeout(r, 0));
    scanBeep(false);
    expect(tones).toEqual([1200, 300]);
  });
});
