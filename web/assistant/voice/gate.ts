// The speech gate of voice capture: one tick every 50 ms decides whether the current piece
// records, pauses, is cut or the recording ends. Pure, so the whole timing can be tested on numbers.

export const VOICE_TUNING = {
  openDb: 10,
  minDb: -50,
  hangMs: 700,
  quietStopMs: 5000,
  chunkMs: 22000,
  hardChunkMs: 28000,
  maxTotalMs: 300000,
  warmMs: 400,
} as const;

export const TICK_MS = 50;
const FLOOR_START = -60;
const FLOOR_MIN = -90;
const FLOOR_MAX = -35;
const WARM_VOICE_DB = -30;
const LEVEL_MIN = -120;

export type VoiceGateState = {
  floorDb: number;
  speaking: boolean;
  spokeEver: boolean;
  startedAt: number;
  lastAt: number;
  lastVoiceAt: number | null;
  chunkSpeechMs: number;
};

export type VoiceGateAction = 'none' | 'resume' | 'pause' | 'cut' | 'cutKeep' | 'stop';

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** dBFS of a block: 20·log10 of its RMS; -120 for an empty or silent block. */
export function levelDb(samples: ArrayLike<number>): number {
  const n = samples.length;
  if (n === 0) return LEVEL_MIN;
  let sum = 0;
  for (let i = 0; i < n; i++) sum += samples[i] * samples[i];
  const rms = Math.sqrt(sum / n);
  return rms > 0 ? 20 * Math.log10(rms) : LEVEL_MIN;
}

export function newVoiceGate(now: number): VoiceGateState {
  return { floorDb: FLOOR_START, speaking: false, spokeEver: false, startedAt: now, lastAt: now, lastVoiceAt: null, chunkSpeechMs: 0 };
}

export function stepVoiceGate(state: VoiceGateState, level: number, now: number): { state: VoiceGateState; action: VoiceGateAction } {
  const lv = Number.isFinite(level) ? clamp(level, LEVEL_MIN, 0) : LEVEL_MIN;
  const elapsed = Math.max(0, now - state.lastAt);
  const s: VoiceGateState = { ...state, lastAt: now };
  const T = VOICE_TUNING;
  const warm = now - s.startedAt < T.warmMs;
  const voiced = warm ? lv > WARM_VOICE_DB : lv > Math.max(s.floorDb + T.openDb, T.minDb);
  if (!voiced) s.floorDb = clamp(s.floorDb + (lv - s.floorDb) * (warm ? 0.5 : 0.05), FLOOR_MIN, FLOOR_MAX);

  if (now - s.startedAt >= T.maxTotalMs) {
    s.speaking = false;
    return { state: s, action: 'stop' };
  }
  if (voiced) s.lastVoiceAt = now;
  if (voiced && !s.speaking) {
    s.speaking = true;
    s.spokeEver = true;
    return { state: s, action: 'resume' };
  }
  if (s.speaking) {
    s.chunkSpeechMs += elapsed;
    if (!voiced && now - (s.lastVoiceAt ?? s.startedAt) >= T.hangMs) {
      s.speaking = false;
      if (s.chunkSpeechMs >= T.chunkMs) {
        s.chunkSpeechMs = 0;
        return { state: s, action: 'cut' };
      }
      return { state: s, action: 'pause' };
    }
    if (s.chunkSpeechMs >= T.hardChunkMs) {
      s.chunkSpeechMs = 0;
      return { state: s, action: 'cutKeep' };
    }
    return { state: s, action: 'none' };
  }
  const since = s.lastVoiceAt ?? s.startedAt;
  return { state: s, action: now - since >= T.quietStopMs ? 'stop' : 'none' };
}
