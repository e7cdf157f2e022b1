// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
// The tones are two small sound files of the app's own (the shell's content policy takes media
// only from its own pages), played by audio elements: their sound is made off the page's thread.
// A page-made audio context held the page a sixth of a second when made, and again for the first
// tones after a quiet spell (the files open their output once, then play at no cost); it is kept
// only for a view that cannot play the files.
import hitSound from './sounds/scan-hit.wav';
import missSound from './sounds/scan-miss.wav';

// The files are at half of full scale; this brings the beep to the level the tones always had.
const VOLUME = 0.16;

type Players = { hit: HTMLAudioElement; miss: HTMLAudioElement };
let players: Players | null = null;
let filesFailed = false;

function make(src: string): HTMLAudioElement {
  const a = new Audio(src);
  a.preload = 'auto';
  a.volume = VOLUME;
  a.addEventListener?.('error', () => { filesFailed = true; });
  return a;
}

function playersOf(): Players | null {
  if (players) return players;
  if (typeof Audio !== 'function') return null;
  players = { hit: make(hitSound), miss: make(missSound) };
  return players;
}

/** Loads both tones ahead of the first scan, for a moment the counter is idle. */
export function prepareBeep(): void {
  try {
    playersOf();
  } catch {
    /* no audio: the first beep tries again */
  }
}

export function scanBeep(hit: boolean): void {
  try {
    const p = filesFailed ? null : playersOf();
    if (!p) { toneBeep(hit); return; }
    const a = hit ? p.hit : p.miss;
    a.currentTime = 0;
    const played = a.play();
    if (played && typeof played.catch === 'function') {
      played.catch((e: unknown) => {
        // Not allowed to play yet stays silent; a view that cannot play the file makes the tone itself.
        if ((e as { name?: string } | null)?.name === 'NotAllowedError') return;
        filesFailed = true;
        toneBeep(hit);
      });
    }
  } catch {
    /* no audio: stay silent */
  }
}

// ---- the tone made in the page, for a view without the files ---------------------------------

let shared: AudioContext | null = null;

function toneBeep(hit: boolean): void {
  const Ctx = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
  if (!Ctx) return;
  try {
    if (!shared || shared.state === 'closed') shared = new Ctx();
    const ctx = shared;
    if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.frequency.value = hit ? 1200 : 300;
    gain.gain.value = 0.08;
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.onended = () => { osc.disconnect(); gain.disconnect(); };
    osc.start();
    osc.stop(ctx.currentTime + (hit ? 0.08 : 0.25));
  } catch {
    /* no audio: stay silent */
  }
}
