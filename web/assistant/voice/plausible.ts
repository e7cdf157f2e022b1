// Rules for the texts of a recording: whether the on-device reading is believable, which pieces
// are worth reading at all, and how the pieces' texts join into one.

export type VoiceTranscript = { transcript: string; languageCode: string | null; asSpoken: string | null };

/** Pieces this small hold no speech worth a request. */
export const MIN_PIECE_BYTES = 1200;

export function pieceWorthReading(sizeBytes: number): boolean {
  return sizeBytes > MIN_PIECE_BYTES;
}

/** Catches the recognizer's usual failures: tags only, a word count far off the audio's length, a phrase looping. */
export function deviceTextPlausible(text: string, seconds: number): boolean {
  const rest = text.replace(/\[[^\]]*\]|\([^)]*\)/g, ' ').trim();
  if (!/\p{L}/u.test(rest)) return false;
  const words = rest.toLowerCase().replace(/[^\p{L}\p{N}\s']/gu, ' ').split(/\s+/).filter((w) => w !== '');
  const n = words.length;
  if (seconds > 0 && (n > seconds * 6 || n < seconds / 4)) return false;
  for (let len = 1; len <= 6; len++) {
    for (let i = 0; i + 3 * len <= n; i++) {
      let count = 1;
      for (let k = 2; i + len * k <= n; k++) {
        const at = i + len * (k - 1);
        let same = true;
        for (let j = 0; j < len; j++) if (words[at + j] !== words[i + j]) { same = false; break; }
        if (!same) break;
        if (++count >= 3) return false;
      }
    }
  }
  return true;
}

const joined = (texts: Array<string | null | undefined>) => texts.map((t) => (t ?? '').trim()).filter((t) => t !== '').join(' ');

/** One transcript for the recording; null when no piece gave any text. */
export function joinTranscripts(parts: ReadonlyArray<VoiceTranscript | null>): VoiceTranscript | null {
  const got = parts.filter((p): p is VoiceTranscript => p != null);
  const transcript = joined(got.map((p) => p.transcript));
  if (transcript === '') return null;
  const asSpoken = joined(got.map((p) => p.asSpoken)) || null;
  const languageCode = got.find((p) => (p.languageCode ?? '') !== '')?.languageCode ?? null;
  return { transcript, languageCode, asSpoken };
}
