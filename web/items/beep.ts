// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
// The tones are two small sound files of the app's own (the shell's content policy takes media
// only from its own pages), played by audio elements: their sound is made off the page's thread.
// A page-made audio context held the page a sixth of a second when made, and again for the first
// tones after a quiet spell.
import hitSound from './sounds/scan-hit.wav';
import missSound from './sounds/scan-miss.wav';

// The files are at half of full scale; this brings the beep to the level it always had.
const VOLUME = 0.16;

let players: { hit: HTMLAudioElement; miss: HTMLAudioElement } | null = null;

function make(src: string): HTMLAudioElement {
  const a = new Audio(src);
  a.preload = 'auto';
  a.volume = VOLUME;
  return a;
}

function playersOf(): { hit: HTMLAudioElement; miss: HTMLAudioElement } | null {
  if (players) return players;
  if (typeof Audio !== 'function') return null;
  players = { hit: make(hitSound), miss: make(missSound) };
  return players;
}

/** Loads both tones ahead of the first scan, for a moment the page only waits (the PIN check, an idle counter). */
export function prepareBeep(): void {
  try {
    playersOf();
  } catch {
    /* no audio: the first beep tries again */
  }
}

export function scanBeep(hit: boolean): void {
  try {
    const p = playersOf();
    if (!p) return;
    const a = hit ? p.hit : p.miss;
    a.currentTime = 0;
    const played = a.play();
    if (played && typeof played.catch === 'function') played.catch(() => undefined);
  } catch {
    /* no audio: stay silent */
  }
}
