// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
// One audio context serves every beep: making one per scan costs the page more than the scan.
let shared: AudioContext | null = null;

export function scanBeep(hit: boolean): void {
  try {
    const Ctx = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
    if (!Ctx) return;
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
