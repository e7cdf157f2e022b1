import { describe, expect, it } from 'vitest';
import { levelDb, newVoiceGate, stepVoiceGate, type VoiceGateAction, type VoiceGateState } from './gate';

// Runs the gate over a level per 50 ms tick; returns every action with its time and the last state.
function run(levels: (t: number) => number, untilMs: number, startAt = 0) {
  let s: VoiceGateState = newVoiceGate(startAt);
  const acts: Array<{ t: number; a: VoiceGateAction }> = [];
  for (let t = startAt + 50; t <= startAt + untilMs; t += 50) {
    const r = stepVoiceGate(s, levels(t - startAt), t);
    s = r.state;
    if (r.action !== 'none') acts.push({ t: t - startAt, a: r.action });
    if (r.action === 'stop') break;
  }
  return { acts, s };
}

describe('levelDb', () => {
  it.each([
    [[], -120],
    [[0, 0, 0], -120],
    [[1, -1, 1, -1], 0],
    [[0.1, -0.1], -20],
  ])('%j → %d dBFS', (samples, db) => expect(levelDb(samples)).toBeCloseTo(db, 6));
});

describe('stepVoiceGate', () => {
  it('stops after 5 s of silence from the start, never having resumed', () => {
    const { acts, s } = run(() => -120, 10_000);
    expect(acts).toEqual([{ t: 5000, a: 'stop' }]);
    expect(s.spokeEver).toBe(false);
  });

  it('counts a loud sound in the warm-up as speech and a quiet one only as floor', () => {
    expect(stepVoiceGate(newVoiceGate(0), -25, 50).action).toBe('resume');
    const r = stepVoiceGate(newVoiceGate(0), -40, 50);
    expect(r.action).toBe('none');
    expect(r.state.floorDb).toBeCloseTo(-50, 6); // half way from -60 to -40
  });

  it('settles the floor on a steady background; speech must then clear it by 10 dB', () => {
    let s = newVoiceGate(0);
    for (let t = 50; t < 400; t += 50) s = stepVoiceGate(s, -45, t).state;
    expect(s.floorDb).toBeGreaterThan(-46);
    expect(stepVoiceGate(s, -36, 450).action).toBe('none');
    expect(stepVoiceGate(s, -34, 450).action).toBe('resume');
  });

  it('applies the absolute bar of -50 dBFS in a quiet room, and a later noise leaves the floor alone', () => {
    let s = newVoiceGate(0);
    for (let t = 50; t < 400; t += 50) s = stepVoiceGate(s, -120, t).state;
    expect(stepVoiceGate(s, -52, 450).action).toBe('none');
    const r = stepVoiceGate(s, -48, 450);
    expect(r.action).toBe('resume');
    expect(r.state.floorDb).toBe(s.floorDb);
  });

  it('cuts a long utterance every 28 s of counted speech and keeps recording', () => {
    const { acts } = run((t) => (t >= 500 ? -20 : -120), 60_000);
    expect(acts.map((x) => x.a)).toEqual(['resume', 'cutKeep', 'cutKeep']);
    expect(acts[1].t).toBe(500 + 28_000);
    expect(acts[2].t).toBe(500 + 56_000);
  });

  it('closes a piece at the first pause once 22 s are counted, the next one starting paused', () => {
    // speak 3 s, pause 400 ms (too short to pause), again and again; then a long pause after 23 s
    const voiced = (t: number) => t >= 500 && t < 24_000 && (t - 500) % 3400 < 3000;
    const { acts } = run((t) => (voiced(t) ? -20 : -120), 26_000);
    expect(acts.map((x) => x.a)).toEqual(['resume', 'cut']);
    expect(acts[1].t).toBeGreaterThan(22_500);
  });

  it('pauses 700 ms after the last voiced tick, and stops 5 s after it', () => {
    const { acts } = run((t) => (t >= 500 && t <= 2000 ? -20 : -120), 10_000);
    expect(acts).toEqual([{ t: 500, a: 'resume' }, { t: 2700, a: 'pause' }, { t: 7000, a: 'stop' }]);
  });

  it('stops at 5 minutes however long the speech', () => {
    const { acts } = run((t) => (t >= 500 ? -20 : -120), 400_000);
    expect(acts.at(-1)).toEqual({ t: 300_000, a: 'stop' });
  });

  it('takes a level that is not a number as silence', () => {
    const r = stepVoiceGate(newVoiceGate(0), Number.NaN, 50);
    expect(r.action).toBe('none');
    expect(r.state.floorDb).toBe(-90);
  });
});
