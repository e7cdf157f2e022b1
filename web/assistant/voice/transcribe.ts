// Reading a recording: each piece on the device first (English only, bounded while online), and
// by the cloud when the device gives nothing believable.
import { getLang } from '../../i18n/translate';
import { currentCountry } from '../../cloud/country';
import { transcribeVoice } from '../../cloud/endpoints/voice';
import { deviceTextPlausible, joinTranscripts, pieceWorthReading, type VoiceTranscript } from './plausible';

export type { VoiceTranscript } from './plausible';

export const DEVICE_HEARING_KEY = 'vq.deviceHearing';
export const DEVICE_WAIT_ONLINE_MS = 6000;

export type DeviceReading = { text: string; seconds: number };
export type HearDeps = {
  lang: () => string;
  online: () => boolean;
  deviceOn: () => boolean;
  hear: (file: Blob) => Promise<DeviceReading | null>;
  cloud: (file: Blob) => Promise<VoiceTranscript | null>;
  country: () => string;
};

export function deviceHearingOn(): boolean {
  try {
    return localStorage.getItem(DEVICE_HEARING_KEY) !== 'off';
  } catch {
    return true;
  }
}

// The recognizer's code (and the runtime under it) comes in only when a piece is read on the device.
let hearModule: Promise<{ hearEnglish: (file: Blob) => Promise<DeviceReading | null> } | null> | null = null;
function hearOnDevice(file: Blob): Promise<DeviceReading | null> {
  hearModule ??= import('./hear').catch(() => null);
  return hearModule.then((m) => (m ? m.hearEnglish(file) : null), () => null);
}

async function cloudReading(file: Blob): Promise<VoiceTranscript | null> {
  const r = await transcribeVoice(file);
  if (!r || typeof r.transcript !== 'string') return null;
  return { transcript: r.transcript, languageCode: r.languageCode ?? null, asSpoken: r.asSpoken ?? null };
}

const LIVE: HearDeps = {
  lang: getLang,
  online: () => typeof navigator === 'undefined' || navigator.onLine !== false,
  deviceOn: deviceHearingOn,
  hear: hearOnDevice,
  cloud: cloudReading,
  country: () => currentCountry().code,
};

function withinLimit<T>(p: Promise<T>, ms: number): Promise<T | null> {
  return new Promise((resolve) => {
    const t = setTimeout(() => resolve(null), ms);
    p.then((v) => { clearTimeout(t); resolve(v); }, () => { clearTimeout(t); resolve(null); });
  });
}

export async function transcribeChunk(file: Blob, deps: HearDeps = LIVE): Promise<VoiceTranscript | null> {
  if (deps.deviceOn() && deps.lang() === 'en') {
    const reading = deps.hear(file).catch(() => null);
    const got = deps.online() ? await withinLimit(reading, DEVICE_WAIT_ONLINE_MS) : await reading;
    if (got && deviceTextPlausible(got.text, got.seconds)) {
      return { transcript: got.text, languageCode: `en-${deps.country()}`, asSpoken: null };
    }
  }
  return deps.cloud(file);
}

/** Pieces strictly one after another; a failed piece ends the whole reading. */
export async function transcribePieces(files: ReadonlyArray<Blob>, deps: HearDeps = LIVE): Promise<VoiceTranscript | null> {
  const parts: Array<VoiceTranscript | null> = [];
  for (const f of files) {
    if (!pieceWorthReading(f.size)) continue;
    parts.push(await transcribeChunk(f, deps));
  }
  return joinTranscripts(parts);
}
