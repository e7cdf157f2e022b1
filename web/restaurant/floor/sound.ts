// The kitchen's sound: a short beep when guests order from a table's QR code or ask for the bill,
// unless it was switched off on this computer.
export const KITCHEN_SOUND_KEY = 'vq.kitchenSound';

export function kitchenSoundOn(): boolean {
  try {
    return localStorage.getItem(KITCHEN_SOUND_KEY) !== '0';
  } catch {
    return true;
  }
}

type AudioCtor = new () => AudioContext;
let context: AudioContext | null = null;

/** Two short tones; silent where the browser has no audio. */
export function kitchenBeep(): void {
  try {
    const Ctor = (globalThis as { AudioContext?: AudioCtor; webkitAudioContext?: AudioCtor }).AudioContext
      ?? (globalThis as { webkitAudioContext?: AudioCtor }).webkitAudioContext;
    if (!Ctor) return;
    context ??= new Ctor();
    const ctx = context;
    if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
    for (const [freq, start] of [[880, 0], [1320, 0.18]] as const) {
      const osc = ctx.createOscillator();
      const gain = ctx.createGain();
      osc.frequency.value = freq;
      gain.gain.value = 0.15;
      osc.connect(gain).connect(ctx.destination);
      osc.start(ctx.currentTime + start);
      osc.stop(ctx.currentTime + start + 0.14);
    }
  } catch {
    /* no sound is never a fault of the floor */
  }
}
