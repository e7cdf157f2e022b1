// The on-device English reading of one piece; never fails (null instead), and a recognizer that
// could not be loaded stays unloaded for the rest of this run.
import type { Recognizer } from './whisper/recognizer';
import { SAMPLE_RATE } from './whisper/features';

let shared: Promise<Recognizer | null> | null = null;

function recognizer(): Promise<Recognizer | null> {
  shared ??= import('./whisper/recognizer').then((m) => m.createRecognizer()).catch(() => null);
  return shared;
}

/** Mono samples at 16 kHz; several channels are averaged. */
export async function decodeTo16k(file: Blob): Promise<Float32Array> {
  const ctx = new OfflineAudioContext(1, 1, SAMPLE_RATE);
  const buf = await ctx.decodeAudioData(await file.arrayBuffer());
  if (buf.numberOfChannels === 1) return buf.getChannelData(0).slice();
  const out = new Float32Array(buf.length);
  for (let c = 0; c < buf.numberOfChannels; c++) {
    const ch = buf.getChannelData(c);
    for (let i = 0; i < out.length; i++) out[i] += ch[i] / buf.numberOfChannels;
  }
  return out;
}

export async function hearEnglish(file: Blob): Promise<{ text: string; seconds: number } | null> {
  try {
    const r = await recognizer();
    if (!r) return null;
    const samples = await decodeTo16k(file);
    const text = (await r.hear(samples)).trim();
    return text ? { text, seconds: samples.length / SAMPLE_RATE } : null;
  } catch {
    return null;
  }
}
