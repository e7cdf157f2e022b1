// Telling a barcode scanner from a person at the keyboard: a scanner types a whole code in a
// burst (every key hard on the one before) and ends it with Enter; nobody types that fast.

/** The longest pause between two keys of one burst. */
export const BURST_GAP_MS = 60;
/** The fewest characters a burst must carry to count as a scan. */
export const BURST_MIN_CHARS = 3;

export interface BurstKey {
  key: string;
  time: number;
  ctrlKey?: boolean;
  altKey?: boolean;
  metaKey?: boolean;
}

export type BurstStep =
  /** A character of a burst under way: keep it from doing anything else. */
  | { kind: 'char' }
  /** Enter ended a burst: the whole code. */
  | { kind: 'scan'; code: string }
  /** Not part of a scan: the key does what it always does. */
  | null;

const MODIFIERS = new Set(['Shift', 'CapsLock']);

/** Feeds keys in order; answers what each one is. */
export function scanBurst(gapMs = BURST_GAP_MS, minChars = BURST_MIN_CHARS): { feed: (k: BurstKey) => BurstStep } {
  let chars = '';
  let last = -Infinity;
  return {
    feed(k) {
      // A scanner holds Shift for capitals; that key alone neither adds nor breaks a burst.
      if (MODIFIERS.has(k.key)) return null;
      const quick = k.time - last <= gapMs;
      if (k.key === 'Enter' && !k.ctrlKey && !k.altKey && !k.metaKey) {
        const code = quick && chars.length >= minChars ? chars : null;
        chars = '';
        last = -Infinity;
        return code === null ? null : { kind: 'scan', code };
      }
      if ([...k.key].length !== 1 || k.ctrlKey || k.altKey || k.metaKey) {
        chars = '';
        last = -Infinity;
        return null;
      }
      const continues = quick && chars.length > 0;
      chars = continues ? chars + k.key : k.key;
      last = k.time;
      return continues ? { kind: 'char' } : null;
    },
  };
}
