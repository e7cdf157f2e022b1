// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
// Each tone is a short sound made once and played by its own audio element. The page's first
// audio context held the page for a third of a second or more while the audio output opened,
// right on the first scan; an element opens the output away from the page.
const RATE = 16000;
const tones = new Map<boolean, HTMLAudioElement>();

/** A mono 16-bit sound file of a plain tone at this loudness (0..1), faded in and out over 5 ms. */
function toneFile(hz: number, ms: number, loudness: number): Blob {
  const n = Math.round((RATE * ms) / 1000);
  const fade = Math.round(RATE * 0.005);
  const data = new DataView(new ArrayBuffer(44 + n * 2));
  const text = (at: number, s: string) => { for (let i = 0; i < s.length; i += 1) data.setUint8(at + i, s.charCodeAt(i)); };
  text(0, 'RIFF'); data.setUint32(4, 36 + n * 2, true); text(8, 'WAVE');
  text(12, 'fmt '); data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 1, true);
  data.setUint32(24, RATE, true); data.setUint32(28, RATE * 2, true); data.setUint16(32, 2, true); data.setUint16(34, 16, true);
  text(36, 'data'); data.setUint32(40, n * 2, true);
  for (let i = 0; i < n; i += 1) {
    const edge = Math.min(1, i / fade, (n - 1 - i) / fade);
    data.setInt16(44 + i * 2, Math.round(Math.sin((2 * Math.PI * hz * i) / RATE) * loudness * edge * 32767), true);
  }
  return new Blob([data.buffer], { type: 'audio/wav' });
}

function toneFor(hit: boolean): HTMLAudioElement | null {
  let el = tones.get(hit);
  if (!el) {
    if (typeof Audio === 'undefined' || typeof URL === 'undefined' || typeof URL.createObjectURL !== 'function') return null;
    el = new Audio(URL.createObjectURL(hit ? toneFile(1200, 80, 0.08) : toneFile(300, 250, 0.08)));
    el.preload = 'auto';
    tones.set(hit, el);
  }
  return el;
}

export function scanBeep(hit: boolean): void {
  try {
    const el = toneFor(hit);
    if (!el) return;
    // A beep still sounding starts again: one tone per scan, however fast they come.
    el.currentTime = 0;
    void el.play()?.catch(() => undefined);
  } catch {
    /* no audio: stay silent */
  }
}
