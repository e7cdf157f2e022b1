// The recognizer's input: an 80-band log-mel spectrogram of 30 s of 16 kHz audio (25 ms Hann
// windows every 10 ms), scaled the way the model was trained on.

export const SAMPLE_RATE = 16000;
export const N_FFT = 400;
export const HOP = 160;
export const N_MELS = 80;
export const N_SAMPLES = SAMPLE_RATE * 30;
export const N_FRAMES = N_SAMPLES / HOP;
const N_BINS = N_FFT / 2 + 1;

const hzToMel = (f: number) => {
  const fMin = 0, fSp = 200 / 3, minLogHz = 1000, minLogMel = (minLogHz - fMin) / fSp, logStep = Math.log(6.4) / 27;
  return f >= minLogHz ? minLogMel + Math.log(f / minLogHz) / logStep : (f - fMin) / fSp;
};
const melToHz = (m: number) => {
  const fSp = 200 / 3, minLogHz = 1000, minLogMel = minLogHz / fSp, logStep = Math.log(6.4) / 27;
  return m >= minLogMel ? minLogHz * Math.exp(logStep * (m - minLogMel)) : fSp * m;
};

/** Triangular filters on the Slaney mel scale, area-normalised; [mel][bin]. */
export function melFilters(nMels = N_MELS, nFft = N_FFT, rate = SAMPLE_RATE): Float32Array[] {
  const bins = nFft / 2 + 1;
  const fftFreqs = Array.from({ length: bins }, (_, i) => (i * rate) / nFft);
  const lo = hzToMel(0), hi = hzToMel(rate / 2);
  const pts = Array.from({ length: nMels + 2 }, (_, i) => melToHz(lo + ((hi - lo) * i) / (nMels + 1)));
  const out: Float32Array[] = [];
  for (let m = 0; m < nMels; m++) {
    const row = new Float32Array(bins);
    const [l, c, r] = [pts[m], pts[m + 1], pts[m + 2]];
    const norm = 2 / (r - l);
    for (let k = 0; k < bins; k++) {
      const f = fftFreqs[k];
      const w = Math.max(0, Math.min((f - l) / (c - l), (r - f) / (r - c)));
      row[k] = w * norm;
    }
    out.push(row);
  }
  return out;
}

let tables: { cos: Float32Array; sin: Float32Array; win: Float32Array; mel: Float32Array[] } | null = null;
function prepared() {
  if (tables) return tables;
  const cos = new Float32Array(N_BINS * N_FFT), sin = new Float32Array(N_BINS * N_FFT);
  for (let k = 0; k < N_BINS; k++) for (let n = 0; n < N_FFT; n++) {
    const a = (-2 * Math.PI * k * n) / N_FFT;
    cos[k * N_FFT + n] = Math.cos(a); sin[k * N_FFT + n] = Math.sin(a);
  }
  // periodic Hann
  const win = Float32Array.from({ length: N_FFT }, (_, n) => 0.5 - 0.5 * Math.cos((2 * Math.PI * n) / N_FFT));
  tables = { cos, sin, win, mel: melFilters() };
  return tables;
}

/** Reflect-padded at both ends, as the model's training frames were centred. */
function reflectAt(x: Float32Array, i: number): number {
  const n = x.length;
  if (n === 1) return x[0];
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * (n - 1) - i;
  return x[i];
}

/**
 * Log-mel of the samples, padded or cut to `frames` × HOP samples; row-major [mel][frame].
 * `frames` is below the full 3000 only in tests.
 */
export function logMel(samples: Float32Array, frames = N_FRAMES): Float32Array {
  const { cos, sin, win, mel } = prepared();
  const len = frames * HOP;
  const x = new Float32Array(len);
  x.set(samples.subarray(0, len));
  const out = new Float32Array(N_MELS * frames);
  const frame = new Float32Array(N_FFT);
  const power = new Float32Array(N_BINS);
  let max = -Infinity;
  for (let t = 0; t < frames; t++) {
    const start = t * HOP - N_FFT / 2;
    for (let n = 0; n < N_FFT; n++) frame[n] = reflectAt(x, start + n) * win[n];
    for (let k = 0; k < N_BINS; k++) {
      let re = 0, im = 0;
      const o = k * N_FFT;
      for (let n = 0; n < N_FFT; n++) { re += frame[n] * cos[o + n]; im += frame[n] * sin[o + n]; }
      power[k] = re * re + im * im;
    }
    for (let m = 0; m < N_MELS; m++) {
      const row = mel[m];
      let s = 0;
      for (let k = 0; k < N_BINS; k++) s += row[k] * power[k];
      const v = Math.log10(Math.max(s, 1e-10));
      out[m * frames + t] = v;
      if (v > max) max = v;
    }
  }
  for (let i = 0; i < out.length; i++) out[i] = (Math.max(out[i], max - 8) + 4) / 4;
  return out;
}

/** The mel band whose filter peaks nearest a frequency (for checks). */
export function melBandOf(hz: number): number {
  const lo = hzToMel(0), hi = hzToMel(SAMPLE_RATE / 2);
  const pos = ((hzToMel(hz) - lo) / (hi - lo)) * (N_MELS + 1) - 1;
  return Math.max(0, Math.min(N_MELS - 1, Math.round(pos)));
}
