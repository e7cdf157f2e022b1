// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
// One audio context serves every beep: making one per scan costs the page more than the scan.
// (Audio elements would open the output off the page, but the shell's content policy lets media
// come only from its own pages, not from sounds made here.)
let shared: AudioContext | null = null;

function play(ctx: AudioContext, hit: boolean): void {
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
}

export function scanBeep(hit: boolean): void {
  try {
    const Ctx = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
    if (!Ctx) return;
    if (shared && shared.state !== 'closed') { play(shared, hit); return; }
    // The first context can hold the page while the audio output opens (a third of a second or
    // more has been seen): it is made once the scan's line is on screen, not before.
    const later = typeof requestAnimationFrame === 'function' ? requestAnimationFrame : (f: () => void) => setTimeout(f, 0);
    later(() => setTimeout(() => {
      try {
        if (!shared || shared.state === 'closed') shared = new Ctx();
        play(shared, hit);
      } catch {
        /* no audio: stay silent */
      }
    }, 0));
  } catch {
    /* no audio: stay silent */
  }
}
