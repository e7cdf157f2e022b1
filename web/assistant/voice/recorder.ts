// Voice capture: the microphone through a speech band filter, recorded in pieces that hold only
// the stretches somebody spoke in; the gate (gate.ts) decides every 50 ms.
import { newVoiceGate, stepVoiceGate, levelDb, TICK_MS, type VoiceGateState } from './gate';
import { transcribePieces, type VoiceTranscript } from './transcribe';

export type VoiceCallbacks = {
  onReading?: () => void;
  onEnd: (result: VoiceTranscript | null, error?: Error) => void;
};
export type VoiceHandle = { done: () => void; cancel: () => void };

type Piece = { recorder: MediaRecorder; file: Promise<Blob> };

export async function startVoiceRecorder(cb: VoiceCallbacks, read: (files: Blob[]) => Promise<VoiceTranscript | null> = transcribePieces): Promise<VoiceHandle> {
  const stream = await navigator.mediaDevices.getUserMedia({
    audio: { noiseSuppression: true, echoCancellation: true, autoGainControl: true, channelCount: 1 },
  });
  let ctx: AudioContext;
  let analyser: AnalyserNode;
  let dest: MediaStreamAudioDestinationNode;
  try {
    ctx = new AudioContext();
    const src = ctx.createMediaStreamSource(stream);
    const hp = ctx.createBiquadFilter();
    hp.type = 'highpass'; hp.frequency.value = 120; hp.Q.value = 0.7;
    const lp = ctx.createBiquadFilter();
    lp.type = 'lowpass'; lp.frequency.value = 7500; lp.Q.value = 0.7;
    analyser = ctx.createAnalyser();
    analyser.fftSize = 2048;
    dest = ctx.createMediaStreamDestination();
    src.connect(hp); hp.connect(lp); lp.connect(analyser); lp.connect(dest);
  } catch (e) {
    for (const t of stream.getTracks()) t.stop();
    throw e;
  }

  const pieces: Array<Promise<Blob>> = [];
  let current: Piece | null = null;
  const startPiece = (recording: boolean) => {
    const chunks: Blob[] = [];
    const recorder = new MediaRecorder(dest.stream);
    const file = new Promise<Blob>((resolve) => {
      recorder.ondataavailable = (e) => { if (e.data && e.data.size > 0) chunks.push(e.data); };
      recorder.onstop = () => resolve(new Blob(chunks, { type: 'audio/webm' }));
    });
    pieces.push(file);
    recorder.start();
    if (!recording) recorder.pause();
    current = { recorder, file };
  };
  const stopPiece = () => {
    if (current && current.recorder.state !== 'inactive') current.recorder.stop();
  };

  const buffer = new Float32Array(2048);
  let gate: VoiceGateState = newVoiceGate(performance.now());
  let ended = false;
  startPiece(false);

  const end = (keep: boolean) => {
    if (ended) return;
    ended = true;
    const spoke = gate.spokeEver;
    stopPiece();
    clearInterval(timer);
    for (const t of stream.getTracks()) t.stop();
    ctx.close().catch(() => undefined);
    if (!keep) return;
    if (!spoke) { cb.onEnd(null); return; }
    cb.onReading?.();
    void (async () => {
      try {
        const files = await Promise.all(pieces);
        cb.onEnd(await read(files));
      } catch (e) {
        cb.onEnd(null, e instanceof Error ? e : new Error(String(e)));
      }
    })();
  };

  const timer = setInterval(() => {
    if (ended) return;
    analyser.getFloatTimeDomainData(buffer);
    const step = stepVoiceGate(gate, levelDb(buffer), performance.now());
    gate = step.state;
    const rec = current?.recorder;
    switch (step.action) {
      case 'resume': if (rec?.state === 'paused') rec.resume(); break;
      case 'pause': if (rec?.state === 'recording') rec.pause(); break;
      case 'cut': stopPiece(); startPiece(false); break;
      case 'cutKeep': stopPiece(); startPiece(true); break;
      case 'stop': end(true); break;
      default: break;
    }
  }, TICK_MS);

  return { done: () => end(true), cancel: () => end(false) };
}
