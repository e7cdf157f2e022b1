// The scan beep: a short high tone for a hit, a low longer one for a miss; silence without audio.
export function scanBeep(hit: boolean): void {
  try {
    const Ctx = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
    if (!Ctx) return;
    const ctx = new Ctx();
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.frequency.value = hit ? 1200 : 300;
    gain.gain.value = 0.08;
    osc.connect(gain);
    gain.connect(ctx.destination);
    osc.onended = () => {
      void ctx.close().catch(() => undefined);
    };
    osc.start();
    osc.stop(ctx.currentTime + (hit ? 0.08 : 0.25));
  } catch {
    /* no audio: stay silent */
  }
}
